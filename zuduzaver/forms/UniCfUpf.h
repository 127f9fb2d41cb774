/*
 * Declares the UPF listing over a period of dates.
 */
#pragma once
#include "zuduzaver/listagem_periodo.h"

namespace zz {

class TForCfUpf : public TListagemPeriodo {
 public:
  TForCfUpf();
};

extern TForCfUpf* ForCfUpf;

}  // namespace zz
