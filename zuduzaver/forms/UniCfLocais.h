/*
 * Declares the storage-locations listing, a TListagemDescrita with only a constructor.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfLocais : public TListagemDescrita {
 public:
  TForCfLocais();
};

extern TForCfLocais* ForCfLocais;

}  // namespace zz
