/*
 * Declares the lots listing form, configured wholly by its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfFnl : public TListagemDescrita {
 public:
  TForCfFnl();
};

extern TForCfFnl* ForCfFnl;

}  // namespace zz
