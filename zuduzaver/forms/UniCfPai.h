/*
 * Country listing form; all its behaviour comes from the descriptor it passes to
 * TListagemDescrita.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfPai : public TListagemDescrita {
 public:
  TForCfPai();
};

extern TForCfPai* ForCfPai;

}  // namespace zz
