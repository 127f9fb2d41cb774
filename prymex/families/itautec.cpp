// Itautec (and its emulator): the E4 functions; items are not sold through the library.
#include "prymex/driver.h"

namespace prymex {

namespace {
// E4IniCup with mode 2 opens a coupon; LeituraX below uses the same function with mode 4.
void AbreCupom() { CallE(St().fn.E4IniCup, 2); }

void DescontoOuAcrescimo(bool desconto, double valor) {
  auto& fn = St().fn;
  // Discount and surcharge send the same nine-wide, two-decimal amount and differ only in the
  // function called and its label.
  if (desconto) CallE(fn.E4DesCup, 0, PicDec(valor, 9, 2).c_str(), "DESCONTO");
  else CallE(fn.E4AcrCup, 0, PicDec(valor, 9, 2).c_str(), "ACRESCIMO");
}

void Cancela(bool, double) { CallE(St().fn.E4CanCup); }

void FechaCupom() { CallE(St().fn.E4FimCup); }

// The current time goes along as hours and minutes, formatted by "%H%M".
void ReducaoZ() { CallE(St().fn.E4RedZ, 0, Hoje("%H%M").c_str()); }

void LeituraX() { CallE(St().fn.E4IniCup, 4); }

void AbreGaveta() { CallE(St().fn.E4OpenGv); }
}  // namespace

// The table lists only the coupon and report operations; the item entries are left null.
const Driver kDriverItautec = {
    .abreCupom = AbreCupom,
    .insereItem = nullptr,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = nullptr,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = nullptr,
    .cancelaDeterminado = nullptr,
    .fechaCupom = FechaCupom,
    .iniciaDia = nullptr,
    .reducaoZ = ReducaoZ,
    .leituraX = LeituraX,
    .leituraXSerial = nullptr,
    .leituraMemoria = nullptr,
    .leituraImpressa = nullptr,
    .fechaRelatorio = nullptr,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = nullptr,
};

}  // namespace prymex
