/*
 * Declares the budget-account listing form and its global pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCor : public TListagemDescrita {
 public:
  TForCfCor();
};

extern TForCfCor* ForCfCor;

}  // namespace zz
