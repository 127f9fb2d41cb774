/*
 * Lists operators with a hand-built TListingForm. The form has a four-way order radio group on the
 * configuration page and queries TBOPR in the current operator's database. The report has six
 * columns plus a total, and LinhaOrdem maps the radio index to the ORDER BY line.
 */
#include "zuduzaver/forms/UniCfOpr.h"

#include <QVBoxLayout>

#include <QPushButton>

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfOpr* ForCfOpr = nullptr;

TForCfOpr::TForCfOpr() : TListingForm("TForCfOpr", "Opr", "Listagem de Operadores") {
  Rg_Ordem = new TRadioGroup("Ordem", {"Alfabética", "Códigos", "Departamentos", "Aniversariantes"}, 2, Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  // Index 0 starts with alphabetical order, matching case 0 of LinhaOrdem.
  Rg_Ordem->SetItemIndex(0);
  configLayout_->insertWidget(0, Rg_Ordem);
  Bt2->setText("&Imprimir");
  MakeButtonsSticky();
  MontaRelatorio();
}

// Derived from the host's current operator each time a query is built.
std::string TForCfOpr::QueryDatabaseName() { return DatabaseNameOf(Pool().OperadorAtual); }

void TForCfOpr::MontaSQL(bde::TQuery& q) {
  q.SQL.Add("SELECT COD_OPR, NOM_OPR, DEP_OPR, NIV_OPR, NAS_OPR, FON_OPR,");
  q.SQL.Add("       NAS_OPR");
  q.SQL.Add("FROM TBOPR ");
}

// 0 orders by name, 1 by code, 2 by department and 3 by birth date; any other index returns an
// empty line.
std::string TForCfOpr::LinhaOrdem(int index) {
  switch (index) {
    case 0:
      return "ORDER BY NOM_OPR";
    case 1:
      return "ORDER BY COD_OPR";
    case 2:
      return "ORDER BY DEP_OPR";
    case 3:
      return "ORDER BY NAS_OPR";
    default:
      return {};
  }
}

TOpenVariant TForCfOpr::Variante() const { return TOpenVariant::MessageOnly; }
std::string TForCfOpr::MensagemErro() const { return "Não foi possível abrir consulta!"; }

void TForCfOpr::MontaRelatorio() {
  using namespace reports;
  Report.page.marginBottom = 20;
  MontaCabecalho("Listagem de Operadores", 23);
  Report.detail.height = 4.5;
  MontaColunas({{{0, 15, "Código", "COD_OPR", true},
                 {17, 60, "Nome", "NOM_OPR"},
                 {79, 40, "Departamento", "DEP_OPR"},
                 {121, 30, "Telefone/Ramal", "FON_OPR"},
                 {153, 20, "Nacimento", "NAS_OPR", false, "dd/mm/yyyy"},
                 {175, 20, "Nível", "NIV_OPR"}}});
  MontaTotal();
}

}  // namespace zz
