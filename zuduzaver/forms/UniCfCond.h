/*
 * Declares the payment-conditions listing form and its global pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCond : public TListagemDescrita {
 public:
  TForCfCond();
};

extern TForCfCond* ForCfCond;

}  // namespace zz
