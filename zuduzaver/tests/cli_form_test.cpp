// The customer listing through the host's caller: its options by model, the
// date line's rules, activation, the registry requests, the reports' pages
// and the run's ways out.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/bde/collation.h"
#include "platform/bde/kept_buffers.h"
#include "platform/reports/layout.h"
#include "platform/reports/preview.h"
#include "platform/reports/tests/page_check.h"
#include "platform/reports/tests/pdf_text.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfCli.h"

namespace {

using zz::testing::Instalacao;
using L = Instalacao::Linha;
using zz::testing::EmOrdem;

size_t Conta(const std::vector<std::string>& all, const std::string& t) {
  return size_t(std::count(all.begin(), all.end(), t));
}

// Scripted pick list: adds the keys queued for the next call.
std::vector<std::vector<std::string>> g_escolhas;
std::vector<std::string> g_captions;
void RoredezDoTeste(const std::string& caption, bde::TDataSet* ds, const std::vector<std::string>&,
                    const std::vector<std::string>&, bool varias, rtl::TStringList& list, bde::TField* key) {
  g_captions.push_back(caption + (varias ? "" : " (uma)") + (key == ds->Fields(0) ? "" : " (chave?)"));
  if (g_escolhas.empty()) return;
  for (const std::string& k : g_escolhas.front()) list.Add(k);
  g_escolhas.erase(g_escolhas.begin());
}

class CliForm : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.Popula();
    inst.Cria("001", {"TbCli", "TbCli2", "TbVen", "TbPCli", "TbIte", "TbTit", "TbSitua"});
    inst.InsereVarias("TbCli",
                      std::vector<L>{
                          {{"cod_cli", "1"},
                           {"cdi_cli", "A-1"},
                           {"nom_cli", "ANA SILVA"},
                           {"cid_cli", "CAMPINAS"},
                           {"ven_cli", "2"},
                           {"cgc_cli", "11.111.111/0001-11"},
                           {"cpf_cli", "111.111.111-11"},
                           {"sit_cli", "ATIVO"},
                           {"ani_cli", "10/05/1980"}},
                          {{"cod_cli", "2"},
                           {"cdi_cli", "A-2"},
                           {"nom_cli", "JOSE SOUZA"},
                           {"cid_cli", "ARARAS"},
                           {"ven_cli", "1"},
                           {"cpf_cli", "222.222.222-22"},
                           {"sit_cli", "ATIVO"},
                           {"ani_cli", "05/06/1975"}},
                          {{"cod_cli", "3"},
                           {"cdi_cli", "A-3"},
                           {"nom_cli", "JOSE SOUZA"},
                           {"cid_cli", "BAURU"},
                           {"ven_cli", "2"},
                           {"cpf_cli", "333.333.333-33"},
                           {"sit_cli", "BLOQUEADO"},
                           {"ani_cli", "20/12/1990"}},
                      },
                      "001");
    inst.InsereVarias("TbCli2",
                      std::vector<L>{{{"cod_cli", "1"}, {"c03_cli", "OURO"}, {"c10_cli", "12,5"}},
                                     {{"cod_cli", "3"}, {"c03_cli", "PRATA"}}},
                      "001");
    inst.InsereVarias("TbVen",
                      std::vector<L>{{{"cod_ven", "1"}, {"nom_ven", "VERA LUCIA"}},
                                     {{"cod_ven", "2"}, {"nom_ven", "ZECA PAGODINHO"}}},
                      "001");
    inst.InsereVarias(
        "TbIte",
        std::vector<L>{
            {{"cdi_ite", "001.000100001"}, {"cdr_ite", "100001"}, {"nom_ite", "ARROZ TIPO 1"}, {"tip_ite", "1"}},
            {{"cdi_ite", "001.000900001"}, {"cdr_ite", "900001"}, {"nom_ite", "INSTALACAO"}, {"tip_ite", "3"}}},
        "001");
    inst.InsereVarias(
        "TbPCli",
        std::vector<L>{
            {{"num_pcli", "1"}, {"cli_pcli", "1"}, {"pro_pcli", "001.000100001"}, {"dat_pcli", "01/02/2023"}},
            {{"num_pcli", "2"}, {"cli_pcli", "1"}, {"pro_pcli", "001.000900001"}, {"dat_pcli", "02/02/2023"}},
            {{"num_pcli", "3"}, {"cli_pcli", "3"}, {"pro_pcli", "001.000900001"}, {"dat_pcli", "03/02/2023"}}},
        "001");
    inst.InsereVarias(
        "TbTit",
        std::vector<L>{
            {{"cod_tit", "1"}, {"c03_tit", "VIP"}, {"c10_tit", "Pontos"}, {"m01_tit", "3"}, {"m02_tit", "11"}}},
        "001");
    inst.InsereVarias("TbSitua",
                      std::vector<L>{{{"tip_situa", "C"}, {"nom_situa", "BLOQUEADO"}},
                                     {{"tip_situa", "C"}, {"nom_situa", "ATIVO"}},
                                     {{"tip_situa", "F"}, {"nom_situa", "FORNECEDOR"}}},
                      "001");
    inst.AbreHost();
    host::SetErrorLogFolder(inst.base);
    host::counters() = {};
    host::SetProdutosServicos(true);
    g_escolhas.clear();
    g_captions.clear();
  }
  void TearDown() override {
    zz::LiberaForms();
    zz::LiberaTabPadroes();
    zz::SetPrinterChooser({});
    zz::Pool() = zz::TPool{};
    host::SetProdutosServicos(true);
  }
  zz::TForCfCli* Abre() {
    host::ChamaListagemCli(fListagem_Cli, inst.host);
    zz::Pool().ProcRoredez = RoredezDoTeste;
    EXPECT_NE(zz::ForCfCli, nullptr);
    return zz::ForCfCli;
  }
  static void Processa() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  static void Sai(QLineEdit* ed) {
    QFocusEvent ev(QEvent::FocusOut);
    QCoreApplication::sendEvent(ed, &ev);
  }
  static void Situacao(zz::TForCfCli* f, const char* nome) {
    auto items = f->ClbSituacao->findItems(nome, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items[0]->setCheckState(Qt::Checked);
  }
  Instalacao inst;
};

