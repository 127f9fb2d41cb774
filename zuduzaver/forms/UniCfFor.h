/*
 * Declares the supplier listing form with its situation checklist, its "Simplificada" switch, and
 * the second, simple report with its own company label.
 */
#pragma once
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;
class QListWidget;

namespace zz {

class TForCFFor : public TListagemDescrita {
 public:
  TForCFFor();
  ~TForCFFor() override;
  QListWidget* ClbSituacao;
  QCheckBox* CheckBox1;  // "Simplificada"
  reports::Report ppReport_SIMPLES;
  reports::Label* RbLb_EmpresaS = nullptr;

 protected:
  void MontaSQL(bde::TQuery& q) override;
  void AposAtivacao() override;
  void PoeEmpresa(const std::string& nome) override;
  reports::Report& RelatorioAtual() override;
};

extern TForCFFor* ForCFFor;

}  // namespace zz
