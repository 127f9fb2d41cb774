/*
 * Test fixture for the sale screen of the point-of-sale. SetUp creates a fresh installation,
 * builds each table from its data dictionary under Tabelas/001, opens it and seeds company,
 * salespeople, customers, payment conditions, items, stock and tax rows. It then hands these
 * tables to the sale hooks and swaps the selection hook for a scripted one. Tests call
 * CriaOperadores and SessaoDaEmpresa when needed, Prepara to build the main form in a mode, and
 * AbreVenda, DigitaCabecalho and Item to type into fields and fire their key handlers as a user
 * would. LinhasTmp and Reservado read results back, and TearDown undoes everything in reverse.
 */
#include "pdv/sale/tests/venda_fixture.h"

#include "interfaces/tavro.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/selecao.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/screen/fiscal.h"
#include "platform/bde/dataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/testing/scripted_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace venda_test {

using Linha = std::vector<std::string>;

void Venda::Linhas(bde::TTable& t, const std::vector<Linha>& linhas) { core_test::AcrescentaLinhas(t, linhas); }

// Edits the first TbEmp row; SetUp seeds only company 1, so that row is the one changed.
void Venda::CfgEmpresa(const std::string& cfg) {
  TbEmp.First();
  TbEmp.Edit();
  TbEmp.FieldByName("cfg_emp")->SetAsString(cfg);
  TbEmp.Post();
}

