/*
 * Declares the DescricaoAnexo-based listing form class and its global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfBenef : public TListagemDescrita {
 public:
  TForCfBenef();
};

extern TForCfBenef* ForCfBenef;

}  // namespace zz
