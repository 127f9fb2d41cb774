/*
 * Declares the revenue and expense listing, built from its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfRed : public TListagemDescrita {
 public:
  TForCfRed();
};

extern TForCfRed* ForCfRed;

}  // namespace zz
