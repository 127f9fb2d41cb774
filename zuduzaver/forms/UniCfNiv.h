#pragma once
#include <array>

#include "zuduzaver/listing_form.h"

class QLineEdit;

namespace zz {

class TForCfNiv : public TListingForm {
  Q_OBJECT
 public:
  TForCfNiv();
  QLineEdit* Ed_Nivel;
  reports::Variable *ppVar_Inclusao, *ppVar_Alteracao, *ppVar_Exclusao, *ppVar_Pesquisa;

 protected:
  std::string QueryDatabaseName() override;
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int index) override;
  TOpenVariant Variante() const override;
  std::string MensagemErro() const override;
  bool ResetBotoesDepois() const override { return true; }

 private:
  void MontaRelatorio();
};

// The four access flags of ACE_NIV: "Sim" where the character is S (either
// case), else "Não" (inclusion, change, deletion, search).
std::array<std::string, 4> DireitosAcesso(const std::string& ace);

extern TForCfNiv* ForCfNiv;

}  // namespace zz
