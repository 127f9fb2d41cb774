/*
 * Declares the GIA 5 others listing, configured by its descriptor alone.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfOut : public TListagemDescrita {
 public:
  TForCfOut();
};

extern TForCfOut* ForCfOut;

}  // namespace zz
