#pragma once
// Which commands the operation mode and the open sale allow, and the running
// total of the sale.
#include <cstdint>
#include <optional>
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
// Read again only when the table changed since the last read.
double TotalVenda();

// An item line's one new row in the sale's table, written between the mark
// taken before it and the call after: its value joins the total kept, which
// need not be read again. Any other change is read again at the next call.
std::optional<uint64_t> MarcaTotalVenda();
void SomaLinhaTotalVenda(std::optional<uint64_t> marca, double valor) noexcept;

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
