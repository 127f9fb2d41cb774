/*
 * Declares the tax situations listing, built from its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFSit : public TListagemDescrita {
 public:
  TForCFSit();
};

extern TForCFSit* ForCFSit;

}  // namespace zz
