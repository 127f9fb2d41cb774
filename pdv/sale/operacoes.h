#pragma once
// Which commands the operation mode and the open sale allow, and the running
// total of the sale.
#include <string>

#include "platform/rtl/errors.h"

namespace core {
class TWinPdv;
}

namespace venda {

// Shows its own message when it refuses.
bool PermiteOperacao(const core::TWinPdv& w, int codigo);

// a + b as money adds them, in cents: 0,10 + 0,20 is 0,30. Amounts money
// cannot hold are added as they are.
double SomaValores(double a, double b);

// What the lines of the temporary sale table that are not cancelled
// (status 6) charge: the goods of the sale's ledger (recording::LeRazao).
double TotalVenda();

// False when the sum `conta` makes does not fit in money.
template <class Conta>
bool CabeEmDinheiro(Conta conta) {
  try {
    (void)conta();
    return true;
  } catch (const rtl::EOverflow&) {
    return false;
  }
}

}  // namespace venda
