/*
 * Declares the GIA transfers listing, built from its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfTransf : public TListagemDescrita {
 public:
  TForCfTransf();
};

extern TForCfTransf* ForCfTransf;

}  // namespace zz