TEST_F(CliForm, EachModelEnablesItsOptions) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  vcl::testing::ScreenshotOnFailure shot(f, "cli_opcoes");
  struct Caso {
    int modelo;
    bool datas, situacao, limite, vendedor, lista;
    const char* label8;
  } casos[] = {
      {0, false, true, true, false, true, nullptr},    {1, true, false, false, false, false, "Data Nascimento:"},
      {2, false, true, false, false, false, nullptr},  {3, true, false, false, false, false, "Data Última Compra:"},
      {4, false, true, false, false, true, nullptr},   {5, true, false, false, false, false, "Data Cadastro:"},
      {6, false, false, false, false, false, nullptr}, {7, false, false, false, true, false, nullptr},
      {8, false, false, false, false, false, nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    f->Rd_Tipo->SetItemIndex(c.modelo);
    EXPECT_EQ(f->Ed_Ano2->isVisibleTo(f), c.datas);
    EXPECT_EQ(f->Label8->isVisibleTo(f), c.datas);
    EXPECT_EQ(f->GB_Situacao->isEnabled(), c.situacao);
    EXPECT_EQ(f->Cb_LimiteUtilizado->isEnabled(), c.limite);
    EXPECT_EQ(f->Cb_SelVen->isEnabled(), c.vendedor);
    EXPECT_EQ(f->CbListaProd->isEnabled(), c.lista);
    EXPECT_EQ(f->CbListaServ->isEnabled(), c.lista);
    if (c.label8) {
      EXPECT_EQ(f->Label8->text().toStdString(), c.label8);
    }
  }
  // Leaving "Normal" unticks the listing and its selection; coming back
  // enables only the listing.
  f->Rd_Tipo->SetItemIndex(0);
  f->CbListaProd->setChecked(true);
  EXPECT_TRUE(f->CbSelecProd->isEnabled());
  g_escolhas = {{"001.000100001"}};
  f->CbSelecProd->setChecked(true);
  f->Rd_Tipo->SetItemIndex(2);
  EXPECT_FALSE(f->CbListaProd->isChecked());
  EXPECT_FALSE(f->CbSelecProd->isChecked());
  EXPECT_FALSE(f->CbSelecProd->isEnabled());
  f->Rd_Tipo->SetItemIndex(0);
  EXPECT_TRUE(f->CbListaProd->isEnabled());
  EXPECT_FALSE(f->CbSelecProd->isEnabled());
  // The selection list keeps what was chosen; the product filter stays on the host's table.
  EXPECT_EQ(f->SelProdutos.Count(), 1);
  EXPECT_EQ(g_captions, std::vector<std::string>{"Seleciona Produtos"});
  EXPECT_EQ(zz::Pool().TabProdutos->Filter(), "tip_ite = '1'");
}

