/*
 * Declares the standard histories listing form, configured wholly by its description.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfHis : public TListagemDescrita {
 public:
  TForCfHis();
};

extern TForCfHis* ForCfHis;

}  // namespace zz
