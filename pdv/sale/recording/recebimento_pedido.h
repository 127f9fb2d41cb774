#pragma once
// Receiving at the cash desk an order recorded earlier and recalled into the
// sale: the order keeps its number, header and item rows. One transaction
// writes off the stock of its items not yet written off, and writes the
// cash-book rows, the receivables and the cheques of what was paid.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/razao_venda.h"
#include "platform/bde/field.h"

namespace recording {

// True when order `pedido` has receivables, cash-book rows of period
// `periodo`, or a header naming its coupon: it was received.
bool PedidoRecebido(TabelasVenda& t, int pedido, int periodo);

// Receives the sale's order (w.Venda.Pedido) under its header's record lock.
// The header takes what the sale charged (its total and discount) and, when
// `cupom` is not 0, the coupon's number and the printer's serial number; the
// cash-book rows and receivables name the document it is received on (the
// coupon, else the invoice the printing marked on the header), and its hold
// is let go. False, with nothing written and the reason shown, when the
// header is gone, the order was received meanwhile or another terminal holds
// it, or a write fails.
bool RecebePedido(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, int cupom = 0);

// The hold of a recalled order: from its recall to its receipt the order's
// "L" header names in NRM_MSA the terminal whose sale holds it (0: nobody;
// terminal 000 is written as kRetencaoTerminalZero, since its own number
// would read as nobody), negated once that sale's document may go out. Another terminal's recall is
// refused while the holder runs; the hold of a terminal that stopped is taken
// back, unless its document may be out (its own restart receives it). The
// writes are short transactions under the header's record lock; the transfer
// leaves a held order where it is.

// Terminal code (w.Terminal) as a number.
int NumeroTerminal(const std::string& terminal);
inline constexpr int kNinguemRetem = -1;
inline constexpr int kRetencaoTerminalZero = 1000;
// NRM_MSA of a hold of `terminal`, with its document out or not.
int64_t MarcaRetencao(int terminal, bool documento);
// The terminal holding the order at the current row of `ven`, kNinguemRetem
// for none; `documento` tells that its document may be out.
int TerminalQueRetem(bde::TTable& ven, bool* documento = nullptr);
// The message refusing an order `terminal` holds.
std::string PedidoRetido(int pedido, int terminal);

// Takes order `pedido` for `terminal`. Empty when it holds it; otherwise why
// not (header gone or not "L", received, held by a running terminal or with
// its document out elsewhere), as the recall says it.
std::string RetemPedido(TabelasVenda& t, int pedido, int terminal, int periodo);

// Last look before the document of the held order goes out: the order must
// still be there, unreceived and held by `terminal` (or by nobody), and its
// hold is marked as having its document out. Empty when the document may go
// out; otherwise why not.
std::string LiberaDocumentoPedido(TabelasVenda& t, int pedido, int terminal, int periodo);

// Lets go of the holds of `terminal` but the one on order `manter` and those
// whose header marks an invoice number (that invoice may be out). Errors are
// not shown: a hold left stays this terminal's, let go at its next start.
// The number let go.
int SoltaPedidos(TabelasVenda& t, int terminal, int manter = 0);

// What an order's header says it charges (TOT_MSA, DES_MSA, VOD_MSA).
using CobrancaPedido = CobrancaRazao;

// The header of order `pedido` takes `nova` in a short transaction of its
// own: the document printed before the order is received reads the header,
// so it carries what the till charges. `antes` gets what the header said
// (nothing when the header is gone: that is left to the receiving). False,
// with the error shown, when the write fails.
bool AnotaCobrancaPedido(TabelasVenda& t, int pedido, const CobrancaPedido& nova,
                         std::optional<CobrancaPedido>* antes = nullptr);

// What an order's header and item rows said before the document printed
// ahead of its receipt took what the till charges.
struct AnotacaoPedido {
  CobrancaPedido cabecalho;
  // Every stored field of each item row, in the order of LinhasDoPedido.
  std::vector<std::vector<bde::Variant>> linhas;
};
// The document of the recalled order w.Venda.Pedido reads its header and its
// item rows: in one short transaction the header takes what the till charges
// (CobrancaDaVenda of the sale) and the rows their part of the till's
// discount and surcharge, as the receipt puts them (RateiaItensPedido).
// `antes` gets what they said (nothing when the header is gone: that is
// left to the receiving). False, with the error shown, when a write fails.
bool AnotaCobrancaDocumento(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx,
                            std::optional<AnotacaoPedido>* antes);
// Puts back what AnotaCobrancaDocumento found (a printing that failed).
bool RestauraCobrancaDocumento(TabelasVenda& t, int pedido, const AnotacaoPedido& antes);

}  // namespace recording
