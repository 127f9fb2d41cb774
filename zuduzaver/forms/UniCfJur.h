/*
 * Declares the interest-table listing, built wholly from its descriptor.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfJur : public TListagemDescrita {
 public:
  TForCfJur();
};

extern TForCfJur* ForCfJur;

}  // namespace zz
