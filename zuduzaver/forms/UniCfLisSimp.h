/*
 * Declares the Simples table listing: a year box plus overrides for the pre-query check, the year
 * filter and the company label.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

class QLineEdit;

namespace zz {

class TForCfLisSimp : public TListagemDescrita {
 public:
  TForCfLisSimp();
  QLineEdit* Ed_Ano;

 protected:
  bool PodeExecutar() override;
  void MontaFiltro(bde::TQuery& q) override;
  void PoeEmpresa(const std::string& nome) override;
};

extern TForCfLisSimp* ForCfLisSimp;

}  // namespace zz
