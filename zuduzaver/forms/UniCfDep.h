/*
 * Declares the EPP discount-table form with its year edit, indexer field and checking and
 * filtering overrides.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace vcl {
class TMaskEdit;
}

namespace zz {

class TForCfDep : public TListagemDescrita {
 public:
  TForCfDep();
  vcl::TMaskEdit* Ed_Ano;
  reports::Variable* ppVar_Indexador;

 protected:
  bool PodeExecutar() override;
  void MontaFiltro(bde::TQuery& q) override;
};

extern TForCfDep* ForCfDep;

}  // namespace zz
