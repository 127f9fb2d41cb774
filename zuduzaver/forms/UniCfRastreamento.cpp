/*
 * Lists the accounting entries changed or deleted in the current module between two dates, from
 * TBLCTALT with each entry's history name. The constructor adds the date fields and their keys, a
 * module-title label above the period and two calculated detail cells; AposAtivacao fills default
 * dates, MontaFiltro binds the module code and dates, and PreparaImpressao writes the title and
 * period before printing.
 */
#include "zuduzaver/forms/UniCfRastreamento.h"

#include "zuduzaver/teclas_campos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/mask_edit.h"
#include "zuduzaver/listagem_periodo.h"

namespace zz {

TForCfRastreamento* ForCfRastreamento = nullptr;

namespace {
// The Histórico and Ação columns have no field: their DBTexts are hidden below and Variables
// computed from each row print in their place.
const TDescricaoListagem kRas{
    .classe = "TForCfRastreamento",
    .curto = "Ras",
    .caption = "Listagem de lançamentos alterados",
    .titulo = "Lançamentos contábeis modificados por",
    .documento = "Report_Ras",
    .consulta = "QryRas",
    .banco = TBanco::DiretorioDados,
    .sql = {"SELECT DAT_LCT, CFD_LCT, CFC_LCT, VAL_LCT, NOM_HIS, HVD_LCT, ", "       TIP_LCT, OPR_LCT, LOT_LCT",
            "FROM \"{DiretorioDados}\\TBLCTALT\" LEFT JOIN", "     \"{NomeBanco}\\TBHIS\" ON CHD_LCT = COD_HIS"},
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .ativacaoCompleta = false,
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"Color95Button1", "Color95Button2", "Color95Button3"},
    .soltura = TSoltura::Antes,
    .alturaCabecalho = 27.5,
    .colunas = {{{0, 18, "Data", "DAT_LCT", false, "dd/mm/yyyy"},
                 {19, 14, "Lote", "LOT_LCT"},
                 {34, 24, "Conta Débito", "CFD_LCT"},
                 {59, 24, "Conta Crédito", "CFC_LCT"},
                 {84, 60, "Histórico", ""},
                 {145, 22, "Valor", "VAL_LCT", true, "##,###,##0.00"},
                 {168, 14, "Ação", ""},
                 {183, 14, "Operador", "OPR_LCT"}}},
};
}  // namespace

// Joins name and complement with a space, trims, and keeps characters 1 to 80; an empty complement
// leaves just the name, the joining space trimmed away.
std::string HistoricoAlterado(const std::string& nome, const std::string& complemento) {
  return rtl::Copy(rtl::Trim(nome + " " + complemento), 1, 80);
}

std::string AcaoAlterado(const std::string& tipo) { return tipo == "a" ? "Alterado" : tipo == "e" ? "Excluído" : ""; }

// Codes other than these four give an empty title, so the module line prints blank.
std::string TituloModulo(const std::string& codigo) {
  if (codigo == "AZ") return "Armazenagem de Grãos";
  if (codigo == "LF") return "Livros Fiscais";
  if (codigo == "FN") return "Sistema Financeiro";
  if (codigo == "DF") return "Emissão de Darf";
  return {};
}