TEST_F(CliForm, RegistersTheHostTablesAndAsksTheProductsTestTwice) {
  const std::string nb = inst.tabelas + "/001";
  ASSERT_TRUE(Abre());
  EXPECT_EQ(host::counters().tabelasAbertas, (std::vector<std::string>{"TbCli@" + nb, "TbVen@" + nb, "TbTit@",
                                                                       "TbSitua@" + nb, "TbIte@" + nb, "TbIte@" + nb}));
  EXPECT_EQ(host::counters().perguntasProdutos,
            (std::vector<std::string>{"ListaServicosCliente", "ListaServicosCliente"}));
  EXPECT_TRUE(zz::ForCfCli->GbProdutos->isVisibleTo(zz::ForCfCli));
  EXPECT_EQ(zz::Pool().TabServicos->Filter(), "tip_ite = '3'");
  zz::LiberaForms();

  host::counters() = {};
  host::SetProdutosServicos(false);
  ASSERT_TRUE(Abre());
  EXPECT_EQ(host::counters().tabelasAbertas.size(), 4u);
  EXPECT_EQ(host::counters().perguntasProdutos.size(), 4u);
  EXPECT_FALSE(zz::ForCfCli->GbProdutos->isVisibleTo(zz::ForCfCli));
}

TEST_F(CliForm, ActivationFillsFiltersAndSituationsAndKeepsWhatWasTyped) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  // The label is the title of the filtered field; 11 names no field.
  EXPECT_TRUE(f->Ed_Filtro1->isVisibleTo(f));
  EXPECT_EQ(f->Lb_Filtro1->text().toStdString(), "Vip");
  EXPECT_FALSE(f->Ed_Filtro2->isVisibleTo(f));
  ASSERT_EQ(f->ClbSituacao->count(), 2);
  EXPECT_EQ(f->ClbSituacao->item(0)->text().toStdString(), "ATIVO");
  EXPECT_EQ(f->ClbSituacao->item(1)->text().toStdString(), "BLOQUEADO");
  // Every activation (a message box's or a pick list's end among them)
  // refills the situations; what the operator typed and ticked stays.
  Situacao(f, "ATIVO");
  f->Ed_Muni->setText("CAMPINAS");
  f->Ed_Bairro->setText("CENTRO");
  f->Ed_Rota->setText("R1");
  f->FormActivate();
  ASSERT_EQ(f->ClbSituacao->count(), 2);
  EXPECT_EQ(f->ClbSituacao->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(f->ClbSituacao->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(f->Ed_Muni->text().toStdString(), "CAMPINAS");
  EXPECT_EQ(f->Ed_Bairro->text().toStdString(), "CENTRO");
  EXPECT_EQ(f->Ed_Rota->text().toStdString(), "R1");
}

// The host opening the listing sets it up and is told once, with the
// activation that ends the opening; the window mapped again is no opening; a
// later activation tells the host again and keeps the ticks.
TEST_F(CliForm, TheHostIsToldOnceAtTheOpeningAndAtEachLaterActivation) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  EXPECT_EQ(host::counters().ativacao, 1);
  EXPECT_EQ(f->Lb_Filtro1->text().toStdString(), "Vip");
  EXPECT_TRUE(f->Ed_Filtro1->isVisibleTo(f));
  ASSERT_EQ(f->ClbSituacao->count(), 2);
  Situacao(f, "ATIVO");
  vcl::testing::UnmapAndMapAgain(*f);
  Processa();
  EXPECT_EQ(host::counters().ativacao, 1);
  EXPECT_EQ(f->ClbSituacao->item(0)->checkState(), Qt::Checked);
  QEvent ativa(QEvent::WindowActivate);
  QCoreApplication::sendEvent(f, &ativa);
  EXPECT_EQ(host::counters().ativacao, 2);
  EXPECT_EQ(f->ClbSituacao->item(0)->checkState(), Qt::Checked);
}

