/*
 * Declares the TBBAN listing form class and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFBan : public TListagemDescrita {
 public:
  TForCFBan();
};

extern TForCFBan* ForCFBan;

}  // namespace zz
