/*
 * Declares the carriers listing, built from its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFTra : public TListagemDescrita {
 public:
  TForCFTra();
};

extern TForCFTra* ForCFTra;

}  // namespace zz
