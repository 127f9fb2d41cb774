/*
 * Prints the Simples payment table, one block per year. The descriptor runs "SELECT * FROM TBSIMP"
 * on the Tabelas database, and MontaFiltro adds an optional year filter and the ordering. The
 * constructor adds a year box to the configuration page and draws the detail: a line of the year's
 * own values, then framed bracket grids from Grade. PodeExecutar checks the year and sets the
 * company label before the query, which is why PoeEmpresa is left empty.
 */
#include "zuduzaver/forms/UniCfLisSimp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace zz {

TForCfLisSimp* ForCfLisSimp = nullptr;

namespace {
// Two decimals with thousands separators, so -1234.5 shows as -1,234.50.
const char* const kValor = "#,0.00;-#,0.00";

const TDescricaoListagem kLisSimp{
    .classe = "TForCfLisSimp",
    .curto = "LisSimp",
    .caption = "Listagem da Tabela do Simples",
    .titulo = "Listagem Tabela de Recolhimento - Simples",
    .documento = "TabSimples",
    .consulta = "QSimp",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT * FROM TBSIMP"},
    .variante = TOpenVariant::LogThenMessage,
    .mensagemErro = "Erro no abertura da tabela do simples!",
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Não há tabelas do simples cadastradas!",
    .fechaVazio = false,
    .antes = TAntesConsulta::Nunca,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "Btimprimir", "BtSair"},
    .soltura = TSoltura::Depois,
    .alturaDetalhe = 120,
};

const char* const kLinhas[] = {"RECEITA ATÉ", "IRPJ",        "PIS / PASEP", "CSSL",
                               "COFINS",      "CONT. PREV.", "IPI",         "ICMS / ISSQN"};
// Field prefixes for the first six rows of kLinhas, matched by index; the IPI and ICMS / ISSQN
// rows use IP and II inside Grade instead.
const char* const kPrefixos[] = {"F", "IR", "PP", "CS", "CF", "CP"};

// A framed grid: the row captions, then `faixas` bracket columns from
// `primeira`; IPI and ICMS / ISSQN only in the first column of the first band.
double Grade(reports::Band& d, double y, const char* titulo, char empresa, int primeira, int ultima,
             bool primeiraBanda) {
  using namespace reports;
  const double largura = 17, rotulo = 30;
  const int n = ultima - primeira + 1;
  // One caption row plus eight value rows, each 4 high, plus 1: 37.
  const double altura = 4.0 * 9 + 1;
  d.add<Shape>(Box{0, y, rotulo + largura * n, altura});
  // The title sits 4.5 above the frame, so a caller must leave that gap above y.
  if (titulo) d.add<Label>(Box{0, y - 4.5, 120, 4}, titulo).font.bold = true;
  for (int k = 0; k < n; ++k) {
    auto& cap =
        d.add<Label>(Box{rotulo + largura * k, y + 0.5, largura - 1, 4}, "FAIXA " + std::to_string(primeira + k));
    cap.font.bold = true;
    cap.align = Align::Right;
  }
  for (int l = 0; l < 8; ++l) {
    d.add<Label>(Box{1, y + 4.5 + 4.0 * l, rotulo - 1, 4}, kLinhas[l]).font.bold = true;
    for (int k = 0; k < n; ++k) {
      std::string campo;
      // A field name is the company letter, the row prefix, the bracket number and _SMP: the micro
      // grid's IRPJ row (l=1) at k=2 with primeira 1 reads MIR3_SMP. IPI and ICMS cells exist only
      // in the first column of a first band, e.g. MIP_SMP.
      if (l < 6)
        campo = std::string(1, empresa) + kPrefixos[l] + std::to_string(primeira + k) + "_SMP";
      else if (k == 0 && primeiraBanda)
        campo = std::string(1, empresa) + (l == 6 ? "IP" : "II") + "_SMP";
      else
        continue;
      auto& t = d.add<DBText>(Box{rotulo + largura * k, y + 4.5 + 4.0 * l, largura - 1, 4}, campo);
      t.displayFormat = kValor;
      t.align = Align::Right;
    }
  }
  // The next free y is the frame height plus a gap of 6, e.g. 11+37+6=54 for the first grid.
  return y + altura + 6;
}
}  // namespace

