#pragma once
// The item rows of a recorded sale (TbMspPDV), with their taxes and CFOP, and
// the stock write-off of those items in TbSit once the sale stands. Both run
// inside the caller's transaction and raise on a failed write, so the caller
// can roll the whole step back.
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"

#include "platform/bde/dataset.h"

namespace recording {

// A temporary row that becomes an item row: items (5) and recalled orders (8);
// in mode "caixa" only rows marked for it (FLG_TMP not 0).
bool LinhaDeItem(bde::TDataSet& tbTmpPdv, int modo);

// Runs the per-line tax computation, then appends one TbMspPDV row per item
// line of TbTmpPdv under the sale's order number. Raises on a failed write.
void GravaItensVenda(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx);

// The bookmarks of order `pedido`'s item rows, in the order they were written.
std::vector<bde::TBookmark> LinhasDoPedido(bde::TTable& tbMspPdv, int pedido);

// The receipt of a recalled order (w.Venda.Pedido) with a discount or
// surcharge given at the till: both are shared over the order's item rows as
// the close shares them (each row's discount holds its own and its part, its
// taxes and share are on what it now charges). The recalled rows of
// TbTmpPdv pair in order with the order's rows; a pair of different items is
// left alone. Raises on a failed write.
void RateiaItensPedido(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx);

// Writes off the stock of the order's items and records the flags on their
// rows. With the LOCAL tables nothing is done (the flags already say "L") and
// the result is true. False when the order has no item rows.
bool BaixaItensVendidos(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx);

// One item: SFI_SIT less the quantity; the reservation this line made
// (`reservado`) is released, never more than is reserved. False with both
// flags "N" when the item or its stock row is missing or locked, or when stock
// is not controlled (nothing was written off).
bool BaixaEstoqueItem(TabelasVenda& t, const DadosEmpresa& empresa, const std::string& item, std::string& baixa,
                      std::string& reserva, double quantidade, double reservado);

}  // namespace recording
