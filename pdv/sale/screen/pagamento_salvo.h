#pragma once
// What a recalled order's document was paid with, kept in VOZ.INI beside the
// saved sale before the document goes out: the sale restored as printed
// after a stop is received for exactly that, never for amounts typed anew.
#include <string>

#include "pdv/core/winpdv.h"

namespace venda {

// The sale's total, discount, surcharge, change, the five means' amounts and
// the plan's installments, cheques and cards, in one write of VOZ.INI.
// False, with the reason in `erro`, when it could not be written.
bool GuardaPagamentoVenda(const core::TWinPdv& w, std::string* erro = nullptr);

// The payment kept, back into the sale (its lists replaced). False, leaving
// the sale as it was, when none is kept or it cannot be read.
bool RestauraPagamentoVenda(core::TWinPdv& w);

// Forgets the payment kept.
void EsquecePagamentoVenda();

}  // namespace venda
