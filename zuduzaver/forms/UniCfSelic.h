#pragma once
#include <array>
#include <map>

#include "zuduzaver/listagem_descrita.h"

class QLineEdit;

namespace zz {

class TForCfSelic : public TListagemDescrita {
 public:
  TForCfSelic();
  QLineEdit* Ed_Mes;
  QLineEdit* Ed_Ano;
  std::array<reports::Variable*, 12> ppVar{};  // ppVar_01 .. ppVar_12

 protected:
  bool PodeExecutar() override;
  void MontaFiltro(bde::TQuery& q) override;
  void PreparaImpressao() override;

 private:
  // Each year's rate of each month, read from the query before printing.
  std::map<std::string, std::array<double, 12>> totais_;
};

// The month as typed and with or without its leading zero ("3" and "03").
std::vector<std::string> FormasDoMes(const std::string& mes);

extern TForCfSelic* ForCfSelic;

}  // namespace zz
