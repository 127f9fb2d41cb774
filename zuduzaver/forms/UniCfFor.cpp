/*
 * Lists suppliers in landscape, or in a second short report of code and name when "Simplificada"
 * is ticked. Each activation refills the situation checklist from the host's situations table.
 * Building the SQL then narrows the rows to the ticked situations through numbered parameters, and
 * the same checkbox picks which report is current. The constructor asks for the situations table,
 * and the destructor hands the form's name to the pool's table-closing procedure when there is
 * one.
 */
#include "zuduzaver/forms/UniCfFor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/bde/field.h"
#include "zuduzaver/teclas_campos.h"

namespace zz {

TForCFFor* ForCFFor = nullptr;

namespace {
const TDescricaoListagem kFor{
    .classe = "TForCFFor",
    .curto = "For",
    .caption = "Listagem de Fornecedores",
    .titulo = "Listagem de Fornecedores",
    .documento = "Report_Normal",
    .consulta = "QueryFor",
    .ordens = {{"Alfabética", "ORDER BY NOM_FOR"}, {"Códigos", "ORDER BY COD_FOR"}, {"Municípios", "ORDER BY CID_FOR"}},
    .variante = TOpenVariant::Unguarded,
    .soltura = TSoltura::Antes,
    .paisagem = true,
    .colunas = {{{0, 14, "Código", "COD_FOR", true},
                 {16, 70, "Nome", "NOM_FOR"},
                 {88, 70, "Endereço", "END_FOR"},
                 {160, 15, "Nro.", "NUM_FOR"},
                 {177, 50, "Bairro", "BAI_FOR"},
                 {229, 55, "Sacador", "SAC_FOR"}},
                {{16, 60, "Cidade", "CID_FOR"},
                 {78, 10, "Uf", "UF_FOR"},
                 {90, 22, "Cep", "CEP_FOR"},
                 {114, 30, "Telefone", "TEL_FOR"},
                 {146, 30, "Fax", "FAX_FOR"},
                 {178, 60, "Complemento", "COM_FOR"},
                 {240, 22, "Dt. Nasc.", "ANI_FOR"}},
                {{16, 40, "CNPJ", "CGC_FOR"},
                 {58, 30, "CPF", "CPF_FOR"},
                 {90, 35, "Insc. Est.", "INS_FOR"},
                 {127, 50, "Contato", "CON_FOR"},
                 {179, 30, "Sit.", "SIT_FOR"},
                 {211, 25, "Última Comp.", "ATU_FOR"},
                 {238, 25, "Data Cadastro", "CAD_FOR"}}},
    .total = "Total de Fornecedores:",
};
}  // namespace

TForCFFor::TForCFFor() : TListagemDescrita(kFor) {
  auto* caixa = new QGroupBox("Situações", Pg_Config);
  auto* vl = new QVBoxLayout(caixa);
  vl->addWidget(new QLabel("Fornec.", caixa));
  ClbSituacao = new QListWidget(caixa);
  ClbSituacao->setObjectName("ClbSituacao");
  vl->addWidget(ClbSituacao);
  CheckBox1 = new QCheckBox("Simplificada", caixa);
  CheckBox1->setObjectName("CheckBox1");
  vl->addWidget(CheckBox1);
  configLayout_->insertWidget(1, caixa);

  ppReport_SIMPLES.documentName = "Report_Normal";
  ppReport_SIMPLES.page.marginBottom = 20;
  // The simple report's company label is kept so that PoeEmpresa can fill it as well as the main
  // report's.
  RbLb_EmpresaS = MontaCabecalho(ppReport_SIMPLES, "Listagem de Fornecedores", 23.5);
  ppReport_SIMPLES.detail.height = 5;
  MontaColunas(ppReport_SIMPLES, {{{0, 14, "Código", "COD_FOR", true}, {16, 120, "Nome", "NOM_FOR"}}});
  MontaTotal(ppReport_SIMPLES, "Total de Fornecedores:");

  // Requests the situations table that AposAtivacao reads to fill ClbSituacao.
  PedeTabelas({new TTabela(Pool().TabSituacoes, "TbSitua", Pool().NomeBanco)});
}

TForCFFor::~TForCFFor() {
  // Runs only when the pool has a closing procedure, and passes it this form's object name.
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

// Every activation lists the suppliers' situations afresh; what was ticked
// and is still there stays ticked.
void TForCFFor::AposAtivacao() {
  RecarregaMarcados(ClbSituacao, [this] {
    ClbSituacao->clear();
    bde::TDataSet* sit = Pool().TabSituacoes;
    // With no situations table, or a closed one, the list stays empty, so no situation filter can
    // be ticked.
    if (!sit || !sit->Active()) return;
    for (sit->First(); !sit->Eof(); sit->Next()) {
      // Only rows whose Tip_Situa is "F" are offered; every other type is skipped.
      if (sit->FieldByName("Tip_Situa")->AsString() != "F") continue;
      auto* item = new QListWidgetItem(QString::fromStdString(sit->FieldByName("Nom_Situa")->AsString()), ClbSituacao);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  });
}

void TForCFFor::MontaSQL(bde::TQuery& q) {
  // In simplified mode only code, name and city are read. These are the columns the short report
  // prints and the three order lines use.
  q.SQL.Add(CheckBox1->isChecked() ? "SELECT COD_FOR,NOM_FOR,CID_FOR" : "SELECT *");
  q.SQL.Add("FROM TBFOR FORNECEDORES");
  // Every condition added after this one can begin with AND.
  q.SQL.Add("WHERE FORNECEDORES.COD_FOR IS NOT NULL");
  // The ticked situations, each bound as a text.
  std::vector<std::string> marcadas;
  for (int i = 0; i < ClbSituacao->count(); ++i)
    if (ClbSituacao->item(i)->checkState() == Qt::Checked)
      marcadas.push_back(ClbSituacao->item(i)->text().toStdString());
  // When nothing is ticked, no situation condition is added and every supplier is listed.
  if (marcadas.empty()) return;
  std::string linha = "AND SIT_FOR IN (";
  // Two ticks give "AND SIT_FOR IN (:Situacao1,:Situacao2)". The first mark has no comma before
  // it.
  for (size_t i = 0; i < marcadas.size(); ++i) linha += (i ? ",:Situacao" : ":Situacao") + std::to_string(i + 1);
  q.SQL.Add(linha + ")");
  // The parameters are bound only after the line naming them has been added. Situacao1 gets the
  // first ticked text in list order.
  for (size_t i = 0; i < marcadas.size(); ++i)
    q.ParamByName("Situacao" + std::to_string(i + 1))->SetAsString(marcadas[i]);
}

void TForCFFor::PoeEmpresa(const std::string& nome) {
  TListagemDescrita::PoeEmpresa(nome);
  // The simple report's label is filled only when MontaCabecalho returned one.
  if (RbLb_EmpresaS) RbLb_EmpresaS->caption = nome;
}

// The checkbox that trims the SQL also chooses the short report, so the columns selected and the
// columns printed go together.
reports::Report& TForCFFor::RelatorioAtual() { return CheckBox1->isChecked() ? ppReport_SIMPLES : Report; }

}  // namespace zz