TEST_F(CliForm, DateLineEntryAndExitRules) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->Rd_Tipo->SetItemIndex(1);
  // Digits only; a second field takes nothing while its first is empty.
  QTest::keyClicks(f->Ed_Dia1, "1a2");
  EXPECT_EQ(f->Ed_Dia1->text().toStdString(), "12");
  QTest::keyClicks(f->Ed_Mes2, "5");
  EXPECT_TRUE(f->Ed_Mes2->text().isEmpty());

  struct Caso {
    const char *d1, *m1, *y1, *d2, *m2, *y2;
    QLineEdit* zz::TForCfCli::*sai;
    const char* msg;  // nullptr: none
    QLineEdit* zz::TForCfCli::*foco;
  };
  using F = zz::TForCfCli;
  const Caso casos[] = {
      {"32", "", "", "", "", "", &F::Ed_Dia1, "Dia inválido!", &F::Ed_Dia1},
      {"31", "", "", "", "", "", &F::Ed_Dia1, nullptr, nullptr},
      {"", "13", "", "", "", "", &F::Ed_Mes1, "Mes inválido!", &F::Ed_Mes1},
      {"", "", "0", "", "", "", &F::Ed_Ano1, "Ano inválido!", &F::Ed_Ano1},
      {"10", "", "", "32", "", "", &F::Ed_Dia2, "Dia inválido!", &F::Ed_Dia2},
      {"10", "", "", "9", "", "", &F::Ed_Dia2, "Dia inválido!", &F::Ed_Dia2},
      {"10", "5", "", "9", "", "", &F::Ed_Dia2, nullptr, nullptr},
      {"", "5", "", "", "13", "", &F::Ed_Mes2, "Mes inválido!", &F::Ed_Mes2},
      {"", "5", "", "", "4", "", &F::Ed_Mes2, "Mês inválido!", &F::Ed_Mes2},
      {"10", "5", "", "9", "5", "", &F::Ed_Mes2, "Dia inválido!", &F::Ed_Dia2},
      {"", "", "2020", "", "", "0", &F::Ed_Ano2, "Ano inválido!", &F::Ed_Ano2},
      {"", "", "2020", "", "", "2019", &F::Ed_Ano2, "Ano inválido!", &F::Ed_Ano2},
      {"", "5", "2020", "", "4", "2020", &F::Ed_Ano2, "Mes inválido!", &F::Ed_Mes2},
      {"10", "5", "2020", "9", "5", "2020", &F::Ed_Ano2, "Dia inválido!", &F::Ed_Dia2},
      {"10", "5", "2020", "9", "4", "2021", &F::Ed_Ano2, nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.d1) + "/" + c.m1 + "/" + c.y1 + " a " + c.d2 + "/" + c.m2 + "/" + c.y2);
    f->Ed_Dia1->setText(c.d1), f->Ed_Mes1->setText(c.m1), f->Ed_Ano1->setText(c.y1);
    f->Ed_Dia2->setText(c.d2), f->Ed_Mes2->setText(c.m2), f->Ed_Ano2->setText(c.y2);
    f->Ed_Muni->setFocus();
    vcl::testing::ScriptedDialogs dlg;
    if (c.msg) dlg.expect(c.msg, vcl::ModalResult::OK);
    Sai(f->*c.sai);
    if (c.foco) {
      EXPECT_EQ(f->focusWidget(), f->*c.foco);
    }
  }
  // Another window taking the keyboard is no exit from the field.
  f->Ed_Dia1->setText("32");
  {
    vcl::testing::ScriptedDialogs dlg;
    QFocusEvent ev(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(f->Ed_Dia1, &ev);
  }
  // An empty first day or month empties its second.
  f->Ed_Dia1->clear();
  f->Ed_Dia2->setText("9");
  Sai(f->Ed_Dia1);
  EXPECT_TRUE(f->Ed_Dia2->text().isEmpty());
}

TEST_F(CliForm, EnterInTheFirstYearSkipsAHiddenComplementaryFilter) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->show();
  f->Rd_Tipo->SetItemIndex(1);
  f->Ed_Ano1->setFocus();
  QTest::keyClick(f->Ed_Ano1, Qt::Key_Return);
  EXPECT_EQ(f->focusWidget(), f->Ed_Filtro1);
  f->Ed_Filtro1->hide();
  f->Lb_Filtro1->hide();
  f->Ed_Ano1->setFocus();
  QTest::keyClick(f->Ed_Ano1, Qt::Key_Return);
  QWidget* foco = f->focusWidget();
  ASSERT_NE(foco, nullptr);
  EXPECT_NE(foco, f->Ed_Filtro1);
  EXPECT_TRUE(foco->isVisible());
  // With a first day the focus moves on to the next control.
  f->Ed_Dia1->setText("10");
  f->Ed_Ano1->setFocus();
  QTest::keyClick(f->Ed_Ano1, Qt::Key_Return);
  EXPECT_EQ(f->focusWidget(), f->Ed_Dia2);
}

