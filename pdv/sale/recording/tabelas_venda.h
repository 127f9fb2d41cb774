#pragma once
// The tables of a sale, from its entry on the sale screen to its transfer to
// the back office: one set, filled from the data modules (TabelasDosModulos);
// tests point it at their own tables. A table the installation or the mode
// does not open stays unset.
#include <functional>
#include <string>

#include "platform/rtl/currency.h"

namespace bde {
class TTable;
}

namespace recording {

struct TabelasVenda {
  // Registries (central company) and the company's stock; the sale header's
  // sellers, clients, conditions and banks.
  bde::TTable* TbVen = nullptr;
  bde::TTable* TbCli = nullptr;
  bde::TTable* TbCond = nullptr;
  bde::TTable* TbBan = nullptr;
  bde::TTable* TbIte = nullptr;
  bde::TTable* TbSit = nullptr;
  // The point of sale's temporary items and its cash-register periods.
  bde::TTable* TbTmpPdv = nullptr;
  bde::TTable* TbCxp = nullptr;
  // Standard tables: the tax models by state and the company row (numbers,
  // cfg_emp, uf_emp).
  bde::TTable* TbMted = nullptr;
  bde::TTable* TbEmp = nullptr;
  // Stands TbEmp on the logged company.
  std::function<bool()> ReposicionaEmpresa;
  bde::TTable* TbVenPdv = nullptr;
  bde::TTable* TbNoivos = nullptr;
  // The registries' folder (central company), where the gift lists live.
  std::string PastaCentral;
  // The payment dialog's financial codes.
  bde::TTable* TbHis = nullptr;
  bde::TTable* TbRed = nullptr;
  bde::TTable* TbCen = nullptr;
  // The gift lists and deliveries.
  bde::TTable* TbLnv = nullptr;
  bde::TTable* TbLnvD = nullptr;
  bde::TTable* TbEnt = nullptr;
  bde::TTable* TbEntD = nullptr;
  // The rest of the point of sale's folder: items, receivables, cheques.
  bde::TTable* TbMspPdv = nullptr;
  bde::TTable* TbLanRecPdv = nullptr;
  bde::TTable* TbChqRecPdv = nullptr;
  // The cash book: a sale closed in modes 1 and 4 writes its cash rows with
  // the stock write-off. Unset: none written.
  bde::TTable* TbLcp = nullptr;
  // The tax situations (standard tables).
  bde::TTable* TbSt = nullptr;
  // The company's NFC-e numbers (company folder); unset: no NFC-e.
  bde::TTable* TbNFCE = nullptr;
  // Retained substitution of the item's latest purchase, times the quantity:
  // base, the substitute's ICMS, the retained ICMS-ST. Unset: zeros.
  std::function<void(const std::string& item, double quantidade, rtl::Currency& base, rtl::Currency& icms,
                     rtl::Currency& icmsSubst)>
      BuscaBaseSubstituicao = nullptr;
  // The back-office set of the transfer (receivables and cheques: TbLanRec or
  // TbLanRecCom, TbChqRec or TbChqRecCom, as AbreTabelasRetaguarda chose).
  bde::TTable* TbVenda = nullptr;
  bde::TTable* TbMsp = nullptr;
  bde::TTable* TbCan = nullptr;
  bde::TTable* TbCanD = nullptr;
  bde::TTable* TbLanRec = nullptr;
  bde::TTable* TbChqRec = nullptr;
  int empresa = 0;  // COD_EMP of the logged company
};

// The tables of the data modules (TTabEmpresa, TTabPadroes) as they stand.
TabelasVenda TabelasDosModulos();

}  // namespace recording
