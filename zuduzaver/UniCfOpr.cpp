/*
 * Lists the operators from TBOPR. The constructor adds the order choice and builds the report
 * layout once. The listing base then takes the database from QueryDatabaseName, the query text
 * from MontaSQL and the ORDER BY from LinhaOrdem, using the radio group's index. The detail band
 * reads each row's fields by the names the SELECT returns.
 */
#include "zuduzaver/UniCfOpr.h"

#include <QVBoxLayout>

#include <QPushButton>

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfOpr* ForCfOpr = nullptr;

TForCfOpr::TForCfOpr() : TListingForm("TForCfOpr", "Opr", "Listagem de Operadores") {
  // The items' positions are the indexes LinhaOrdem turns into ORDER BY clauses: 0 is by name, 1
  // by code, 2 by department and 3 by NAS_OPR, so a reorder here must be matched there.
  Rg_Ordem = new TRadioGroup("Ordem", {"Alfabética", "Códigos", "Departamentos", "Aniversariantes"}, 2,
                             Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  Rg_Ordem->SetItemIndex(0);
  // Index 0 puts the order choice above whatever the base form already placed in the configuration
  // page.
  configLayout_->insertWidget(0, Rg_Ordem);
  Bt2->setText("&Imprimir");
  MakeButtonsSticky();
  MontaRelatorio();
}

// The query runs in the same database as the host's current operator dataset; it is "" when that
// dataset is neither a table nor a query.
std::string TForCfOpr::QueryDatabaseName() { return DatabaseNameOf(Pool().OperadorAtual); }

void TForCfOpr::MontaSQL(bde::TQuery& q) {
  q.SQL.Add("SELECT COD_OPR, NOM_OPR, DEP_OPR, NIV_OPR, NAS_OPR, FON_OPR,");
  q.SQL.Add("       NAS_OPR");
  q.SQL.Add("FROM TBOPR ");
}

std::string TForCfOpr::LinhaOrdem(int index) {
  switch (index) {
    case 0: return "ORDER BY NOM_OPR";
    case 1: return "ORDER BY COD_OPR";
    case 2: return "ORDER BY DEP_OPR";
    case 3: return "ORDER BY NAS_OPR";
    // An index outside 0..3 adds no ORDER BY, so the rows come unsorted.
    default: return {};
  }
}

TOpenVariant TForCfOpr::Variante() const { return TOpenVariant::B; }
std::string TForCfOpr::MensagemErro() const { return "Não foi possível abrir consulta!"; }

void TForCfOpr::MontaRelatorio() {
  using namespace reports;
  Report.page.marginBottom = 20;
  MontaCabecalho("Listagem de Operadores", 23);
  struct Col {
    double x, w;
    const char* caption;
    const char* field;
  };
  // Each caption sits in the page header at y 18 over its field at the same x and width; the x
  // values leave a gap of about 2 between columns, e.g. Nome ends at 17+60=77 and Departamento
  // starts at 79.
  const Col cols[] = {{0, 15, "Código", "COD_OPR"},         {17, 60, "Nome", "NOM_OPR"},
                      {79, 40, "Departamento", "DEP_OPR"},  {121, 30, "Telefone/Ramal", "FON_OPR"},
                      {153, 20, "Nacimento", "NAS_OPR"},    {175, 20, "Nível", "NIV_OPR"}};
  Report.detail.height = 4.5;
  for (const Col& c : cols) {
    auto& cap = Report.pageHeader.add<Label>(Box{c.x, 18, c.w, 4}, c.caption);
    cap.font.bold = true;
    auto& f = Report.detail.add<DBText>(Box{c.x, 0.5, c.w, 4}, c.field);
    // The numeric code is right-aligned in both the caption and the field, so the digits line up
    // under the heading.
    if (std::string(c.field) == "COD_OPR") cap.align = f.align = Align::Right;
    if (std::string(c.field) == "NAS_OPR") f.displayFormat = "dd/mm/yyyy";
  }
  Report.summary.height = 6;
  Report.summary.add<Line>(Box{0, 0.5, Report.bodyWidth(), 0});
  Report.summary.add<Label>(Box{0, 1.5, 15, 4}, "Total:").font.bold = true;
  // The count of printed rows sits beside the "Total:" label, under a rule as wide as the report
  // body.
  Report.summary.add<Calc>(Box{17, 1.5, 20, 4}, CalcKind::Count).font.bold = true;
}

}  // namespace zz
