#pragma once
// Protocols of documents received from or delivered to clients in a date
// range, grouped by client; restricted to client situations, protocol types
// and chosen clients.
#include "zuduzaver/listagem_clientes.h"

namespace zz {

class TForCfProt : public TListagemClientes {
 public:
  TForCfProt();
  QListWidget* ClbTipos;
  int QtdTipos = 0;
  reports::Variable* ppTipo;

 protected:
  void FiltrosProprios(bde::TQuery& q) override;
  std::string LinhaOrdem(int) override { return "Order by Cli_PRT, DAT_PRT"; }
};

extern TForCfProt* ForCfProt;

}  // namespace zz
