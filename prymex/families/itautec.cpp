// Itautec (and its emulator): the E4 functions; items are not sold through the library.
#include "prymex/driver.h"

namespace prymex {

namespace {
void AbreCupom() { CallE(St().fn.E4IniCup, 2); }

void DescontoOuAcrescimo(bool desconto, double valor) {
  auto& fn = St().fn;
  if (desconto) CallE(fn.E4DesCup, 0, PicDec(valor, 9, 2).c_str(), "DESCONTO");
  else CallE(fn.E4AcrCup, 0, PicDec(valor, 9, 2).c_str(), "ACRESCIMO");
}

void Cancela(bool, double) { CallE(St().fn.E4CanCup); }

void FechaCupom() { CallE(St().fn.E4FimCup); }
}  // namespace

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
};

}  // namespace prymex
