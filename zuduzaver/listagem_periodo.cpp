/*
 * Builds a listing filtered by a date range typed into two masked edits. The constructor puts a
 * label and both edits in the first row of the configuration page and wires Enter, Up and leave
 * checks. PodeExecutar requires both dates; MontaFiltro appends the WHERE and the order line and
 * binds both dates; PreparaImpressao writes the range under the title. p_ is a reference, so the
 * TPeriodo must outlive the form.
 */
#include "zuduzaver/listagem_periodo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"
#include "zuduzaver/teclas_campos.h"

namespace zz {

vcl::TMaskEdit* CriaEditData(const char* nome, QWidget* pai) {
  auto* ed = new vcl::TMaskEdit(pai);
  ed->setObjectName(nome);
  // Every date field in these listings gets this same mask.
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

  auto* teclas = new TTeclasCampos(this);
  // DataPadrao gets 30 for the start date and 0 for the end date on entering.
  for (auto [ed, dias] : {std::pair{Ed_DtIni, 30}, std::pair{Ed_DtFin, 0}}) {
    teclas->EnterProximo(ed);
    teclas->AoEntrar(ed, [ed, dias] { DataPadrao(ed, dias); });
  }
  // Only the end date goes back with Up.
  teclas->UpAnterior(Ed_DtFin);
  // Leaving the start date only checks that it parses; the order of the two dates is checked on
  // leaving the end date.
  teclas->AoSair(Ed_DtIni, [this] {
    rtl::TDateTime d;
    if (rtl::TryStrToDate(Ed_DtIni->Text(), d)) return;
    vcl::ShowMessage("Data inválida!");
    Ed_DtIni->setFocus();
  });
  teclas->AoSair(Ed_DtFin, [this] {
    ConfereDatas(Ed_DtIni, Ed_DtFin,
                 "Há um erro no intervalo da Data de Vencimento.\nA 2º Data não pode ser maior que a 1º Data!",
                 Ed_DtFin);
  });
}

void TListagemPeriodo::AposAtivacao() {
  // Only the fields left empty: what the user typed stays.
  DataPadrao(Ed_DtIni, 30);
  DataPadrao(Ed_DtFin, 0);
}

bool TListagemPeriodo::PodeExecutar() {
  for (auto [ed, msg] :
       {std::pair{Ed_DtIni, "Período Inicial não informado !"}, std::pair{Ed_DtFin, "Período Final não informado !"}}) {
    // The start date is checked first, so with both missing only its message appears.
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
  // The order line comes right after the WHERE, so nothing may be appended after this call.
  q.SQL.Add(p_.ordem);
  q.ParamByName("DataInicial")->SetAsDate(rtl::StrToDate(Ed_DtIni->Text()));
  q.ParamByName("DataFinal")->SetAsDate(rtl::StrToDate(Ed_DtFin->Text()));
}

void TListagemPeriodo::PreparaImpressao() {
  // Written only when the report has the period label.
  if (RbLb_Periodo) RbLb_Periodo->caption = "Período: " + Ed_DtIni->Text() + " a " + Ed_DtFin->Text();
}

}  // namespace zz
