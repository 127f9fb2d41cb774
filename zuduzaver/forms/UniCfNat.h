/*
 * Declares the operation-nature listing; its descriptor in the source configures it.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfNat : public TListagemDescrita {
 public:
  TForCfNat();
};

extern TForCfNat* ForCfNat;

}  // namespace zz
