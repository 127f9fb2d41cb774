/*
 * Declares the TbCla listing form class and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfCla : public TListagemDescrita {
 public:
  TForCfCla();
};

extern TForCfCla* ForCfCla;

}  // namespace zz
