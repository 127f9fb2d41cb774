/*
 * Declares the UFIR listing over a period of dates.
 */
#pragma once
#include "zuduzaver/listagem_periodo.h"

namespace zz {

class TForCfUfir : public TListagemPeriodo {
 public:
  TForCfUfir();
};

extern TForCfUfir* ForCfUfir;

}  // namespace zz