void Venda::SetUp() {
  inst = std::make_unique<core_test::InstalacaoTabelas>();
  pasta = inst->pdv() + "Tabelas/001";
  rtl::ForceDirectories(pasta);
  // Each entry pairs a table with its dictionary structure and file name; an empty file name means
  // the file is named after the structure.
  struct {
    bde::TTable* t;
    const char* estrutura;
    const char* arquivo;
  } lista[] = {{&TbVen, "TbVen", ""},
               {&TbCli, "TbCli", ""},
               {&TbCond, "TbCond", ""},
               {&TbBan, "TbBan", ""},
               {&TbIte, "TbIte", ""},
               {&TbSit, "TbSit", ""},
               {&TbTmpPdv, "TbTmpPDV", "TbTmp001"},
               {&TbCxp, "TbCxp", ""},
               {&TbMted, "TbMteD", "TbMted"},
               {&TbEmp, "TbEmp", ""},
               {&TbVenPdv, "TbVenPDV", ""},
               {&TbNoivos, "TbNoivos", ""},
               {&TbLnv, "TbLnv", ""},
               {&TbLnvD, "TbLnvD", ""}};
  for (auto& e : lista) {
    core_test::CriaDoDicionario(e.estrutura, pasta, e.arquivo, false);
    // For example TbTmpPdv opens pasta/TbTmp001.db, while TbVen opens pasta/TbVen.db.
    e.t->TableName = pasta + "/" + (*e.arquivo ? e.arquivo : e.estrutura) + ".db";
    // Only the temporary sale table is opened exclusively; the others stay shared.
    e.t->Exclusive = e.t == &TbTmpPdv;
    e.t->Open();
  }
  // The config string starts as 100 'N' characters; tests change it through CfgEmpresa.
  Linhas(TbEmp, {{"cod_emp=1", "nom_emp=MERCADO BOA VISTA", "uf_emp=RS", "cfg_emp=" + std::string(100, 'N')}});
  Linhas(TbVen, {{"cod_ven=5", "nom_ven=JOAO SILVA"}, {"cod_ven=6", "nom_ven=MARIA"}});
  Linhas(TbCli, {{"cod_cli=1", "nom_cli=CONSUMIDOR", "uf_cli=RS", "blq_cli=S"},
                 {"cod_cli=2", "nom_cli=LOJA PAULISTA", "uf_cli=SP", "cgc_cli=12.345.678/0001-90", "blq_cli=S"},
                 {"cod_cli=3", "nom_cli=BLOQUEADO LTDA", "uf_cli=RS", "cpf_cli=111.222.333-44", "blq_cli=N"},
                 {"cod_cli=4", "nom_cli=EXTERIOR", "uf_cli=EX", "cpf_cli=123.456.789-01"},
                 {"cod_cli=7", "nom_cli=GAUCHO", "uf_cli=RS", "cpf_cli=123.456.789-01"}});
  Linhas(TbCond, {{"cod_con=1", "nom_con=A VISTA", "col_con=1", "naf_con=102", "cfn_con=31"},
                  {"cod_con=2", "nom_con=PRAZO", "col_con=2", "naf_con=102", "ecp_con=55", "sre_con=1"},
                  {"cod_con=3", "nom_con=CUSTO", "col_con=C", "naf_con=102"},
                  {"cod_con=4", "nom_con=SEM COLUNA", "col_con=X", "naf_con=102"}});
  Linhas(TbIte,
         {{"cdi_ite=000001", "cdb_ite=7891000100103", "cdr_ite=11", "nom_ite=ARROZ TIPO 1", "tip_ite=1", "mtc_ite=1",
           "cus_ite=3,10", "uni_ite=KG"},
          {"cdi_ite=000002", "cdb_ite=7891000200207", "cdr_ite=22", "nom_ite=FEIJAO PRETO", "tip_ite=1", "mtc_ite=1"},
          {"cdi_ite=000003", "cdr_ite=33", "nom_ite=SABAO EM PO", "tip_ite=1", "mtc_ite=1"},
          {"cdi_ite=000004", "cdb_ite=7891000400401", "cdr_ite=44", "nom_ite=MACARRAO", "tip_ite=1", "mtc_ite=1"},
          {"cdi_ite=000005", "cdb_ite=44", "cdr_ite=55", "nom_ite=OLEO DE SOJA", "tip_ite=1", "mtc_ite=1"},
          {"cdi_ite=000006", "cdb_ite=7891000600605", "nom_ite=Sem Estoque", "tip_ite=1", "mtc_ite=1"},
          {"cdi_ite=000007", "cdb_ite=7891000700702", "nom_ite=MODELO RUIM", "tip_ite=1", "mtc_ite=9"}});
  // Item 000006 gets no stock row; the others start with sre_sit 0, so Reservado reads
  // reservations from zero.
  for (const char* i : {"000001", "000002", "000003", "000004", "000005", "000007"})
    Linhas(TbSit, {{std::string("ite_sit=") + i, "vl1_sit=5,50", "vl2_sit=6", "sfi_sit=10", "sre_sit=0"}});
  Linhas(TbMted, {{"cod_mte=1", "uf_mte=RS", "icm_mte=17"},
                  {"cod_mte=1", "uf_mte=SP", "icm_mte=12"},
                  {"cod_mte=1", "uf_mte=EX", "icm_mte=0"}});

  // The lambda, when called, positions TbEmp on company 1 and returns whether Locate found it.
  tabelas = {&TbVen,
             &TbCli,
             &TbCond,
             &TbBan,
             &TbIte,
             &TbSit,
             &TbTmpPdv,
             &TbCxp,
             &TbMted,
             &TbEmp,
             [this] { return TbEmp.Locate("cod_emp", bde::Variant(int64_t{1})); },
             &TbVenPdv,
             &TbNoivos,
             pasta};
  venda::GanchosVenda.Tabelas = tabelas;
  // Records every requested title and answers from respostas in order: a non-empty front answer is
  // added to the list, an empty one is consumed without adding anything, and with no answers left
  // the list is untouched.
  core::Ganchos.Selecao = [this](const std::string& titulo, bde::TDataSet*, std::vector<std::string>,
                                 std::vector<std::string>, bool, rtl::TStringList*& lista, bde::TField*) {
    titulosPedidos.push_back(titulo);
    if (!respostas.empty()) {
      if (!respostas.front().empty()) lista->Add(respostas.front());
      respostas.erase(respostas.begin());
    }
  };
}

void Venda::CriaOperadores() {
  // The salt folder is set before Converte, so both stored passwords are produced after that call.
  tavro::SetSaltFolder(inst->dados() + "Tabelas");
  core_test::CriaDoDicionario("TbOpr", pasta, "", false);
  TbOpr.TableName = pasta + "/TbOpr.db";
  TbOpr.Open();
  Linhas(TbOpr, {{"cod_opr=7", "nom_opr=CAIXA", "sen_opr=" + tavro::Converte("123", 8)},
                 {"cod_opr=9", "nom_opr=GERENTE", "sen_opr=" + tavro::Converte("999", 8)}});
  core_test::CriaDoDicionario("TbLcp", pasta, "", false);
  TbLcp.TableName = pasta + "/TbLcp.db";
  TbLcp.Open();
  // The cash tables are only exposed through this hook once CriaOperadores has opened TbOpr and
  // TbLcp.
  venda::GanchosVenda.TabelasDoCaixa = [this] { return recording::TabelasCaixa{&TbOpr, &TbCxp, &TbLcp}; };
}

