#include "zuduzaver/listagem_periodo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"

namespace zz {

namespace {
const char* const kVazia = "  /  /    ";

bool SemData(const vcl::TMaskEdit* ed) {
  const std::string t = ed->Text();
  return t.empty() || t == kVazia;
}
}  // namespace

vcl::TMaskEdit* CriaEditData(const char* nome, QWidget* pai) {
  auto* ed = new vcl::TMaskEdit(pai);
  ed->setObjectName(nome);
  ed->SetEditMask("!99/99/9999;1;_");
  return ed;
}

TListagemPeriodo::TListagemPeriodo(const TDescricaoListagem& d, const TPeriodo& p) : TListagemDescrita(d), p_(p) {
  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QString::fromUtf8(p.rotulo), Pg_Config));
  Ed_DtIni = CriaEditData("Ed_DtIni", Pg_Config);
  Ed_DtFin = CriaEditData("Ed_DtFin", Pg_Config);
  linha->addWidget(Ed_DtIni);
  linha->addWidget(new QLabel("a", Pg_Config));
  linha->addWidget(Ed_DtFin);
  linha->addStretch();
  configLayout_->insertLayout(0, linha);
}

void TListagemPeriodo::AposAtivacao() {
  // Only the fields left empty: what the user typed stays.
  const rtl::TDateTime hoje = rtl::Date();
  if (SemData(Ed_DtIni)) Ed_DtIni->SetText(rtl::FormatDateTime("dd/mm/yyyy", hoje - 30));
  if (SemData(Ed_DtFin)) Ed_DtFin->SetText(rtl::FormatDateTime("dd/mm/yyyy", hoje));
}

bool TListagemPeriodo::PodeExecutar() {
  for (auto [ed, msg] : {std::pair{Ed_DtIni, "Período Inicial não informado !"},
                         std::pair{Ed_DtFin, "Período Final não informado !"}}) {
    if (!SemData(ed)) continue;
    vcl::ShowMessage(msg);
    ed->setFocus();
    return false;
  }
  return true;
}

void TListagemPeriodo::MontaFiltro(bde::TQuery& q) {
  // A date that does not convert stops the run with the conversion's error.
  q.SQL.Add(std::string("WHERE (") + p_.campo + " BETWEEN :DataInicial AND :DataFinal)");
  q.SQL.Add(p_.ordem);
  q.ParamByName("DataInicial")->SetAsDate(rtl::StrToDate(Ed_DtIni->Text()));
  q.ParamByName("DataFinal")->SetAsDate(rtl::StrToDate(Ed_DtFin->Text()));
}

void TListagemPeriodo::PreparaImpressao() {
  if (RbLb_Periodo) RbLb_Periodo->caption = "Período: " + Ed_DtIni->Text() + " a " + Ed_DtFin->Text();
}

}  // namespace zz
