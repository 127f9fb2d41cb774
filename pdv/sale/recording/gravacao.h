#pragma once
// Recording a sale or an order in the point of sale's tables.
//
// First step, one transaction: the order number (from the company row under
// its allocation lock), the header, the items with their taxes and, in
// direct sale, the receivables, the cheques and the client's credit. When a
// document is still to be printed the header carries the status "G" (being
// recorded): the transfer to the back office copies only "L" and "C" headers,
// so it never sees a sale whose recording has not finished.
// Then, with no transaction open, the document question and the printing.
// Declined or failed: one transaction removes every row of the order and
// gives the client's credit back; the sale stays open.
// Second step, one transaction: the header becomes "L" and the stock of the
// items is written off.
// A "G" order left by a recording that was interrupted (the program ended in
// between) is taken care of before the next recording: by its own terminal
// (the number of which the header keeps in NRM_MSA while it is "G"), or by
// any station once that terminal is proven not running. Several stations
// share the folder, and "G" is also the state of a live sale whose document
// is being asked for or printed, so nobody else's live sale is touched.
//
// With a fiscal coupon open the coupon is paid first (outside any
// transaction), the first step writes "G" with the coupon's number, the
// coupon is closed, and the second step follows whatever the close answered.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/impressao_documento.h"

namespace recording {

// Shown when a step's commit could be neither confirmed nor taken back; the
// program then ends, and its next start settles the sale.
inline constexpr const char* kGravacaoIncerta =
    "Não foi possível confirmar se a venda foi gravada. O programa será encerrado; ao reiniciar, a venda será "
    "concluída ou cancelada conforme o que ficou gravado.";

// STA_MSA of a header whose recording has not finished.
inline constexpr const char* kStatusGravando = "G";
inline constexpr const char* kStatusLancado = "L";

// The sale's open fiscal coupon, closed by the recording.
struct CupomVenda {
  int numero = 0;
  std::function<bool()> paga;   // the printer steps before the recording; false: refused (shown)
  std::function<void()> fecha;  // the close; a refusal leaves it to be sent again
};

class TGravacaoVenda {
 public:
  TGravacaoVenda(TabelasVenda& t, core::TWinPdv& w, ContextoGravacao ctx);

  // The first step under `status` ("G" or "L"). False, with nothing left of
  // it, when a number cannot be had or a write fails; the error was shown.
  // `documento` is the sale's document number (the coupon's), 0 for none.
  // Under "L" (nothing goes out between the steps) the stock is written off
  // in the same transaction, so a recorded sale never lacks its write-off.
  bool GravaPrimeiraEtapa(const std::string& status, int documento = 0);
  // The second step. False when even the header's status could not be set
  // (the error was shown).
  bool ConfirmaPedido();
  // Removes what the first step wrote. False when it could not (the rows
  // stay "G" and are removed before the next recording).
  bool RemovePedido();

 private:
  // A failed step: its error shown. A commit that could be neither confirmed
  // nor taken back ends the program instead (the operator is told), and
  // ConfirmaPedido counts such a second step as standing: its "G" order is
  // completed at the next start.
  void Falhou(const std::exception_ptr& erro);
  // The stock written off, and the cash-book row of the modes that keep one.
  // `c` carries the company row read before the transaction wrote.
  void BaixaSegundaEtapa(const ContextoGravacao& c);
  TabelasVenda& t_;
  core::TWinPdv& w_;
  ContextoGravacao ctx_;
  std::string status_;
  std::vector<int64_t> cheques_;
  bool baixado_ = false;  // the second step's writes went with the first
  bool incerta_ = false;  // a step's outcome is unknown
};

// Every row of order `pedido` in the point of sale's tables (header, items,
// receivables, and the cheques numbered in `cheques`) removed, and the credit
// charged by its receivables given back, in one transaction. Raises.
void RemoveRegistrosPedido(TabelasVenda& t, int pedido, const std::vector<int64_t>& cheques);

// What becomes of an interrupted order a station may touch.
enum class DestinoInterrompido {
  Remove,   // nothing of it went out: every row goes, credit given back
  Conclui,  // its document was produced: recorded as the second step does
  Mantem,   // left for the station that owns it
};

// The rule for the interrupted header at the current row of `ven`;
// `proprio`: written by this terminal. An order carrying the mark of a
// produced document (coupon number, invoice number) is never removed nor
// given a second document: its own terminal completes it, others leave it.
// The order of `cupomAnotado`, the coupon its terminal's note names, is left
// for that coupon's settlement.
DestinoInterrompido DestinoGravacaoInterrompida(bde::TTable& ven, bool proprio, int cupomAnotado = 0);

// The NFC-e issued for order `pedido` (TbNFCE "Emitida"); 0 when none. Such
// an order is completed by its own terminal like one with a document mark.
int NFCeEmitidaDoPedido(TabelasVenda& t, int pedido);

// The terminal that wrote a "G" header (current row of `ven`).
int TerminalDoPedido(bde::TTable& ven);

// True while terminal `terminal` runs on folder `pasta` (the VOZ folder of
// the company): its temporary sale table is held exclusively by its process
// for as long as it runs. A terminal without that table is not running.
bool TerminalEmExecucao(const std::string& pasta, int terminal);

// Takes care of the orders whose recording never finished, of this terminal
// (`w.Terminal`) or of terminals not running, by the rule above; the number
// removed or completed.
int DesfazGravacoesInterrompidas(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx);

// GravaVenda of the sale screen, modes 2 and 3: true when the sale stands.
// In direct sale without the fiscal printer in use, asks "Pronto para
// imprimir a Nota Fiscal?" and prints through `impressao`.
// With `cupom`, the coupon is paid, the sale recorded and the coupon closed;
// once its first step is recorded the sale stands.
bool GravaVendaPedido(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, ImpressaoDocumento& impressao,
                      CupomVenda* cupom = nullptr);

}  // namespace recording
