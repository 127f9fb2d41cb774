/*
 * Declares the lot listing, whose two masked date edits bound the period MontaSQL filters on.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace vcl {
class TMaskEdit;
}

namespace zz {

class TForCFLot : public TListagemDescrita {
 public:
  TForCFLot();
  vcl::TMaskEdit* Ed_Inicial;
  vcl::TMaskEdit* Ed_Final;

 protected:
  void MontaSQL(bde::TQuery& q) override;
};

extern TForCFLot* ForCFLot;

}  // namespace zz
