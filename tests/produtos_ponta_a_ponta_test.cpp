// Product registration on a fresh demo installation: the login, F12 on the
// sale screen, browsing, an include, and the sale screen's product table as
// it was before.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#include "pdv/core/Uniapr.h"
#include "pdv/core/Unidireito.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/products/UniIte.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/grid/DBGrid3D.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using vcl::testing::ScriptedDialogs;

TEST(ProdutosPontaAPonta, BrowseAndIncludeOnTheDemo) {
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  ASSERT_TRUE(venda_test::InstalaDemo(inst, {}, "").falhas.empty());

  QPointer<venda::TForPri> tela;
  core::TGuardaGanchos ganchos;
  venda::LigaAoLogin();
  const auto mostra = core::Ganchos.MostraTelaVenda;
  std::function<void()> opera;
  core::Ganchos.MostraTelaVenda = [&] {
    mostra();
    QTimer::singleShot(0, [&] { opera(); });
  };
  int linhas = 0, colunas = 0, vezes = 0;
  std::string titulo1, preco1Antes, preco1Depois, grupo, sub, negrito;
  std::vector<std::string> menu, ordens;
  bool servico = false, novoVende = false;
  std::string novo;
  std::string indiceAntes, filtroAntes, indiceDepois, filtroDepois;
  bool filtradoAntes = false, filtradoDepois = false, mteAberta = false;
  const auto modal = core::Ganchos.ExecutaModal;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    auto* f = dynamic_cast<produtos::TForIte*>(&d);
    if (!f) return modal(d);
    ++vezes;
    f->show();
    QApplication::processEvents();
    if (vezes > 1) {
      f->BtIte7Click();
      return;
    }
    bde::TTable* ite = f->Tabelas().TbIte;
    linhas = ite->RecordCount();
    colunas = f->DBGrid1->model()->columnCount();
    titulo1 = f->Lb_TPreco[0]->text().toStdString();
    preco1Antes = f->L_Preco[0]->text().toStdString();
    QTest::keyClick(static_cast<QWidget*>(f->DBGrid1), Qt::Key_Down);
    preco1Depois = f->L_Preco[0]->text().toStdString();
    f->DBGrid1TitleClick(1);
    negrito = f->DBGrid1->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold() ? "sim" : "não";
    for (QAction* a : f->Idx_Menu->actions())
      if (!a->isSeparator()) menu.push_back(a->text().toStdString());
    // Each item of the sort menu orders the grid by its index.
    for (QAction* a : f->Idx_Menu->actions())
      if (!a->isSeparator() && a->isEnabled()) {
        a->trigger();
        ordens.push_back(ite->IndexFieldNames());
      }
    f->FormActivate();  // activating again adds no second set
    vcl::testing::saveScreenshotAs(f, "produtos_tabela");
    // Include: group and subgroup by Enter, as typed at the desk.
    QTest::keyClick(static_cast<QWidget*>(f->DBGrid1), Qt::Key_Insert);
    QTest::keyClicks(f->Ed_Grupo, "1");
    QTest::keyClick(f->Ed_Grupo, Qt::Key_Return);
    QTest::keyClicks(f->Ed_Sub, "2");
    QTest::keyClick(f->Ed_Sub, Qt::Key_Return);
    grupo = f->Lb_Grupo->text().toStdString();
    sub = f->Lb_Sub->text().toStdString();
    QTest::keyClicks(f->Ed_Codigo, "98765");
    QTest::keyClick(f->Ed_Codigo, Qt::Key_Return);
    QTest::keyClick(f->Ed_Barra, Qt::Key_Return);
    QTest::keyClicks(f->Ed_Nome, "MACARRAO DE TESTE");
    QTest::keyClicks(f->Ed_Barra, "");
    f->Ed_Barra->setText("7899999999994");
    f->Ed_Preco[0]->setText("1234,56");
    vcl::testing::saveScreenshotAs(f, "produtos_ficha_inclusao");
    // A kit of one component, typed on the Composição page.
    f->Cb_Kit->setChecked(true);
    f->Cb_Kit->setFocus();
    QTest::keyClick(f->Cb_Kit, Qt::Key_Return);
    f->PoeCelula(f->GradeComp, 0, 0, "1");
    f->TrataEnterComposicao(0);
    f->PoeCelula(f->GradeComp, 0, 2, "2");
    vcl::testing::saveScreenshotAs(f, "produtos_composicao");
    {
      ScriptedDialogs dlg;
      QTest::keyClick(f->Ed_Nome, Qt::Key_PageDown);
    }
    ite->Refresh();
    f->BtIte7Click();
    f->BtIte7Click();
  };
  opera = [&] {
    bde::TTable* ite = venda::Tabelas().TbIte;
    indiceAntes = ite->IndexFieldNames() + "|" + ite->IndexName();
    filtroAntes = ite->Filter();
    filtradoAntes = ite->Filtered();
    QTest::keyClick(tela, Qt::Key_F12);
    QCoreApplication::processEvents();
    indiceDepois = ite->IndexFieldNames() + "|" + ite->IndexName();
    filtroDepois = ite->Filter();
    filtradoDepois = ite->Filtered();
    mteAberta = core::TabPadroes->TbMte.Active();
    bde::TTable t;
    t.DatabaseName = ite->DatabaseName;
    t.TableName = ite->TableName;
    t.Open();
    if (t.Locate("cdr_ite", bde::Variant(std::string("98765")))) novo = t.FieldByName("cdi_ite")->AsString();
    // The sale screen finds a service by its reduced code and the new kit by
    // its bar code: index, filter and filtering were given back.
    bool estoque = false;
    servico = venda::LocalizaProduto("255", false, estoque);
    novoVende = venda::LocalizaProduto("7899999999994", false, estoque);
    QTest::keyClick(tela, Qt::Key_F12);  // opens again
    QCoreApplication::processEvents();
    core::SolicitaFim();
  };
  {
    ScriptedDialogs dlg;
    EXPECT_EQ(venda_test::ExecutaPrograma(tela, "ADMIN", "1234"), 0);
  }

  EXPECT_EQ(linhas, 258);
  EXPECT_EQ(colunas, 7);
  EXPECT_EQ(titulo1, "VAREJO");
  EXPECT_NE(preco1Antes, preco1Depois);
  EXPECT_EQ(negrito, "sim");
  EXPECT_EQ(menu, (std::vector<std::string>{"Ordenar por", "Código interno", "Código reduzido", "Código de barra",
                                            "Descrição"}));
  EXPECT_EQ(ordens, (std::vector<std::string>{"", "CDR_ITE", "CDB_ITE", "NOM_ITE"}));
  EXPECT_TRUE(servico);
  EXPECT_TRUE(novoVende);
  EXPECT_EQ(grupo, "MERCEARIA");
  EXPECT_EQ(sub, "MASSAS");
  EXPECT_EQ(novo, "001.000200017");
  EXPECT_EQ(indiceDepois, indiceAntes);
  EXPECT_EQ(filtroDepois, filtroAntes);
  EXPECT_EQ(filtradoDepois, filtradoAntes);
  EXPECT_TRUE(mteAberta);
  EXPECT_EQ(vezes, 2);
}

}  // namespace

