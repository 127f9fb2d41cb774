#pragma once
// Where the recording of a sale calls out: the printing of its document, the
// sale screen's message line and the tables of the screen's recording. One
// object, so that a test puts back everything it changed in one line
// (TGuardaGanchosGravacao) or starts from the program's own in one call
// (RestauraGanchosGravacao).
#include "pdv/core/ganchos.h"
#include "pdv/core/tela_venda.h"

namespace recording {

class ImpressaoDocumento;
struct TabelasVenda;

struct TGanchosGravacao {
  // The printing of the document a test set; null: the program's own (the
  // sale screen's).
  ImpressaoDocumento* Impressao = nullptr;
  // The tables a test set for the sale screen's recording; null: the screen
  // takes those of the data modules.
  const TabelasVenda* Tabelas = nullptr;
  // Clears the sale screen's bottom message line: the registered screen's, as
  // the core clears it.
  void (*LimpaLinhaMensagem)() = core::LimpaLinhaMensagem;
};

extern TGanchosGravacao GanchosGravacao;

// Every hook back to what the program starts with.
void RestauraGanchosGravacao();

using TGuardaGanchosGravacao = core::TGuarda<TGanchosGravacao, GanchosGravacao>;

}  // namespace recording
