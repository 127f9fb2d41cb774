#pragma once
// Stock reserved by the lines of the open sale. When an item is rung up on
// short stock and the operator accepts it, its quantity is added to SRE_SIT
// and the same quantity is kept on the line's row of the temporary sale table
// (column RES_TMP). Cancelling the line, abandoning the sale or writing the
// stock off gives back exactly what the line reserved, never more.
#include <cstdint>
#include <string>

namespace bde {
class TDataSet;
class TTable;
}  // namespace bde

namespace venda {

// The column of TbTmpPDV that keeps what the line reserved at entry.
inline constexpr const char* kCampoReserva = "RES_TMP";

// What the current row of the temporary sale table reserved (0 when none).
double ReservaDaLinha(bde::TDataSet& tbTmpPdv);

// Takes `quantidade` back from SRE_SIT of the stock row of `item` and posts
// it; SRE_SIT never goes below 0. False, with nothing changed, when the row is
// missing; a locked row raises. Writes in the caller's transaction, if any.
bool DevolveReserva(bde::TTable& tbSit, const std::string& item, double quantidade);

// Adds `quantidade` to SRE_SIT of the stock row of `item` and posts it.
// False, with nothing changed, when the row is missing; a locked row raises.
// Writes in the caller's transaction, if any.
bool ReservaEstoque(bde::TTable& tbSit, const std::string& item, double quantidade);

// The item cancel: gives back what the current row reserved and zeroes its
// RES_TMP, both in one transaction (the caller's, or its own).
bool EstornaReservaItem(bde::TTable& tbTmpPdv, bde::TTable& tbSit);

// Cancels the line of row `seq`: what it reserved goes back and its status
// becomes 6, in one transaction. False, with the error shown and nothing
// changed, when it fails.
bool CancelaLinhaVenda(bde::TTable& tbTmpPdv, bde::TTable* tbSit, int64_t seq);

// The abandon: the same for every row of the temporary table, in one
// transaction (the caller's, or its own). Rows already given back hold 0.
bool EstornaReservasVenda(bde::TTable& tbTmpPdv, bde::TTable& tbSit);

}  // namespace venda
