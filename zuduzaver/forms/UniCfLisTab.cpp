/*
 * Prints the payment tables from the host's FonteRecolhimentos source. The constructor hides
 * descriptor columns that have no field and puts calculated variables and checkboxes in their
 * places. The variables read the current row of the host's TabRecolhimentos dataset and turn codes
 * into names. Each block also prints twelve month lines of start, end and due dates.
 * PreparaImpressao runs the host routine and then fills nomes_ from that dataset for the
 * compensation column.
 */
#include "zuduzaver/forms/UniCfLisTab.h"

#include "platform/bde/field.h"
#include "platform/rtl/convert.h"

namespace zz {

TForCfLisTab* ForCfLisTab = nullptr;

namespace {
const char* const kValor = "#,0.00;-#,0.00";

const TDescricaoListagem kLisTab{
    .classe = "TForCfLisTab",
    .curto = "LisTab",
    .caption = "Listagem das Tabelas de Recolhimento",
    .titulo = "Listagem das Tabelas de Recolhimento",
    .documento = "TabRecolhimento",
    .consulta = "QueryLisTab",
    .vazio = TVazio::Nenhum,
    .antes = TAntesConsulta::Nunca,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "Btimprimir", "BtSair"},
    .soltura = TSoltura::Depois,
    .alturaCabecalho = 31.5,
    .alturaDetalhe = 57,
    .colunas = {{{0, 12, "Código", "NUM_REC", true},
                 {14, 50, "Descrição", "NOM_REC"},
                 {66, 14, "Cod. Rec.", "COD_REC", true},
                 {82, 18, "Intervalo", ""},
                 {102, 14, "% Contr.", "CON_REC", true, kValor},
                 {118, 14, "% Multa", "MUL_REC", true, kValor},
                 {134, 12, "Variação", ""},
                 {148, 14, "Calc. Selic", ""},
                 {164, 33, "Tipo de Base de Cálculo", ""}},
                {{14, 50, "Tabela a compensar", ""},
                 {66, 14, "% Comp.", "PAC_REC", true, kValor},
                 {82, 30, "Parcelamento mínimo", "VMP_REC", true, kValor},
                 {114, 26, "% Limite p/ Multa", "LIM_REC", true, kValor},
                 {142, 16, "Max. Cotas", "COT_REC", true},
                 {160, 37, "Recolhimento Mínimo", "VMR_REC", true, kValor}}},
    .fonte = [] { return Pool().FonteRecolhimentos; },
};

// The field of the host's dataset on the row being printed.
std::string Campo(const char* nome) {
  // Returns an empty string when the dataset is missing or closed, or when it lacks the field, so
  // a variable prints blank.
  bde::TDataSet* ds = Pool().TabRecolhimentos;
  bde::TField* f = ds && ds->Active() ? ds->FindField(nome) : nullptr;
  return f ? f->AsString() : std::string();
}
}  // namespace

// Only codes "0" to "3" have names; any other code, including an empty one, gives an empty string.
std::string IntervaloRecolhimento(const std::string& tip) {
  static const std::map<std::string, std::string> nomes{
      {"0", "Mensal"}, {"1", "Decendial"}, {"2", "Trimestral"}, {"3", "Anual"}};
  auto it = nomes.find(tip);
  return it == nomes.end() ? std::string() : it->second;
}

// Codes "0" and "1" share one name; codes outside "0" to "8" give an empty string.
std::string BaseRecolhimento(const std::string& bas) {
  static const std::map<std::string, std::string> nomes{{"0", "Base Normal"},
                                                        {"1", "Base Normal"},
                                                        {"2", "Lucro Presumido"},
                                                        {"3", "Lucro Real"},
                                                        {"4", "PIS Dedução Lucro Real"},
                                                        {"5", "PIS Repique Lucro Real"},
                                                        {"6", "PIS Dedução Lucro Presumido"},
                                                        {"7", "PIS Repique Lucro Presumido"},
                                                        {"8", "IPI"}};
  auto it = nomes.find(bas);
  return it == nomes.end() ? std::string() : it->second;
}