namespace {

using vcl::ModalResult;

using venda_test::Digita;
using venda_test::Enter;

// What `pxdump --csv` prints for a table file.
std::string Despejo(const std::string& arquivo) {
  std::string saida;
  FILE* p = popen((std::string(PXDUMP_PATH) + " --csv '" + arquivo + "'").c_str(), "r");
  if (!p) return "";
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) saida.append(buf, n);
  pclose(p);
  return saida;
}

// Swallows the activation events of the window it filters.
class SemAtivacao : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    return e->type() == QEvent::WindowActivate || e->type() == QEvent::ActivationChange;
  }
};

// The product form on the demo, reached as the operators reach it: the
// program's start-up, the login and F12 on the sale screen.
class ProdutosNoDemo : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // content is checked, not durability
  void SetUp() override {
    resumo = venda_test::InstalaDemo(inst, {}, "");
    central = resumo.local + "Tabelas/001";
    filial = resumo.local + "Tabelas/002";
  }
  // `operador` logs in and presses F12; `noForm` works on the product form,
  // shown as the program shows it but never activated; `depois` on the sale
  // screen once the form is closed.
  void NoFormulario(const std::string& operador, const std::string& senha,
                    const std::function<void(produtos::TForIte&)>& noForm,
                    const std::function<void(venda::TForPri&)>& depois = {}) {
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      auto* f = dynamic_cast<produtos::TForIte*>(&d);
      if (!f) return modal(d);
      // Shown as without a window manager: the form never gets an
      // activation, whatever the platform does.
      SemAtivacao semAtivacao;
      f->installEventFilter(&semAtivacao);
      f->show();
      QApplication::processEvents();
      noForm(*f);
      if (f->Modo != produtos::TModo::Consulta) f->BtIte7Click();
      f->BtIte7Click();
    };
    venda_test::SempreSim respostas;
    venda_test::RodaPrograma(operador, senha, [&](venda::TForPri& tela) {
      QTest::keyClick(&tela, Qt::Key_F12);
      QCoreApplication::processEvents();
      core::Ganchos.ExecutaModal = modal;
      if (depois) depois(tela);
    });
    core::Ganchos.ExecutaModal = modal;
  }
  // The browse grid on the product, then Enter (the alter command).
  static void Altera(produtos::TForIte& f, const std::string& cdi) {
    bde::TTable* ite = f.Tabelas().TbIte;
    ASSERT_TRUE(ite->Locate("cdi_ite", bde::Variant(cdi)));
    f.CodigoInterno = cdi;
    f.MostraProduto();
    Enter(f.DBGrid1);
  }
  std::string Assinatura(const std::string& cdi) {
    const auto l = venda_test::LinhasTabela(central, "TbIte", {"ass_opr"}, "cdi_ite", cdi);
    return l.empty() ? "" : l[0];
  }

  core_test::Instalacao inst;
  demo::Resumo resumo;
  std::string central, filial;
  core::TGuardaGanchos ganchos;
  std::function<void(QDialog&)> modal = core::Ganchos.ExecutaModal;
};

