#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfMte : public TListagemDescrita {
 public:
  TForCfMte();
  reports::Variable* Var_Descricao;

  // The model's name of the detail row, looked up in the host's models.
  std::string Var_DescricaoCalc();

 protected:
  void PreparaImpressao() override;
};

extern TForCfMte* ForCfMte;

}  // namespace zz