TEST_F(CliForm, NormalModelDocksItsPagesWithEveryCustomerAndTheCount) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  vcl::testing::ScreenshotOnFailure shot(f, "cli_normal");
  f->resize(1000, 700);
  f->show();
  vcl::testing::saveScreenshotAs(f, "ForCfCli-Pg_Config");
  f->BtClick(1);
  Processa();
  vcl::testing::saveScreenshotAs(f, "ForCfCli-Pg_Visualizacao");
  EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
  ASSERT_NE(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
  const auto t = f->LastDocument().allTexts();
  EXPECT_TRUE(EmOrdem(t, {"Mercado Boa Vista Ltda", "Listagem de Clientes", "ANA SILVA", "JOSE SOUZA", "JOSE SOUZA",
                          "Total de Clientes:", "3"}));
  EXPECT_EQ(Conta(t, "Vendedor"), 0u);
  EXPECT_EQ(Conta(t, "Limite Utilizado"), 0u);
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  // Sellers' groups under model 7 only, in seller order; the used limit on request.
  f->Rd_Tipo->SetItemIndex(7);
  f->Cb_LimiteUtilizado->setChecked(true);
  f->BtClick(1);
  const auto v = f->LastDocument().allTexts();
  EXPECT_TRUE(
      EmOrdem(v, {"Vendedor", "VERA LUCIA", "JOSE SOUZA", "Vendedor", "ZECA PAGODINHO", "ANA SILVA", "JOSE SOUZA"}));
  EXPECT_GT(Conta(v, "Limite Utilizado"), 0u);
}

TEST_F(CliForm, ComplementListsItemsBesideEachCustomerInItsOwnWindow) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->Rd_Tipo->SetItemIndex(4);
  f->CbListaProd->setChecked(true);
  f->CbListaServ->setChecked(true);
  f->BtClick(1);
  Processa();
  // The item shapes leave the form on its options; the preview has a window of its own.
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
  const auto t = f->LastDocument().allTexts();
  // These shapes select no complementary field: titles, but no values.
  EXPECT_TRUE(EmOrdem(t, {"Listagem de Clientes - Complementar", "ANA SILVA", "11.111.111/0001-11", "VIP",
                          "Produto(s) ", "ARROZ TIPO 1", "Serviço(s) ", "INSTALACAO", "JOSE SOUZA", "333.333.333-33",
                          "VIP", "INSTALACAO", "Total de Clientes:", "2"}))
      << ::testing::PrintToString(t);
  EXPECT_EQ(Conta(t, "ARROZ TIPO 1"), 1u);
  EXPECT_EQ(Conta(t, "OURO"), 0u);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* pv = qobject_cast<reports::TFPreview*>(w)) pv->close();
  Processa();

  // Plain shape: two customers of one name make two groups, each header with
  // the titles (the first customer's too), CNPJ else CPF.
  f->CbListaProd->setChecked(false);
  f->CbListaServ->setChecked(false);
  f->BtClick(1);
  const auto p = f->LastDocument().allTexts();
  EXPECT_EQ(Conta(p, "VIP"), 3u);
  EXPECT_EQ(Conta(p, "Pontos"), 3u);
  EXPECT_TRUE(EmOrdem(p, {"ANA SILVA", "11.111.111/0001-11", "JOSE SOUZA", "222.222.222-22", "JOSE SOUZA",
                          "333.333.333-33", "Total de Clientes:", "3"}));
  EXPECT_EQ(Conta(p, "Produto(s) "), 0u);
}

TEST_F(CliForm, OneLineModelsAndTheSellersCodeUnderGE) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  struct Caso {
    int modelo;
    const char* titulo;
  } casos[] = {{1, "Listagem de Aniversariantes"}, {3, "Listagem de Compradores"},       {5, "Listagem de Cadastrados"},
               {6, "Listagem de Clientes"},        {8, "Listagem de Emails de Cliente"}, {2, "Ficha de Clientes"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.titulo);
    f->Rd_Tipo->SetItemIndex(c.modelo);
    vcl::testing::ScriptedDialogs dlg;
    f->BtClick(1);
    ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    const auto t = f->LastDocument().allTexts();
    EXPECT_TRUE(EmOrdem(t, {"Mercado Boa Vista Ltda", c.titulo, "ANA SILVA", "JOSE SOUZA", "JOSE SOUZA"}));
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
  }
  zz::Pool().CodigoModulo = "GE";
  f->Rd_Tipo->SetItemIndex(6);
  f->BtClick(1);
  EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), {"A-1", "ANA SILVA", "A-2", "JOSE SOUZA"}));
}

