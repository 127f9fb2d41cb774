/*
 * Lists accountants from TBCTD through a TListingForm subclass that builds everything in code. The
 * constructor adds the Código/Alfabética order group, renames the query and report, and lays out
 * one line of five columns. The overrides give the Tabelas database path, the fixed SELECT and the
 * ORDER BY for the chosen index.
 */
#include "zuduzaver/forms/UniCfCtd.h"

#include <QVBoxLayout>

#include <QPushButton>

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCFCtd* ForCFCtd = nullptr;

// The accountants' form names its buttons after the banks' (BtCfBan1..3).
TForCFCtd::TForCFCtd() : TListingForm("TForCFCtd", "Ban", "Listagem de Contadores") {
  Query.Name = "QueryCtd";
  Report.documentName = "Report_Ctd";
  Rg_Ordem = new TRadioGroup("Ordem", {"Código", "Alfabética"}, 2, Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  Rg_Ordem->SetItemIndex(0);
  configLayout_->insertWidget(0, Rg_Ordem);
  Bt2->setText("&Imprimir");
  MontaRelatorio();
}

std::string TForCFCtd::QueryDatabaseName() { return Pool().DiretorioBase + "Tabelas"; }

void TForCFCtd::MontaSQL(bde::TQuery& q) {
  q.SQL.Add("SELECT *");
  q.SQL.Add("FROM TBCTD ");
}

// Index 0 orders by code and 1 by name; any other index gives an empty line.
std::string TForCFCtd::LinhaOrdem(int index) {
  switch (index) {
    case 0:
      return "ORDER BY COD_CTD";
    case 1:
      return "ORDER BY NOM_CTD";
    default:
      return {};
  }
}

// Opens unguarded, with no error message text.
TOpenVariant TForCFCtd::Variante() const { return TOpenVariant::Unguarded; }
std::string TForCFCtd::MensagemErro() const { return {}; }

void TForCFCtd::MontaRelatorio() {
  using namespace reports;
  Report.page.marginBottom = 20;
  MontaCabecalho("Listagem de Contadores", 23);
  Report.detail.height = 4.5;
  MontaColunas({{{0, 15, "Código", "COD_CTD"},
                 {17, 70, "Nome", "NOM_CTD"},
                 {89, 30, "C.R.C.", "CRC_CTD"},
                 {121, 30, "C.P.F.", "CPF_CTD"},
                 {153, 44, "Formação", "FOR_CTD"}}});
  MontaTotal();
}

}  // namespace zz
