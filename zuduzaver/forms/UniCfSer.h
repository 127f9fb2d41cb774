/*
 * Declares the services listing, which sets price formats before printing.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCFSer : public TListagemDescrita {
 public:
  TForCFSer();

 protected:
  void PreparaImpressao() override;
};

extern TForCFSer* ForCFSer;

}  // namespace zz
