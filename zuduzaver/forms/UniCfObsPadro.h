/*
 * Declares the standard-observations listing, whose FROM clause MontaFiltro builds.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfObsPadro : public TListagemDescrita {
 public:
  TForCfObsPadro();

 protected:
  void MontaFiltro(bde::TQuery& q) override;
};

extern TForCfObsPadro* ForCfObsPadro;

}  // namespace zz
