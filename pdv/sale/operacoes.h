#pragma once
// Which commands the operation mode and the open sale allow, the running total
// of the sale and the rounding of money.
#include <string>

namespace core {
class TWinPdv;
}

namespace venda {

// Shows its own message when it refuses.
bool PermiteOperacao(const core::TWinPdv& w, int codigo);

// Rounds to `casas` decimals, half away from zero, as money is shown.
double ArredondaValor(int largura, int casas, double valor);

// Sum of VTO_TMP over the rows of the temporary sale table that are not
// cancelled (status 6), rounded to 2 decimals.
double TotalVenda();

}  // namespace venda
