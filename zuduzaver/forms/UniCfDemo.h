#pragma once
// The items of one of the host's five accounting statements, optionally
// indented by level, each with its links named from the chart of accounts
// or from the statement's own items.
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;

namespace zz {

class TForCfDemo : public TListagemDescrita {
 public:
  TForCfDemo();
  QCheckBox* CB_Identacao;
  QCheckBox* CB_Vinculos;
  bde::TQuery QDemo2;
  DataSetSource PipeDemo2{&QDemo2};
  reports::Label* ppLb_Titulo = nullptr;
  reports::SubReport* ppSubRelatorio;
  reports::Variable *ppCodigo, *ppDescricao, *ppDesc, *ppEstrutural, *ppContagem;
  int Contagem = 0;

 protected:
  void MontaSQL(bde::TQuery& q) override;
  void AbreConsultas() override;
  bool ConsultasProntas() const override { return vinculosAbertos_; }
  void PreparaImpressao() override;
  void AposAtivacao() override;

 private:
  void ItemBeforePrint();
  void VinculoBeforePrint();
  bool vinculosAbertos_ = true;
};

extern TForCfDemo* ForCfDemo;

}  // namespace zz
