/*
 * Declares the exempt-items listing form, configured wholly by its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfIsent : public TListagemDescrita {
 public:
  TForCfIsent();
};

extern TForCfIsent* ForCfIsent;

}  // namespace zz
