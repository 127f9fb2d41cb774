#pragma once
// Where the sale screen calls out: the fiscal printer, the tables it works on
// and the cash-register dialog's tables and closing steps, which the program
// binds and tests replace. One object, so that a test puts back everything it
// changed in one line (TGuardaGanchosVenda) or starts from the program's own
// in one call (RestauraGanchosVenda).
#include <functional>
#include <optional>

#include "pdv/core/ganchos.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/tabelas_venda.h"

namespace core {
class TWinPdv;
}

namespace venda {

class ImpressoraFiscal;

// The cash-register dialog's tables of the program: the operator table of
// the standard tables and the sale screen's TbCxp.
recording::TabelasCaixa TabelasDoCaixaPadrao();
// The closing's transfer of the program: to the back office.
bool TransfereNoFechamentoPadrao(core::TWinPdv& w);

struct TGanchosVenda {
  // The printer in force; null: SemImpressora. The program binds the fiscal
  // layer's.
  ImpressoraFiscal* Impressora = nullptr;
  // The tables of the sale screen a test set; unset: the data modules'.
  std::optional<recording::TabelasVenda> Tabelas;
  // The tables of the cash-register dialog.
  std::function<recording::TabelasCaixa()> TabelasDoCaixa = TabelasDoCaixaPadrao;
  // The closing's transfer to the back office.
  std::function<bool(core::TWinPdv&)> TransfereNoFechamento = TransfereNoFechamentoPadrao;
  // Called between the closing row and VOZ.INI (a crash test stops there).
  std::function<void()> AposLinhaFechamento;
};

extern TGanchosVenda GanchosVenda;

// Every hook back to what the program starts with.
void RestauraGanchosVenda();

using TGuardaGanchosVenda = core::TGuarda<TGanchosVenda, GanchosVenda>;

}  // namespace venda
