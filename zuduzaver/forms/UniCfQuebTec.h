/*
 * Declares the technical-loss listing form, configured entirely by description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfQuebTec : public TListagemDescrita {
 public:
  TForCfQuebTec();
};

extern TForCfQuebTec* ForCfQuebTec;

}  // namespace zz
