#pragma once
#include "zuduzaver/listagem_descrita.h"

namespace vcl {
class TMaskEdit;
}

namespace zz {

class TForCfRastreamento : public TListagemDescrita {
 public:
  TForCfRastreamento();
  vcl::TMaskEdit* Ed_Data1;
  vcl::TMaskEdit* Ed_Data2;
  reports::Label* RbLb_Sistema;

 protected:
  void MontaFiltro(bde::TQuery& q) override;
  void AposAtivacao() override;
  void PreparaImpressao() override;
};

// The calculated fields: NOM_HIS and HVD_LCT trimmed, at most 80 characters;
// "Alterado" for "a", "Excluído" for "e", else empty.
std::string HistoricoAlterado(const std::string& nome, const std::string& complemento);
std::string AcaoAlterado(const std::string& tipo);
// The module's title under the report's title.
std::string TituloModulo(const std::string& codigo);

extern TForCfRastreamento* ForCfRastreamento;

}  // namespace zz
