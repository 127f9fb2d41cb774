/*
 * Declares the C.N.A.E. listing form and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCnae : public TListagemDescrita {
 public:
  TForCfCnae();
};

extern TForCfCnae* ForCfCnae;

}  // namespace zz
