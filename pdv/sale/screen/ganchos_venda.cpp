/*
 * Holds the single hook object and the program defaults a restore puts back.
 */
#include "pdv/sale/screen/ganchos_venda.h"

#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/tabelas_venda.h"

namespace venda {

recording::TabelasCaixa TabelasDoCaixaPadrao() {
  recording::TabelasCaixa t = recording::TabelasCaixaDosModulos();
  // The sale screen's TbCxp replaces the data modules' only when it is not null.
  if (Tabelas().TbCxp) t.TbCxp = Tabelas().TbCxp;
  return t;
}

bool TransfereNoFechamentoPadrao(core::TWinPdv& w) { return recording::TransfereRetaguarda(w); }

TGanchosVenda GanchosVenda;

void RestauraGanchosVenda() { GanchosVenda = TGanchosVenda(); }

}  // namespace venda
