/*
 * Declares the TBCEN listing form class and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCen : public TListagemDescrita {
 public:
  TForCfCen();
};

extern TForCfCen* ForCfCen;

}  // namespace zz
