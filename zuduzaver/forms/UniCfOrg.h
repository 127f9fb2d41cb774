/*
 * Declares the agency listing; OrgaosSelecionados carries the keys picked through CbOrgaos into
 * MontaFiltro on every later run.
 */
#pragma once
#include "platform/rtl/stringlist.h"
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;

namespace zz {

class TForCfOrg : public TListagemDescrita {
 public:
  TForCfOrg();
  ~TForCfOrg() override;
  QCheckBox* CbOrgaos;
  rtl::TStringList OrgaosSelecionados;  // kept until the form goes

  void CbOrgaosClick();

 protected:
  void MontaFiltro(bde::TQuery& q) override;
};

extern TForCfOrg* ForCfOrg;

}  // namespace zz
