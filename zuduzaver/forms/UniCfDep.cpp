/*
 * Lists the EPP discount table of one year. PodeExecutar checks the year typed on the options
 * page, and MontaFiltro binds it as :Ano after the description's SELECT, which joins each TBDEP
 * year to its TBFDE bands. The page header shows the year and its indexer, and the detail prints
 * one line per band. The summary shows the year's minimum, decree and first-benefit percentage as
 * the last row holds them.
 */
#include "zuduzaver/forms/UniCfDep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"

namespace zz {

TForCfDep* ForCfDep = nullptr;

namespace {
const TDescricaoListagem kDep{
    .classe = "TForCfDep",
    .curto = "Dep",
    .caption = "Listagem da Tabela de Descontos EPP",
    .titulo = "Listagem da Tabela de Descontos EPP",
    .documento = "Report_Dep",
    .consulta = "QueryDep",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT *", "FROM TBDEP DEP LEFT JOIN", "     TBFDE FDE ON (DEP.ANO_DEP = FDE.ANO_FDE)"},
    .variante = TOpenVariant::Unguarded,
    .ativacaoCompleta = false,
    .alturaCabecalho = 30,
    .colunas = {{{0, 12, "Nº", "NUM_FDE", true},
                 {14, 35, "De", "INI_FDE", true, "###,##0.00"},
                 {51, 35, "Até", "FIM_FDE", true, "###,##0.00"},
                 {88, 30, "Desconto (%)", "DES_FDE", true, "###,##0.00"},
                 {120, 25, "Funcionários", "FUN_FDE", true}}},
    .total = nullptr,
    .rodape = TRodape::MenosUltima,
};
}  // namespace

TForCfDep::TForCfDep() : TListagemDescrita(kDep) {
  using namespace reports;
  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel("Ano:", Pg_Config));
  Ed_Ano = new vcl::TMaskEdit(Pg_Config);
  Ed_Ano->setObjectName("Ed_Ano");
  // Each 9 takes an optional digit, so fewer than four can be typed; PodeExecutar rejects that.
  Ed_Ano->SetEditMask("9999;1; ");
  linha->addWidget(Ed_Ano);
  linha->addStretch();
  configLayout_->insertLayout(0, linha);

  // The year and its indexer above the captions.
  Band& h = Report.pageHeader;
  h.add<Label>(Box{0, 14, 10, 4}, "Ano:").font.bold = true;
  h.add<DBText>(Box{11, 14, 15, 4}, "ANO_DEP");
  h.add<Label>(Box{30, 14, 20, 4}, "Indexador:").font.bold = true;
  ppVar_Indexador = &h.add<Variable>(Box{51, 14, 20, 4});
  ppVar_Indexador->name = "ppVar_Indexador";
  // Whatever BeforePrint the header already had is kept and run first.
  auto cabecalho = h.beforePrint;
  h.beforePrint = [this, cabecalho] {
    if (cabecalho) cabecalho();
    const std::string ind = Pipeline.field("Ind_Dep").asString();
    // Ind_Dep 1 shows Ufir, 2 shows Upf, and any other value leaves the field empty.
    ppVar_Indexador->value = ind == "1" ? Value(std::string("Ufir")) : ind == "2" ? Value(std::string("Upf")) : Value();
  };

  // The year's values, as the last row holds them.
  Band& s = Report.summary;
  s.height = 15;
  s.add<Label>(Box{0, 1, 60, 4}, "Valor mínimo para pagamento:").font.bold = true;
  s.add<DBText>(Box{62, 1, 30, 4}, "MIN_DEP").displayFormat = "###,##0.00";
  s.add<Label>(Box{0, 5.5, 60, 4}, "Decreto / Lei dos Benefícios:").font.bold = true;
  s.add<DBText>(Box{62, 5.5, 120, 4}, "DEC_DEP");
  s.add<Label>(Box{0, 10, 60, 4}, "% do Saldo Inicial - 1º Benefício:").font.bold = true;
  s.add<DBText>(Box{62, 10, 30, 4}, "PSI_DEP").displayFormat = "###,##0.00";
}

// The first failing rule sets the message: the year is empty, is not four characters long, or does
// not make 01/01/year a date. For example 2023 passes and 202 fails on length; a failure shows its
// message and returns false.
bool TForCfDep::PodeExecutar() {
  const std::string ano = rtl::Trim(Ed_Ano->Text());
  const char* erro = nullptr;
  rtl::TDateTime d;
  if (ano.empty())
    erro = "Deve ser informado o Ano da tabela de descontos !";
  else if (ano.size() != 4)
    erro = "Informe o Ano com 4 digitos !";
  else if (!rtl::TryStrToDate("01/01/" + ano, d))
    erro = "O Ano informado é inválido!";
  if (erro) vcl::ShowMessage(erro);
  return !erro;
}

void TForCfDep::MontaFiltro(bde::TQuery& q) {
  q.SQL.Add("WHERE ANO_DEP = :Ano");
  q.SQL.Add("ORDER BY NUM_FDE");
  // Expects the year PodeExecutar accepted, so 2023 binds as the integer 2023.
  q.ParamByName("Ano")->SetAsInteger(rtl::StrToInt64(rtl::Trim(Ed_Ano->Text())));
}

}  // namespace zz