TEST_F(CliForm, EveryModelInEveryOrder) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  // Names by order: alphabetical (ties by code), codes, towns, CEP (all empty: codes).
  const std::vector<std::string> porOrdem[] = {
      {"ANA SILVA", "A-2", "A-3"}, {"A-1", "A-2", "A-3"}, {"A-2", "A-3", "A-1"}, {"A-1", "A-2", "A-3"}};
  zz::Pool().CodigoModulo = "GE";  // the internal codes tell the two of one name apart
  for (int modelo = 0; modelo < 9; ++modelo)
    for (int ordem = 0; ordem < 4; ++ordem) {
      SCOPED_TRACE(std::to_string(modelo) + "/" + std::to_string(ordem));
      f->Rd_Tipo->SetItemIndex(modelo);
      f->Rg_Ordem->SetItemIndex(ordem);
      f->BtClick(1);
      const auto t = f->LastDocument().allTexts();
      if (modelo == 7) {
        // Seller 1 first: customer 2, then seller 2's.
        EXPECT_TRUE(EmOrdem(t, {"VERA LUCIA", "A-2", "ZECA PAGODINHO"}));
      } else {
        EXPECT_TRUE(EmOrdem(t, porOrdem[ordem])) << ::testing::PrintToString(t);
      }
      f->FormKeyDown(Qt::Key_Escape);
      Processa();
    }
}

TEST_F(CliForm, TheRunsWaysOut) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  {
    // Nothing chosen to select from: nothing runs, nothing is said.
    f->CbListaProd->setChecked(true);
    f->CbSelecProd->setChecked(true);
    vcl::testing::ScriptedDialogs dlg;
    f->BtClick(1);
    EXPECT_TRUE(dlg.calls().empty());
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_FALSE(f->Query.Active());
    f->CbListaProd->setChecked(false);
  }
  {
    // An empty result: the message, the options page.
    f->Ed_estado->setText("AM");
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não foram encontrados dados para o relatório !", vcl::ModalResult::OK);
    f->BtClick(1);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    f->Ed_estado->clear();
  }
  {
    // A typed date that is no date: its own error, nothing opened.
    f->Rd_Tipo->SetItemIndex(1);
    f->Ed_Dia1->setText("31"), f->Ed_Mes1->setText("2"), f->Ed_Ano1->setText("2023");
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("'31/2/2023' não é uma data válida", vcl::ModalResult::OK);
    f->BtClick(1);
    EXPECT_FALSE(f->Query.Active());
    f->Ed_Dia1->clear(), f->Ed_Mes1->clear(), f->Ed_Ano1->clear();
    f->Rd_Tipo->SetItemIndex(0);
  }
  {
    // A credit limit that is no number: the failed open, logged with its placeholder.
    f->Ed_LimiteCredito->setText("0) OR (1=1");
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);
    f->BtClick(1);
    EXPECT_EQ(host::counters().lastError, "Não foi possível abrir consulta de dados!");
    EXPECT_NE(host::counters().lastErrorWhat.find("LCM_CLI"), std::string::npos);
    std::ifstream log(host::ErrorLogPath());
    std::stringstream ss;
    ss << log.rdbuf();
    EXPECT_NE(ss.str().find("QueryCli"), std::string::npos);
    EXPECT_NE(ss.str().find("AND (LCM_CLI <= :LimiteCredito)"), std::string::npos);
    EXPECT_EQ(ss.str().find("OR (1=1"), std::string::npos);
    f->Ed_LimiteCredito->clear();
  }
  {
    // A missing table: ProcTrataErro, then the log.
    QFile::remove(QString::fromStdString(inst.tabelas + "/001/TbCli2.db"));
    const int antes = host::counters().gravaErroSQL;
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);
    f->BtClick(1);
    EXPECT_EQ(host::counters().gravaErroSQL, antes + 1);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  }
}

// The preview through the form: its first page before the rest is laid out,
// each page as the whole layout places it, and a printout of the form while
// the preview still lays out leaves the preview whole.
TEST_F(CliForm, ThePreviewShowsItsFirstPageAtOnceAndAPrintoutLeavesItWhole) {
  std::vector<L> mais;
  for (int c = 4; c < 64; ++c)
    mais.push_back({{"cod_cli", std::to_string(c)}, {"nom_cli", "CLIENTE " + std::to_string(c)}, {"ven_cli", "1"}});
  inst.InsereVarias("TbCli", mais, "001");
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->BtClick(1);
  auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->state().pageCount(), 1);
  EXPECT_FALSE(pv->allLaidOut());
  std::vector<reports::Page> vistas;
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(pv->shownPage(), nullptr);
    vistas.push_back(*pv->shownPage());
    pv->BtNextClick();
  }
  ASSERT_FALSE(pv->allLaidOut());
  const std::string pdf = inst.base + "clientes.pdf";
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  f->BtClick(2);
  ASSERT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), pv);
  EXPECT_TRUE(pv->allLaidOut());
  const reports::Document mostrado = pv->document();
  const reports::Document inteiro = reports::LayoutReport(f->RelatorioDoModelo(0));
  ASSERT_GT(inteiro.pages.size(), 4u);
  EXPECT_EQ(mostrado, inteiro);
  for (size_t k = 0; k < vistas.size(); ++k) EXPECT_TRUE(vistas[k] == inteiro.pages[k]) << k;
  EXPECT_EQ(reports::testing::ReadPdfText(pdf).pages.size(), inteiro.pages.size());
}

