#pragma once
// Receiving at the cash desk an order recorded earlier and recalled into the
// sale: the order keeps its number, header and item rows. One transaction
// writes off the stock of its items not yet written off, and writes the
// cash-book rows, the receivables and the cheques of what was paid.
#include <optional>
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"

namespace recording {

// True when order `pedido` has receivables, cash-book rows of period
// `periodo`, or a header naming its coupon: it was received.
bool PedidoRecebido(TabelasVenda& t, int pedido, int periodo);

// Why order `pedido` cannot be received now, as the receipt would say it
// (its header gone, as a transfer takes it, or the order received); empty
// when it can. Asked before the order's document goes out: a document out
// binds the sale to a receipt that would then never stand.
std::string PedidoNaoRecebivel(TabelasVenda& t, int pedido, int periodo);

// Receives the sale's order (w.Venda.Pedido) under its header's record lock.
// The header takes what the sale charged (its total and discount) and, when
// `cupom` is not 0, the coupon's number and the printer's serial number.
// False, with nothing written and the reason shown, when the header is gone,
// the order was received meanwhile, or a write fails.
bool RecebePedido(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, int cupom = 0);

// What an order's header says it charges (TOT_MSA, DES_MSA).
struct CobrancaPedido {
  double total = 0, desconto = 0;
};

// The header of order `pedido` takes `nova` in a short transaction of its
// own: the document printed before the order is received reads the header,
// so it carries what the till charges. `antes` gets what the header said
// (nothing when the header is gone: that is left to the receiving). False,
// with the error shown, when the write fails.
bool AnotaCobrancaPedido(TabelasVenda& t, int pedido, const CobrancaPedido& nova,
                         std::optional<CobrancaPedido>* antes = nullptr);

}  // namespace recording