// Points the session globals at company 1, with the central directory equal to the company
// directory.
void Venda::SessaoDaEmpresa() {
  core::OperadorLogado.Nome = "CAIXA";
  core::EmpresaAtual = 1;
  core::CaminhoBase = inst->dados();
  core::DiretorioEmpresa = inst->dados() + "Tabelas/001";
  core::DiretorioCentral = core::DiretorioEmpresa;
}

// May be called more than once: the previous form and global window are destroyed first, so each
// call starts clean.
void Venda::Prepara(const std::string& extra, int modo) {
  form.reset();
  delete core::WinPdv;
  core::WinPdv = nullptr;
  // The voice ini is written with extra before the form is built.
  inst->EscreveVozIni(extra);
  form = std::make_unique<venda::TForPri>();
  ASSERT_TRUE(form->FormCreate());
  w().Modo = static_cast<core::TModoOperacao>(modo);
  w().DataHoje = w().DataPdv = rtl::Date();
  w().CaixaAberto = true;
  form->AjustaTelaModo();
  // Value fields are enabled unless Campos_Valor is "sim", and the three edits follow that flag.
  form->CamposValorAtivos = core::ParamGerais.Campos_Valor != "sim";
  for (QLineEdit* e : {form->Ed_Unit, form->Ed_Desconto, form->Ed_Quant}) e->setEnabled(form->CamposValorAtivos);
  form->resize(1024, 700);
  form->show();
}

void Venda::AbreVenda(const std::string& vend, const std::string& cond, const std::string& cli) {
  // The scripted dialogs live only while the header is typed; afterwards the sale must be open
  // (Aberta equals 1).
  vcl::testing::ScriptedDialogs dlg;
  DigitaCabecalho(vend, cond, cli);
  ASSERT_EQ(w().Venda.Aberta, 1);
}

// Fields go in the order salesperson, condition, customer, each confirmed with Return.
void Venda::DigitaCabecalho(const std::string& vend, const std::string& cond, const std::string& cli) {
  Digita(form->Ed_Vend, vend);
  form->Ed_VendKeyPress(Qt::Key_Return);
  Digita(form->Ed_Cond, cond);
  form->Ed_CondKeyPress(Qt::Key_Return);
  Digita(form->Ed_Cli, cli);
  form->Ed_CliKeyPress(Qt::Key_Return);
}

void Venda::Item(const std::string& codigo) {
  Digita(form->Ed_Codigo, codigo);
  form->Ed_CodigoKeyPress();
}

// Refresh first so rows written by the form are seen; yields one row per record with the requested
// columns as strings, or an empty vector when the table is empty.
std::vector<Linha> Venda::LinhasTmp(const std::vector<std::string>& colunas) {
  std::vector<Linha> r;
  TbTmpPdv.Refresh();
  for (TbTmpPdv.First(); !TbTmpPdv.Eof(); TbTmpPdv.Next()) {
    Linha l;
    for (const auto& c : colunas) l.push_back(TbTmpPdv.FieldByName(c)->AsString());
    r.push_back(l);
  }
  return r;
}

double Venda::Reservado(const std::string& item) {
  TbSit.Refresh();
  // EXPECT instead of ASSERT so a missing item is logged and the field is still read from the
  // current record.
  EXPECT_TRUE(TbSit.Locate("ite_sit", bde::Variant(item))) << item;
  return TbSit.FieldByName("sre_sit")->AsFloat();
}

void Venda::Ativa() {
  QApplication::setActiveWindow(form.get());
  // Fails the test if the window does not become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

// The form and global window go before the tables they use; TbOpr and TbLcp are closed even when
// CriaOperadores was not called, and inst is released last.
void Venda::TearDown() {
  form.reset();
  delete core::WinPdv;
  core::WinPdv = nullptr;
  TbOpr.Close();
  TbLcp.Close();
  vcl::KeyFilter::remove();
  for (bde::TTable* t : {&TbVen, &TbCli, &TbCond, &TbBan, &TbIte, &TbSit, &TbTmpPdv, &TbCxp, &TbMted, &TbEmp, &TbVenPdv,
                         &TbNoivos, &TbLnv, &TbLnvD})
    t->Close();
  inst.reset();
}

}  // namespace venda_test
