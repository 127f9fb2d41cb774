/*
 * Declares a listing form built on TListagemDescrita, with one global instance pointer.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFVen : public TListagemDescrita {
 public:
  TForCFVen();
};

extern TForCFVen* ForCFVen;

}  // namespace zz
