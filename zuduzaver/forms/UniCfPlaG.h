#pragma once
// The managerial chart of accounts: the graphic run of the account plan
// listing over TbPlaG, with page n of m and a simpler ordering.
#include "zuduzaver/forms/UniCfPla.h"

namespace zz {

class TForCfPlaG : public TPlanoBase {
  Q_OBJECT
 public:
  TForCfPlaG();
  ~TForCfPlaG() override;
  void ImprimeRelatorio() override { ListagemGrafica(); }

 protected:
  bde::TDataSet* Tabela() const override;
  const char* NomeTabela() const override { return "TbPlaG"; }
  void Ordena(std::vector<TConta>& contas, int ordem) override;
  void PreparaTabela(bde::TDataSet& t) override;
};

// Neighbouring analytic accounts (last code part above 0) sorted by
// description (1, byte-wise) or reduced code (2); passes repeat until none
// exchanges, so each run of them ends sorted, equal keys in their order.
void OrdenaAnaliticasG(std::vector<TConta>& contas, int modo);

extern TForCfPlaG* ForCfPlaG;

}  // namespace zz
