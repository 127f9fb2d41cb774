#pragma once
// Which commands the operation mode and the open sale allow, the running total
// of the sale and the rounding of money.
#include <string>

#include "platform/rtl/errors.h"

namespace core {
class TWinPdv;
}

namespace venda {

// Shows its own message when it refuses.
bool PermiteOperacao(const core::TWinPdv& w, int codigo);

// Rounds to `casas` decimals, half away from zero, as money is shown.
double ArredondaValor(int largura, int casas, double valor);

// a + b as money adds them, in cents: 0,10 + 0,20 is 0,30. Amounts money
// cannot hold are added as they are.
double SomaValores(double a, double b);

// Sum of VTO_TMP over the rows of the temporary sale table that are not
// cancelled (status 6), rounded to 2 decimals.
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