TForCfRastreamento::TForCfRastreamento() : TListagemDescrita(kRas) {
  using namespace reports;
  auto* datas = new QGroupBox(Pg_Config);
  datas->setObjectName("GbDatas");
  auto* grade = new QGridLayout(datas);
  grade->addWidget(new QLabel("Data Inicial", datas), 0, 0);
  grade->addWidget(new QLabel("Data Final", datas), 0, 2);
  Ed_Data1 = CriaEditData("Ed_Data1", datas);
  Ed_Data2 = CriaEditData("Ed_Data2", datas);
  grade->addWidget(Ed_Data1, 1, 0);
  grade->addWidget(new QLabel("a", datas), 1, 1);
  grade->addWidget(Ed_Data2, 1, 2);
  configLayout_->insertWidget(0, datas);
  // Leaving the second date checks the range and shows the message when it is before the first.
  auto* teclas = new TTeclasCampos(this);
  teclas->EnterSeValida(Ed_Data1);
  teclas->EnterProximo(Ed_Data2);
  teclas->UpAnterior(Ed_Data2);
  teclas->AoSair(Ed_Data2, [this] {
    ConfereDatas(Ed_Data1, Ed_Data2, "Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!",
                 Ed_Data2);
  });

  // The module's title between the title and the period.
  const double w = Report.bodyWidth();
  // Spans the body less 25 on each side, at top 11, in the period's font size, centred between
  // title and period.
  RbLb_Sistema = &Report.pageHeader.add<Label>(Box{25, 11, w - 50, 5}, "");
  RbLb_Sistema->name = "RbLb_Sistema";
  RbLb_Sistema->font.size = RbLb_Periodo->font.size;
  RbLb_Sistema->font.bold = true;
  RbLb_Sistema->align = Align::Center;
  RbLb_Periodo->box.top = 16;  // below it
  // The column captions under the period, not through it.
  const double periodoFim = RbLb_Periodo->box.top + RbLb_Periodo->box.height;
  // Other labels starting at 18 or more but above the period's new bottom move just under it; with
  // a period 4 high the bottom is 20, so a caption at 18 goes to 21.
  for (auto& e : Report.pageHeader.items)
    if (auto* l = dynamic_cast<Label*>(e.get()); l && l != RbLb_Periodo && l->box.top >= 18 && l->box.top < periodoFim)
      l->box.top = periodoFim + 1;
  // Each triple places a Variable over a hidden column at x 84 or 168; the captureless lambdas
  // convert to function pointers so one list holds both.
  for (auto [x, largura, calculo] :
       {std::tuple{84.0, 60.0,
                   +[](const RowSource& r) -> Value {
                     return HistoricoAlterado(r.field("NOM_HIS").asString(), r.field("HVD_LCT").asString());
                   }},
        std::tuple{168.0, 14.0,
                   +[](const RowSource& r) -> Value { return AcaoAlterado(r.field("TIP_LCT").asString()); }}}) {
    auto& v = Report.detail.add<Variable>(Box{x, 0.5, largura, 4});
    v.onCalc = [this, calculo](Value& valor) { valor = calculo(Pipeline); };
  }
  // Hides DBTexts with empty field names, such as the Histórico and Ação columns the Variables
  // replace.
  for (auto& e : Report.detail.items)
    if (auto* t = dynamic_cast<DBText*>(e.get()); t && t->field.empty()) t->visible = false;
}

// The last thirty days in the fields left empty: coming back from another
// window or a message box keeps the dates typed.
void TForCfRastreamento::AposAtivacao() {
  DataPadrao(Ed_Data1, 30);
  DataPadrao(Ed_Data2, 0);
}

// The module's code and the dates are bound; a date that does not convert
// stops the run with the conversion's error.
void TForCfRastreamento::MontaFiltro(bde::TQuery& q) {
  // The first two characters of ORL_LCT must equal the pool's module code.
  q.SQL.Add("WHERE SUBSTRING(ORL_LCT FROM 1 FOR 2) = :Modulo AND");
  q.SQL.Add("      DAT_LCT BETWEEN :DATA1 AND :DATA2");
  q.ParamByName("Modulo")->SetAsString(Pool().CodigoModulo);
  q.ParamByName("DATA1")->SetAsDate(rtl::StrToDate(Ed_Data1->Text()));
  q.ParamByName("DATA2")->SetAsDate(rtl::StrToDate(Ed_Data2->Text()));
}

void TForCfRastreamento::PreparaImpressao() {
  RbLb_Sistema->caption = TituloModulo(Pool().CodigoModulo);
  // The period is the two texts as typed, joined by " a ".
  if (RbLb_Periodo) RbLb_Periodo->caption = Ed_Data1->Text() + " a " + Ed_Data2->Text();
}

}  // namespace zz
