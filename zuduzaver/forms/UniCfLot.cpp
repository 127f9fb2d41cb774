/*
 * Lists accounting lots from TBCTL. The table is left-joined to cost centres, accounts and
 * accumulated totals, so a lot missing any of them still prints. The constructor adds a period box
 * with two masked date edits at the front of the configuration page. It also wires Enter and Up
 * navigation and a leave-focus date check, and puts a bold caption in the summary. MontaSQL calls
 * the base builder first, then narrows lots by start date, updates the period caption and appends
 * the ordering.
 */
#include "zuduzaver/forms/UniCfLot.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/rtl/convert.h"
#include "platform/vcl/mask_edit.h"
#include "zuduzaver/listagem_periodo.h"
#include "zuduzaver/teclas_campos.h"

namespace zz {

TForCFLot* ForCFLot = nullptr;

namespace {
// Text of a date edit with nothing typed; matching it means the date is absent, and both the focus
// check and MontaSQL skip such a field.
const char* const kSemData = "  /  /    ";

const TDescricaoListagem kLot{
    .classe = "TForCFLot",
    .curto = "Lot",
    .caption = "Listagem de Lotes",
    .titulo = "Listagem do Cadastro de Lotes",
    .documento = "LisLotes",
    .consulta = "QLot",
    .banco = TBanco::DiretorioDados,
    .sql = {"SELECT CTL.NUM_LOT AS NUMERO, ",
            "       CTL.INI_LOT AS DT_INICIO, ",
            "       CTL.FIM_LOT AS DT_FINAL, ",
            "       CTL.DEB_LOT AS VAL_DEBITO, ",
            "       CTL.CRE_LOT AS VAL_CREDITO, ",
            "       CTL.STA_LOT AS STATUS, ",
            "       CCUSTO_D.NOM_CEN AS CCUSTO_DEB, ",
            "       CCUSTO_C.NOM_CEN AS CCUSTO_CRED, ",
            "       PLA_D.NOM_PLA AS CONTA_DEB, ",
            "       PLA_C.NOM_PLA AS CONTA_CRED, ",
            "       TOT.DEB_TOT AS DEB_ACUMULADO, ",
            "       TOT.CRE_TOT AS CRED_ACUMULADO, ",
            "       (TOT.DEB_TOT - TOT.CRE_TOT) AS SALDO ",
            "FROM ((((\"{DiretorioDados}\\TBCTL\" CTL         LEFT JOIN",
            "         \"{NomeBanco}\\TBCEN\" CCUSTO_D ON CTL.CCD_LOT = CCUSTO_D.COD_CEN) LEFT JOIN ",
            "         \"{NomeBanco}\\TBCEN\" CCUSTO_C ON CTL.CCC_LOT = CCUSTO_C.COD_CEN) LEFT JOIN ",
            "         \"{NomeBanco}\\TBPLA\" PLA_D    ON CTL.GRD_LOT = PLA_D.CDE_PLA)    LEFT JOIN ",
            "         \"{NomeBanco}\\TBPLA\" PLA_C    ON CTL.GRC_LOT = PLA_C.CDE_PLA)    LEFT JOIN ",
            "         \"{DiretorioDados}\\TBTOT\" TOT      ON CTL.NUM_LOT = TOT.COD_TOT ",
            "WHERE NUM_LOT IS NOT NULL"},
    .mensagemErro = "Não foi possível fazer consulta aos dados!",
    .mensagemVazio = "Não há registros para imprimir!",
    .fechaVazio = false,
    .ativacaoCompleta = false,
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "BtImprimir", "BtSair"},
    .colunas = {{{0, 14, "Número", "NUMERO"},
                 {16, 20, "Data Inicial", "DT_INICIO", true, "dd/mm/yyyy"},
                 {38, 20, "Data Final", "DT_FINAL", true, "dd/mm/yyyy"},
                 {60, 21, "Valor Débito", "VAL_DEBITO", true, "#,0.00"},
                 {83, 21, "Valor Crédito", "VAL_CREDITO", true, "#,0.00"},
                 {106, 24, "Crédito Acumulado", "CRED_ACUMULADO", true, "#,0.00"},
                 {132, 24, "Dédito Acumulado", "DEB_ACUMULADO", true, "#,0.00"},
                 {158, 21, "Saldo", "SALDO", true, "#,0.00"},
                 {181, 16, "Status", "STATUS", true}}},
    .total = "TOTAL:",
};
}  // namespace

TForCFLot::TForCFLot() : TListagemDescrita(kLot) {
  auto* periodo = new QGroupBox("Período", Pg_Config);
  auto* grade = new QGridLayout(periodo);
  grade->addWidget(new QLabel("Data Inicial", periodo), 0, 0);
  grade->addWidget(new QLabel("Data Final", periodo), 0, 1);
  Ed_Inicial = CriaEditData("Ed_Inicial", periodo);
  Ed_Final = CriaEditData("Ed_Final", periodo);
  grade->addWidget(Ed_Inicial, 1, 0);
  grade->addWidget(Ed_Final, 1, 1);
  // Index 0 puts the period box ahead of everything already on the configuration layout.
  configLayout_->insertWidget(0, periodo);
  // Each edit checks its own date when the focus leaves it.
  auto* teclas = new TTeclasCampos(this);
  for (vcl::TMaskEdit* ed : {Ed_Inicial, Ed_Final}) {
    teclas->EnterProximo(ed);
    teclas->UpAnterior(ed);
    teclas->AoSair(ed, [ed] {
      TProcTestaData testa = Pool().ProcTestaData;
      // An empty edit passes, and so does any date when the host supplied no ProcTestaData;
      // otherwise a date the host rejects pulls the focus back so the user must correct it.
      if (ed->Text() != kSemData && testa && !testa(ed->Text())) ed->setFocus();
    });
  }
  auto& listados = Report.summary.add<reports::Label>(reports::Box{40, 1.5, 40, 4}, "Lote(s) Listado(s)");
  listados.font.bold = true;
}

// The range filters only when both dates are there; the period goes under
// the title. The order line comes last.
void TForCFLot::MontaSQL(bde::TQuery& q) {
  TListagemDescrita::MontaSQL(q);
  const std::string ini = Ed_Inicial->Text(), fim = Ed_Final->Text();
  if (ini != kSemData && fim != kSemData) {
    // Extends the descriptor's closing WHERE NUM_LOT IS NOT NULL; BETWEEN includes both ends and
    // returns no lots when the first date is later than the second.
    q.SQL.Add("AND INI_LOT BETWEEN :DATA1 AND :DATA2");
    q.ParamByName("DATA1")->SetAsDate(rtl::StrToDate(ini));
    q.ParamByName("DATA2")->SetAsDate(rtl::StrToDate(fim));
    if (RbLb_Periodo) RbLb_Periodo->caption = "Período de " + ini + " a " + fim;
  } else if (RbLb_Periodo) {
    // Without this, a caption from an earlier run with dates would stay on a report that is no
    // longer filtered.
    RbLb_Periodo->caption.clear();
  }
  q.SQL.Add("ORDER BY NUM_LOT");
}

}  // namespace zz
