#pragma once
#include <map>

#include "zuduzaver/listagem_descrita.h"

namespace zz {

class TForCfLisTab : public TListagemDescrita {
 public:
  TForCfLisTab();
  reports::Variable *ppVar_Intervalo, *ppVar_TipoBase, *ppVar_TabComp;

 protected:
  void PoeEmpresa(const std::string& nome) override;
  void PreparaImpressao() override;

 private:
  // num_rec -> nom_rec of the host's tables, read before printing: the
  // report walks the host's dataset, which nothing else moves meanwhile.
  std::map<int64_t, std::string> nomes_;
};

// The calculated texts: the interval of tip_rec, the base of bas_rec, and the
// table to offset ("n - name", or empty when n < 1 or not found).
std::string IntervaloRecolhimento(const std::string& tip);
std::string BaseRecolhimento(const std::string& bas);
std::string TabelaACompensar(int64_t n, const std::map<int64_t, std::string>& nomes);

extern TForCfLisTab* ForCfLisTab;

}  // namespace zz