// Zero and negative numbers mean no table. A known number prints as number and name, e.g. 3 with
// {3: "A"} gives "3 - A"; an unknown number prints nothing.
std::string TabelaACompensar(int64_t n, const std::map<int64_t, std::string>& nomes) {
  if (n < 1) return {};
  auto it = nomes.find(n);
  return it == nomes.end() ? std::string() : std::to_string(n) + " - " + it->second;
}

TForCfLisTab::TForCfLisTab() : TListagemDescrita(kLisTab) {
  using namespace reports;
  Band& h = Report.pageHeader;
  Band& d = Report.detail;
  // Hides the detail texts that have an empty field, the descriptor's placeholder columns, so the
  // variables and checkboxes added next show in those boxes.
  for (auto& e : d.items)
    if (auto* t = dynamic_cast<DBText*>(e.get()); t && t->field.empty()) t->visible = false;
  auto variavel = [&d](double x, double y, double w) { return &d.add<Variable>(Box{x, y, w, 4}); };
  ppVar_Intervalo = variavel(82, 0.5, 18);
  ppVar_TipoBase = variavel(164, 0.5, 33);
  ppVar_TabComp = variavel(14, 4.5, 50);
  ppVar_Intervalo->onCalc = [](Value& v) { v = IntervaloRecolhimento(Campo("tip_rec")); };
  ppVar_TipoBase->onCalc = [](Value& v) { v = BaseRecolhimento(Campo("bas_rec")); };
  // nomes_ is filled only in PreparaImpressao; a non-numeric ctc_rec becomes 0 and prints nothing.
  ppVar_TabComp->onCalc = [this](Value& v) { v = TabelaACompensar(rtl::StrToInt64Def(Campo("ctc_rec"), 0), nomes_); };
  // "S" ticks.
  d.add<CheckBox>(Box{138, 0.5, 4, 4}, "VAR_REC");
  d.add<CheckBox>(Box{153, 0.5, 4, 4}, "SLC_REC");

  // One line a competence month.
  const char* captions[] = {"Comp.", "Data Início", "Data Final", "Vencimento"};
  // Captions at x 14, 44, 74 and 104 sit over the month label and the three date columns.
  for (int k = 0; k < 4; ++k) h.add<Label>(Box{14 + 30.0 * k, 26, 28, 4}, captions[k]).font.bold = true;
  // Month m sits at y=8.5+4(m-1): month 1 at 8.5 and month 12 at 52.5, ending at 56.5 inside the
  // 57 detail height. Fields are I, F or V plus the two-digit month, e.g. I03_REC, F03_REC and
  // V03_REC. k starts at 1 so the first date lands at x 44.
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    const double y = 8.5 + 4.0 * (m - 1);
    d.add<Label>(Box{14, y, 28, 4}, mm);
    int k = 1;
    for (const char* p : {"I", "F", "V"})
      d.add<DBText>(Box{14 + 30.0 * k++, y, 28, 4}, p + mm + "_REC").displayFormat = "dd/mm/yyyy";
  }
}

// The company's name only where there is a data folder.
void TForCfLisTab::PoeEmpresa(const std::string& nome) {
  // An empty name passed to the base clears the company line when there is no data folder.
  TListagemDescrita::PoeEmpresa(Pool().DiretorioDados.empty() ? std::string() : nome);
}

void TForCfLisTab::PreparaImpressao() {
  TPool& P = Pool();
  // The host routine runs before the base preparation, and only when there is a data folder.
  if (!P.DiretorioDados.empty() && P.ProcAntesConsulta) P.ProcAntesConsulta();
  TListagemDescrita::PreparaImpressao();
  // Cleared first so names from an earlier print do not remain; it stays empty if the dataset is
  // missing or closed.
  nomes_.clear();
  bde::TDataSet* ds = P.TabRecolhimentos;
  if (!ds || !ds->Active()) return;
  // try_emplace keeps the first name read for a repeated num_rec.
  for (ds->First(); !ds->Eof(); ds->Next())
    nomes_.try_emplace(ds->FieldByName("num_rec")->AsInteger(), ds->FieldByName("nom_rec")->AsString());
  // The loop leaves the dataset at Eof; this moves it back to the first row, the row that Campo
  // reads from.
  ds->First();
}

}  // namespace zz
