#pragma once
// The processes opened for clients and carried to an agency, in a range of
// opening dates, grouped by client or by agency; restricted to client and
// process situations and to chosen clients and agencies.
#include "zuduzaver/listagem_clientes.h"

namespace zz {

class TRadioGroup;

class TForCfPPd : public TListagemClientes {
 public:
  TForCfPPd();
  QListWidget* ClbSitProcessos;
  QCheckBox* CbOrgaos;
  TRadioGroup* RGGrupos;
  rtl::TStringList OrgaosSelecionados;  // kept until the form goes
  uint8_t QtdSitProcessos = 0;
  reports::Report ppProcessos_Org;
  reports::Variable* ppSituacao;
  reports::Variable* ppVariable1;

  void CbOrgaosClick();

 protected:
  void FiltrosProprios(bde::TQuery& q) override;
  void MontaFiltro(bde::TQuery& q) override;
  std::string LinhaOrdem(int) override;
  void PoeEmpresa(const std::string& nome) override;
  void PreparaImpressao() override;
  reports::Report& RelatorioAtual() override;

 private:
  reports::Label* ppLb_NomeEmpresa2;
  reports::Label* ppLb_Periodo2;
};

extern TForCfPPd* ForCfPPd;

}  // namespace zz