// More customers than an answer read as needed reads at its Open, with names that test the
// Portuguese order (accents, letter case, expanding letters, equal and empty names): the
// preview's pages, its last page, the pages laid out again and the printout all list them
// in that order.
TEST_F(CliForm, ALongListingByNameKeepsThePortugueseOrderOnEveryPageAndEveryWayOut) {
  const std::vector<std::string> bases = {
      "Água Viva", "agua viva", "ÁGUA",   "Abacate", "abacate", "Ábaco",    "Zé",        "ze",     "Éder", "Edson",
      "Maria",     "MARIA",     "Straße", "strasse", "Ærø",     "2º andar", "Conceição", "Concha", "a b",  ""};
  std::vector<std::pair<int, std::string>> clientes = {{1, "ANA SILVA"}, {2, "JOSE SOUZA"}, {3, "JOSE SOUZA"}};
  std::vector<L> mais;
  for (int k = 0; k < 300; ++k) {
    const int c = 4 + (k * 7) % 300;  // out of key order
    std::string nome = bases[size_t(k) % bases.size()];
    if (!nome.empty() && k % 4 == 0) nome += " " + std::to_string(k % 9);
    clientes.push_back({c, nome});
    L linha{{"cod_cli", std::to_string(c)}, {"ven_cli", "1"}};
    if (!nome.empty()) linha.push_back({"nom_cli", nome});
    mais.push_back(linha);
  }
  inst.InsereVarias("TbCli", mais, "001");
  std::stable_sort(clientes.begin(), clientes.end(), [](const auto& a, const auto& b) {
    if (a.second.empty() != b.second.empty()) return a.second.empty();
    if (int c = bde::ComparePortuguese(a.second, b.second)) return c < 0;
    return a.first < b.first;
  });
  std::vector<std::string> esperados;
  for (const auto& [c, nome] : clientes)
    if (!nome.empty()) esperados.push_back(nome);
  auto nomes = [&](const reports::Document& d) {
    std::vector<std::string> out;
    for (const std::string& t : d.allTexts())
      if (std::find(esperados.begin(), esperados.end(), t) != esperados.end()) out.push_back(t);
    return out;
  };

  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->BtClick(1);
  auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
  ASSERT_NE(pv, nullptr);
  ASSERT_NE(pv->shownPage(), nullptr);
  const reports::Page primeira = *pv->shownPage();
  pv->BtLastClick();
  ASSERT_TRUE(pv->allLaidOut());
  const reports::Document mostrado = pv->document();
  ASSERT_GT(mostrado.pages.size(), 4u);
  EXPECT_TRUE(primeira == mostrado.pages.front());
  EXPECT_EQ(nomes(mostrado), esperados);
  EXPECT_EQ(reports::LayoutReport(f->RelatorioDoModelo(0)), mostrado);
  const std::string pdf = inst.base + "clientes.pdf";
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  f->BtClick(2);
  EXPECT_EQ(f->LastDocument(), mostrado);
  EXPECT_EQ(reports::testing::ReadPdfText(pdf).pages.size(), mostrado.pages.size());
}

// The buffers the engine keeps for a next query (here the complements'
// table, read whole for the join) go back before the pages print.
TEST_F(CliForm, ThePagesPrintWithoutTheQuerysKeptBuffers) {
  std::vector<L> mais, complementos;
  for (int c = 4; c < 204; ++c) {
    mais.push_back({{"cod_cli", std::to_string(c)}, {"nom_cli", "CLIENTE " + std::to_string(c)}, {"ven_cli", "1"}});
    complementos.push_back({{"cod_cli", std::to_string(c)}, {"c03_cli", "OURO"}});
  }
  inst.InsereVarias("TbCli", mais, "001");
  inst.InsereVarias("TbCli2", complementos, "001");
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->Rd_Tipo->SetItemIndex(2);
  size_t guardados = SIZE_MAX;
  zz::SetPrinterChooser([&](QPrinter& p) {
    guardados = bde::KeptBufferBytes();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(inst.base + "fichas.pdf"));
    return true;
  });
  f->BtClick(2);
  EXPECT_EQ(guardados, 0u);
  // Read at once, the run's query reads the complements whole and keeps them (read as
  // needed, it looks them up by their index and keeps nothing).
  f->Query.Close();
  f->Query.RowsOnDemand = false;
  f->Query.Open();
  EXPECT_GT(bde::KeptBufferBytes(), 0u);
}