// A cashier without the right to alter products: the supervisor's dialog is
// cancelled and nothing is signed or changed.
TEST_F(ProdutosNoDemo, ACashierWithoutTheRightAltersNothing) {
  const std::string cdi = "001.000100002";
  const auto antes = venda_test::LinhasTabela(central, "TbIte", {"cdi_ite", "nom_ite", "ass_opr"});
  int supervisor = 0;
  produtos::TModo modo = produtos::TModo::Alteracao;
  bool botao = true;
  NoFormulario("CAIXA", "3333", [&](produtos::TForIte& f) {
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      auto* dir = dynamic_cast<core::TForDireito*>(&d);
      if (!dir) return modal(d);
      ++supervisor;
      dir->BtSen2->click();
    };
    Altera(f, cdi);
    modo = f.Modo;
    botao = f.BtIte2->isChecked();
  });
  EXPECT_EQ(supervisor, 1);
  EXPECT_EQ(modo, produtos::TModo::Consulta);
  EXPECT_FALSE(botao);
  EXPECT_EQ(venda_test::LinhasTabela(central, "TbIte", {"cdi_ite", "nom_ite", "ass_opr"}), antes);
}

// FILIAL (company 002) includes a product: the product row goes to the
// central company's table, its stock and prices to the branch's own.
TEST_F(ProdutosNoDemo, ABranchOperatorIncludesAProduct) {
  std::string titulo;
  NoFormulario("FILIAL", "4444", [&](produtos::TForIte& f) {
    titulo = f.Lb_TPreco[0]->text().toStdString();
    QTest::keyClick(static_cast<QWidget*>(f.DBGrid1), Qt::Key_Insert);
    Digita(f.Ed_Grupo, "1");
    Digita(f.Ed_Sub, "2");
    Digita(f.Ed_Codigo, "F002");
    Enter(f.Ed_Barra);
    QTest::keyClicks(f.Ed_Nome, "PRODUTO DA FILIAL");
    f.Ed_Preco[0]->setText("9,99");
    vcl::testing::ScriptedDialogs dlg;
    QTest::keyClick(f.Ed_Nome, Qt::Key_PageDown);
  });
  EXPECT_EQ(titulo, "VAREJO");
  const auto novo = venda_test::LinhasTabela(central, "TbIte", {"cdi_ite", "nom_ite"}, "cdr_ite", "F002");
  ASSERT_EQ(novo.size(), 1u);
  const std::string cdi = novo[0].substr(0, 13);
  EXPECT_EQ(novo[0], cdi + ";PRODUTO DA FILIAL");
  EXPECT_EQ(venda_test::LinhasTabela(filial, "TbSit", {"vl1_sit", "sfi_sit"}, "ite_sit", cdi),
            std::vector<std::string>{"9,99;0"});
  EXPECT_TRUE(venda_test::LinhasTabela(central, "TbSit", {"ite_sit"}, "ite_sit", cdi).empty());
}

