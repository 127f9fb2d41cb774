/*
 * Lists the Schalter maker functions the family resolves and declares the state kept between its
 * calls. Each X entry pairs the member the driver calls with the exported symbol it is looked up
 * by, and the list is fed to PRYMEX_MAKERS. Estado is one shared instance reached through Est().
 * The driver's reiniciaEstado resets it to its defaults, AbreCupom sets itens to 0, and each item
 * sale accepted with 0 raises it, so an item cancel can name the item by number.
 */
#pragma once
// Schalter's state.
#include <cstdint>

#include "prymex/makers.h"

namespace prymex::schalter {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_SCHALTER_FUNCTIONS(X)                      \
  X(ecfImpCab, "ecfImpCab")                               \
  X(ecfVenda_Item, "ecfVenda_Item")                       \
  X(ecfStatusCupom, "ecfStatusCupom")                     \
  X(ecfStatusAliquotas, "ecfStatusAliquotas")             \
  X(ecfCargaTabAliq, "ecfCargaTabAliq")                   \
  X(ecfCargaAliqSelect, "ecfCargaAliqSelect")             \
  X(ecfProgNFComprov, "ecfProgNFComprov")                 \
  X(ecfLeitMemFisc, "ecfLeitMemFisc")                     \
  X(ecfReducaoZ, "ecfReducaoZ")                           \
  X(ecfRZGerencial, "ecfRZGerencial")                     \
  X(ecfLeituraX, "ecfLeituraX")                           \
  X(ecfLXGerencial, "ecfLXGerencial")                     \
  X(ecfInicCupomNFiscal, "ecfInicCupomNFiscal")           \
  X(ecfInicCNFVinculado, "ecfInicCNFVinculado")           \
  X(ecfVendaItem, "ecfVendaItem")                         \
  X(ecfCancItem, "ecfCancItem")                           \
  X(ecfCancItemDef, "ecfCancItemDef")                     \
  X(ecfPagCancPag, "ecfPagCancPag")                       \
  X(ecfImpLinha, "ecfImpLinha")                           \
  X(ecfCancVenda, "ecfCancVenda")                         \
  X(ecfAbreGaveta, "ecfAbreGaveta")                       \
  X(ecfFimTrans, "ecfFimTrans")                           \
  X(ecfStatusImp, "ecfStatusImp")                         \
  X(ChangePort, "ChangePort")                             \
  X(ecfLineFeed, "ecfLineFeed")                           \
  X(ecfCancAcresDescSubTotal, "ecfCancAcresDescSubTotal") \
  X(ecfCancDoc, "ecfCancDoc")                             \
  X(ecfPayPatterns, "ecfPayPatterns")                     \
  X(ecfPagamento, "ecfPagamento")                         \
  X(ecfSubTotal, "ecfSubTotal")                           \
  X(ecfImpCheque, "ecfImpCheque")                         \
  X(ecfStatusEquipo, "ecfStatusEquipo")
// In every entry the member and the symbol are spelled the same, so adding a function takes one
// line here.
PRYMEX_MAKERS(PRYMEX_SCHALTER_FUNCTIONS)

struct Estado {
  int32_t itens = 0;  // items sold on the open coupon, so an item cancel names the right one
};
// Every call returns the same instance, so the count lasts from one driver call to the next until
// it is reset.
Estado& Est();

}  // namespace prymex::schalter