// A card whose note is longer than a page starts on a page of its own and
// breaks between the note's lines: every line printed once, in order, and
// the page check finds nothing cut.
TEST_F(CliForm, AFichaCardTallerThanAPageBreaksBetweenTheLinesOfItsNote) {
  std::string nota;
  for (int i = 1; i <= 90; ++i) nota += "Linha " + std::to_string(i) + " da nota\n";
  inst.InsereVarias("TbCli", {{{"cod_cli", "4"}, {"nom_cli", "MARIA NOTA"}, {"obs_cli", nota}}}, "001");
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  f->Rd_Tipo->SetItemIndex(2);
  f->BtClick(1);
  const reports::Document doc = f->LastDocument();
  ASSERT_GT(doc.pages.size(), 2u);
  const auto faltas = reports::testing::CheckPages(doc);
  EXPECT_TRUE(faltas.empty()) << (faltas.empty() ? "" : faltas.front());
  // The page of each line of the note, and of the card before it.
  auto pagina = [&](const std::string& t) {
    for (size_t p = 0; p < doc.pages.size(); ++p)
      if (Conta(doc.texts(p), t)) return int(p);
    return -1;
  };
  const std::vector<std::string> todos = doc.allTexts();
  int anterior = pagina("MARIA NOTA");
  ASSERT_GE(anterior, 0);
  EXPECT_EQ(Conta(doc.texts(size_t(anterior)), "JOSE SOUZA"), 0u);  // a page of its own
  EXPECT_LT(pagina("JOSE SOUZA"), anterior);
  for (int i = 1; i <= 90; ++i) {
    const std::string linha = "Linha " + std::to_string(i) + " da nota";
    EXPECT_EQ(Conta(todos, linha), 1u) << linha;
    const int p = pagina(linha);
    EXPECT_GE(p, anterior) << linha;
    anterior = std::max(anterior, p);
  }
  EXPECT_GT(anterior, pagina("Linha 1 da nota"));
}

// At 1024 x 768 under a window manager (its frame around the window, a
// panel along the bottom), and on a lower screen still: the form takes the
// place it is given within the screen, its row of buttons whole; it opens
// within its screen, and its preview fills that screen and no more.
TEST_F(CliForm, FitsAScreenOf1024By768WithItsButtonsWholeAndItsPreviewInside) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  Processa();
  for (const QRect tela : {QRect(0, 0, 1024, 768 - 28), QRect(0, 0, 1024, 560)}) {
    SCOPED_TRACE(tela.height());
    const QRect lugar = zz::LugarNaTela(f->sizeHint(), f->minimumSizeHint(), tela.center(), tela);
    EXPECT_TRUE(
        tela.contains(lugar.adjusted(-zz::kMolduraLado, -zz::kMolduraTopo, zz::kMolduraLado, zz::kMolduraLado)));
    f->resize(lugar.size());
    Processa();
    EXPECT_EQ(f->size(), lugar.size());
    for (QPushButton* b : {f->Bt1, f->Bt2, f->Bt3}) {
      const QRect r(b->mapTo(f, QPoint(0, 0)), b->size());
      EXPECT_TRUE(f->rect().contains(r)) << b->objectName().toStdString() << " ends at " << r.bottom() << " of "
                                         << f->height();
      EXPECT_TRUE(b->isVisibleTo(f));
    }
  }
  const QRect disponivel = f->screen()->availableGeometry();
  EXPECT_TRUE(disponivel.contains(f->geometry())) << f->geometry().width() << "x" << f->geometry().height();
  f->BtClick(1);
  Processa();
  auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
  ASSERT_NE(pv, nullptr);
  EXPECT_TRUE(disponivel.contains(f->geometry()));
  EXPECT_TRUE(disponivel.contains(QRect(pv->mapToGlobal(QPoint(0, 0)), pv->size())));
  EXPECT_LE(f->minimumSizeHint().width(), 1024 - 2 * zz::kMolduraLado);
}

TEST_F(CliForm, PrinterGivesThePdf) {
  zz::TForCfCli* f = Abre();
  ASSERT_TRUE(f);
  const std::string pdf = inst.base + "clientes.pdf";
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  f->Rd_Tipo->SetItemIndex(6);
  f->BtClick(2);
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  auto text = reports::testing::ReadPdfText(pdf);
  ASSERT_FALSE(text.pages.empty());
  std::string todo;
  for (const auto& p : text.pages) todo += p;
  for (const char* s : {"Mercado Boa Vista Ltda", "Listagem de Clientes", "ANA SILVA", "JOSE SOUZA"})
    EXPECT_NE(todo.find(s), std::string::npos) << s;
}

}  // namespace
