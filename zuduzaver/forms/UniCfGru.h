/*
 * Declares the groups listing, with a subgroup query served through its own pipeline and a flag
 * that tells whether the group query opened.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFGru : public TListagemDescrita {
 public:
  TForCFGru();
  bde::TQuery QSubGrupos;
  DataSetSource PipeSubGrupos{&QSubGrupos};

 protected:
  std::string LinhaOrdem(int index) override;
  void AbreConsultas() override;
  bool ConsultasProntas() const override { return gruposAbertos_; }

 private:
  bool gruposAbertos_ = true;
};

extern TForCFGru* ForCFGru;

}  // namespace zz