TForCfLisSimp::TForCfLisSimp() : TListagemDescrita(kLisSimp) {
  using namespace reports;
  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel("Ano", Pg_Config));
  Ed_Ano = new QLineEdit(Pg_Config);
  Ed_Ano->setObjectName("Ed_Ano");
  Ed_Ano->setMaxLength(4);
  Ed_Ano->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Ed_Ano));
  // Enter lists on the screen at once.
  connect(Ed_Ano, &QLineEdit::returnPressed, Bt1, &QPushButton::click);
  linha->addWidget(Ed_Ano);
  linha->addStretch();
  configLayout_->insertLayout(0, linha);

  // A block per year: its values, the micro company's four brackets and the
  // small company's nineteen in three bands.
  Band& d = Report.detail;
  d.keepTogether = true;
  double y = 1;
  d.add<Label>(Box{0, y, 10, 4}, "Ano:").font.bold = true;
  d.add<DBText>(Box{11, y, 12, 4}, "ANO_SMP");
  d.add<Label>(Box{26, y, 22, 4}, "Dia Vencto:").font.bold = true;
  d.add<DBText>(Box{48, y, 8, 4}, "VEN_SMP");
  d.add<Label>(Box{58, y, 16, 4}, "% Multa:").font.bold = true;
  d.add<DBText>(Box{74, y, 16, 4}, "MUL_SMP").displayFormat = kValor;
  d.add<Label>(Box{92, y, 60, 4}, "Valor mínimo para Recolhimento:").font.bold = true;
  d.add<DBText>(Box{152, y, 30, 4}, "VMR_SMP").displayFormat = kValor;
  // The grids chain: 11 to 54, then +4.5 for the second title gives 58.5 to 101.5, then 144.5 and
  // 187.5, the band height. Splitting brackets 1-9, 10-18 and 19 keeps the widest grid at
  // 30+17*9=183.
  y = Grade(d, 11, "MICRO EMPRESA", 'M', 1, 4, true);
  y = Grade(d, y + 4.5, "EMPRESA DE PEQUENO PORTE", 'E', 1, 9, true);
  y = Grade(d, y, nullptr, 'E', 10, 18, false);
  y = Grade(d, y, nullptr, 'E', 19, 19, false);
  d.height = y;
}

// The year, then the host's routine and the company label: both before the
// query, so an empty table still runs the routine.
bool TForCfLisSimp::PodeExecutar() {
  if (!ConfereAno(Ed_Ano, "Ano deve ser informado com 4 dígitos!")) return false;
  TPool& P = Pool();
  std::string nome;
  // Without a data folder, neither routine runs and nome stays empty, so the label is cleared.
  if (!P.DiretorioDados.empty()) {
    if (P.ProcAntesConsulta) P.ProcAntesConsulta();
    std::string empresa;
    // The name is read only from an open company dataset that has nom_emp; otherwise it stays
    // empty.
    if (P.EmpresaAtual && P.EmpresaAtual->Active())
      if (bde::TField* f = P.EmpresaAtual->FindField("nom_emp")) empresa = f->AsString();
    nome = empresa;
    if (P.ProcPrimeiraLetraMaiuscula) P.ProcPrimeiraLetraMaiuscula(nome, empresa);
  }
  if (RbLb_Empresa) RbLb_Empresa->caption = nome;
  return true;
}

void TForCfLisSimp::MontaFiltro(bde::TQuery& q) {
  const std::string ano = rtl::Trim(Ed_Ano->text().toStdString());
  // A blank, zero or non-numeric year converts to 0 and lists every year; a positive year binds
  // the trimmed text as the parameter.
  if (rtl::StrToInt64Def(ano, 0) > 0) {
    q.SQL.Add("WHERE ANO_SMP = :Ano");
    q.ParamByName("Ano")->SetAsString(ano);
  }
  // Added after any WHERE so the clause order stays valid in both cases.
  q.SQL.Add("ORDER BY ANO_SMP");
}

// Filled before the query.
void TForCfLisSimp::PoeEmpresa(const std::string&) {}

}  // namespace zz