// ADMIN renames the README's product and the demo's product made of inputs.
// Meanwhile a second station sees the alteration's signature. The rows of
// their composition stay byte for byte, the product is sold by its bar code
// under its new name, and the product listing's inputs are all still there.
TEST_F(ProdutosNoDemo, ARenamedProductKeepsItsCompositionAndSellsUnderItsNewName) {
  const std::string arroz = "001.000100001", integral = "001.000100011";
  const std::string cit = central + "/TbCit.db";
  const std::string antes = Despejo(cit);
  ASSERT_NE(antes.find(integral), std::string::npos);
  int menu = 0, linhas = 0, segunda = -1;
  std::string preco, assinado, linha;
  NoFormulario(
      "ADMIN", "1234",
      [&](produtos::TForIte& f) {
        // The first show did what an activation does, with no activation.
        menu = static_cast<int>(f.Idx_Menu->actions().size());
        linhas = f.DBGrid1->model()->rowCount();
        preco = f.L_Preco[0]->text().toStdString();
        Altera(f, arroz);
        ASSERT_EQ(f.Modo, produtos::TModo::Alteracao);
        assinado = Assinatura(arroz);
        // A second station asks to alter the same product: the signature
        // check the form runs, on that station's own cursor (a forked child
        // never paints, so no form of its own).
        const std::string pasta = central;
        segunda = rtl_test::RunInChild([&] {
          core::OperadorLogado.Nome = "GERENTE";
          core::OperadorLogado.Codigo = 2;
          core::OperadorLogado.Nivel = 1;
          vcl::testing::ScriptedDialogs dlg;
          dlg.expect(std::string("ERRO DE ATUALIZAÇÃO\r\nNão foi possível completar esta alteração.\r\n"
                                 "Registro já modificado pelo usuário ADMIN\r\nPara recarregar o registro escolha "
                                 "\"Sim\".\r\nPara cancelar a operação escolha \"Cancelar\"."),
                     ModalResult::Cancel);
          bde::TTable t;
          t.DatabaseName = pasta;
          t.TableName = "TbIte";
          t.Open();
          if (!t.Locate("cdi_ite", bde::Variant(arroz))) return false;
          const int resposta = core::VerificaAssinatura(t, 0);
          dlg.verify();
          return resposta == 2 && !::testing::Test::HasFailure();
        });
        f.Ed_Nome->setText("ARROZ RENOMEADO NO CADASTRO");
        QTest::keyClick(f.Ed_Nome, Qt::Key_PageDown);
        Altera(f, integral);
        ASSERT_EQ(f.Modo, produtos::TModo::Alteracao);
        f.Ed_Nome->setText("ARROZ INTEGRAL RENOMEADO");
        QTest::keyClick(f.Ed_Nome, Qt::Key_PageDown);
      },
      [&](venda::TForPri& tela) {
        Digita(tela.Ed_Vend, "1");
        Digita(tela.Ed_Cond, "1");
        Digita(tela.Ed_Cli, "4");
        venda_test::VendeItem(tela, "7890011000013", "1");
        if (tela.LinhasItens() > 0) linha = tela.LinhaItem(0);
      });
  EXPECT_GT(menu, 2);
  EXPECT_GT(linhas, 250);
  EXPECT_FALSE(preco.empty());
  EXPECT_EQ(assinado, "1");
  EXPECT_EQ(segunda, 0);
  EXPECT_EQ(venda_test::LinhasTabela(central, "TbIte", {"cdi_ite", "nom_ite", "ass_opr"}, "cdi_ite", arroz),
            std::vector<std::string>{arroz + ";ARROZ RENOMEADO NO CADASTRO;0"});
  EXPECT_EQ(venda_test::LinhasTabela(central, "TbIte", {"nom_ite"}, "cdi_ite", integral),
            std::vector<std::string>{"ARROZ INTEGRAL RENOMEADO"});
  EXPECT_EQ(Despejo(cit), antes);
  EXPECT_EQ(linha.rfind("1;ARROZ RENOMEADO NO CADASTRO;", 0), 0u) << linha;
  // The listing's inputs: its own query on the back office's tables.
  bde::TQuery q;
  q.DatabaseName = central;
  q.SQL.Add("SELECT ITE.CDI_ITE, CIT.CIP_CIT FROM TBITE ITE LEFT JOIN TBCIT CIT ON ITE.CDI_ITE = CIT.CIF_CIT");
  q.SQL.Add("WHERE ( CIT.TIP_CIT = \"S\" )");
  q.Open();
  std::vector<std::string> insumos;
  for (q.First(); !q.Eof(); q.Next())
    insumos.push_back(q.FieldByName("CIP_CIT")->AsString() + ">" + q.FieldByName("CDI_ITE")->AsString());
  std::sort(insumos.begin(), insumos.end());
  EXPECT_EQ(insumos, (std::vector<std::string>{integral + ">001.000100012", integral + ">001.000100013"}));
}

}  // namespace
