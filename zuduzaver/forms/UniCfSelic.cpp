/*
 * Prints the Selic rates as one row per year and one column per month. MontaFiltro narrows TBSELIC
 * by the optional month and year and orders by year then month; PreparaImpressao walks the open
 * query once to gather each year's twelve rates into totais_ and rewinds it; the year group's
 * header prints them while detail rows stay hidden. A four-digit year is required before the run.
 */
#include "zuduzaver/forms/UniCfSelic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace zz {

TForCfSelic* ForCfSelic = nullptr;

namespace {
const TDescricaoListagem kSelic{
    .classe = "TForCfSelic",
    .curto = "Selic",
    .caption = "Listagem da Selic",
    .titulo = "Listagem de Selic",
    .documento = "LisSelic",
    .consulta = "QSelic",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT * ", "FROM TBSELIC", "WHERE ( PER_SLC <> 0 )"},
    .variante = TOpenVariant::LogThenMessage,
    .mensagemErro = "Não foi possível consultar tabela de selic!",
    .mensagemVazio = "Não há selic cadastrada!",
    .fechaVazio = false,
    .antes = TAntesConsulta::Nunca,
    .ampulheta = false,
    .empresa = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "BtImprimir", "BtSair"},
    .alturaCabecalho = 23.5,
    .total = nullptr,
};

const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                              "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Digits only, at most tamanho characters; the validator is parented to the edit.
QLineEdit* CriaCampo(const char* nome, int tamanho, QWidget* pai) {
  auto* ed = new QLineEdit(pai);
  ed->setObjectName(nome);
  ed->setMaxLength(tamanho);
  ed->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ed));
  return ed;
}
}  // namespace

// E.g. "3" gives "3" and "03", "03" gives "03" and "3", "12" gives only "12".
std::vector<std::string> FormasDoMes(const std::string& mes) {
  std::vector<std::string> formas{mes};
  if (mes.size() == 1) formas.push_back("0" + mes);
  if (mes.size() == 2 && mes[0] == '0') formas.push_back(mes.substr(1));
  return formas;
}

TForCfSelic::TForCfSelic() : TListagemDescrita(kSelic) {
  using namespace reports;
  auto* linha = new QHBoxLayout;
  Ed_Mes = CriaCampo("Ed_Mes", 2, Pg_Config);
  Ed_Ano = CriaCampo("Ed_Ano", 4, Pg_Config);
  linha->addWidget(new QLabel("Mês", Pg_Config));
  linha->addWidget(Ed_Mes);
  linha->addWidget(new QLabel("Ano", Pg_Config));
  linha->addWidget(Ed_Ano);
  linha->addStretch();
  configLayout_->insertLayout(0, linha);

  // One line a year, a column a month; the rows themselves do not print.
  Band& h = Report.pageHeader;
  h.add<Label>(Box{0, 18, 12, 4}, "Ano").font.bold = true;
  Report.detail.visible = false;
  Group& g = Report.addGroup("ANO_SLC");
  g.name = "ppCabecalho_Ano";
  g.header.height = 5;
  g.header.add<DBText>(Box{0, 0.5, 12, 4}, "ANO_SLC");
  for (int m = 0; m < 12; ++m) {
    // Month m starts at 13 + 15.3·m, so December spans 181.3 to 196.3.
    auto& cap = h.add<Label>(Box{13 + 15.3 * m, 18, 15, 4}, kMeses[m]);
    cap.font.bold = true;
    cap.align = Align::Right;
    ppVar[size_t(m)] = &g.header.add<Variable>(Box{13 + 15.3 * m, 0.5, 15, 4});
    // Names run ppVar_01 to ppVar_12: a zero pads m + 1 below 10.
    ppVar[size_t(m)]->name = "ppVar_" + std::string(m < 9 ? "0" : "") + std::to_string(m + 1);
    ppVar[size_t(m)]->displayFormat = "#,0.00;-#,0.00";
    ppVar[size_t(m)]->align = Align::Right;
  }
  // A year missing from totais_ prints zeros in every month.
  g.header.beforePrint = [this] {
    const auto it = totais_.find(Pipeline.field("ANO_SLC").asString());
    for (int m = 0; m < 12; ++m) ppVar[size_t(m)]->value = it == totais_.end() ? 0.0 : it->second[size_t(m)];
  };
  Report.summary.height = 2;
  Report.summary.add<Line>(Box{0, 0.5, Report.bodyWidth(), 0});
}

bool TForCfSelic::PodeExecutar() { return ConfereAno(Ed_Ano, "Ano tem que ser informado com 4 dígitos!"); }

void TForCfSelic::MontaFiltro(bde::TQuery& q) {
  const std::string mes = rtl::Trim(Ed_Mes->text().toStdString());
  const std::string ano = rtl::Trim(Ed_Ano->text().toStdString());
  if (!mes.empty()) {
    // A month stored "03" is found by "3" too.
    const auto formas = FormasDoMes(mes);
    std::string linha = "AND ( MES_SLC IN (";
    // Each form gets its own parameter: two forms give "AND ( MES_SLC IN (:Mes1, :Mes2) )".
    for (size_t i = 0; i < formas.size(); ++i) linha += (i ? ", :Mes" : ":Mes") + std::to_string(i + 1);
    q.SQL.Add(linha + ") )");
    for (size_t i = 0; i < formas.size(); ++i) q.ParamByName("Mes" + std::to_string(i + 1))->SetAsString(formas[i]);
  }
  if (!ano.empty()) {
    q.SQL.Add("AND ( ANO_SLC = :Ano )");
    q.ParamByName("Ano")->SetAsString(ano);
  }
  q.SQL.Add("ORDER BY ANO_SLC, MES_SLC");
  // Shows "mes/ano" when both are filled, else whichever one is; both empty leaves it empty.
  if (RbLb_Periodo) RbLb_Periodo->caption = !mes.empty() && !ano.empty() ? mes + "/" + ano : !mes.empty() ? mes : ano;
}

void TForCfSelic::PreparaImpressao() {
  totais_.clear();
  for (Query.First(); !Query.Eof(); Query.Next()) {
    const std::string ano = Query.FieldByName("ANO_SLC")->AsString();
    const long long mes = rtl::StrToInt64Def(rtl::Trim(Query.FieldByName("MES_SLC")->AsString()), 0);
    // Every year read gets a row; a month outside 1 to 12, or not a number, is skipped, and a
    // repeated month keeps the last rate read.
    auto& linha = totais_.try_emplace(ano, std::array<double, 12>{}).first->second;
    if (mes >= 1 && mes <= 12) linha[size_t(mes - 1)] = Query.FieldByName("PER_SLC")->AsFloat();
  }
  // Rewinds so the report reads the query from its first row.
  Query.First();
}

}  // namespace zz
