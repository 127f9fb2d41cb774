/*
 * A listing form on TListagemDescrita that adds the QSubGrupos query, read by the report through
 * PipeSubGrupos.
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
};

extern TForCFGru* ForCFGru;

}  // namespace zz
