/*
 * Declares the procedures listing form, built wholly from its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfProc : public TListagemDescrita {
 public:
  TForCfProc();
};

extern TForCfProc* ForCfProc;

}  // namespace zz
