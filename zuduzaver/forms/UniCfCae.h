/*
 * Declares the Tbcae listing form class and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCae : public TListagemDescrita {
 public:
  TForCfCae();
};

extern TForCfCae* ForCfCae;

}  // namespace zz
