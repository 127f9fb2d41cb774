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
// between) is removed, credit given back, before the next recording.
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/impressao_documento.h"

namespace recording {

// STA_MSA of a header whose recording has not finished.
inline constexpr const char* kStatusGravando = "G";
inline constexpr const char* kStatusLancado = "L";

class TGravacaoVenda {
 public:
  TGravacaoVenda(TabelasGravacao& t, core::TWinPdv& w, ContextoGravacao ctx);

  // The first step under `status` ("G" or "L"). False, with nothing left of
  // it, when a number cannot be had or a write fails; the error was shown.
  bool GravaPrimeiraEtapa(const std::string& status);
  // The second step. False when even the header's status could not be set
  // (the error was shown).
  bool ConfirmaPedido();
  // Removes what the first step wrote. False when it could not (the rows
  // stay "G" and are removed before the next recording).
  bool RemovePedido();

 private:
  TabelasGravacao& t_;
  core::TWinPdv& w_;
  ContextoGravacao ctx_;
  std::string status_;
  std::vector<int64_t> cheques_;
};

// Every row of order `pedido` in the point of sale's tables (header, items,
// receivables, and the cheques numbered in `cheques`) removed, and the credit
// charged by its receivables given back, in one transaction. Raises.
void RemoveRegistrosPedido(TabelasGravacao& t, int pedido, const std::vector<int64_t>& cheques);

// Removes the orders whose recording never finished; the number removed.
int DesfazGravacoesInterrompidas(TabelasGravacao& t);

// GravaVenda of the sale screen, modes 2 and 3: true when the sale stands.
// In direct sale without the fiscal printer in use, asks "Pronto para
// imprimir a Nota Fiscal?" and prints through `impressao`.
bool GravaVendaPedido(TabelasGravacao& t, core::TWinPdv& w, const ContextoGravacao& ctx,
                      ImpressaoDocumento& impressao);

// The tables a test set for the sale screen's recording; null: the screen
// takes those of the data modules.
const TabelasGravacao* TabelasDefinidas();
void DefineTabelasGravacao(const TabelasGravacao* tabelas);

}  // namespace recording
