#pragma once
// Protocols of documents received from or delivered to clients in a date
// range, grouped by client; restricted to client situations, protocol types
// and chosen clients.
#include "platform/rtl/stringlist.h"
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;
class QListWidget;

namespace vcl {
class TMaskEdit;
}

namespace zz {

// The ticked items of a check list, in list order.
std::vector<int> ItensMarcados(const QListWidget* lista);

class TForCfProt : public TListagemDescrita {
 public:
  TForCfProt();
  ~TForCfProt() override;
  vcl::TMaskEdit* Ed_Data1;
  vcl::TMaskEdit* Ed_Data2;
  QListWidget* ClbSitCliente;  // filled by the host at every activation
  QListWidget* ClbTipos;
  QCheckBox* CbCliente;
  rtl::TStringList ClientesSelecionados;  // kept until the form goes
  int QtdSitCliente = 0;
  int QtdTipos = 0;
  reports::Variable* ppTipo;

  void CbClienteClick();

 protected:
  bool PodeExecutar() override;
  void MontaFiltro(bde::TQuery& q) override;
  void PreparaImpressao() override;
  void AposAtivacao() override;
};

extern TForCfProt* ForCfProt;

}  // namespace zz
