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

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/products/UniIte.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/localiza.h"
#include "pdv/sale/sale_entry.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/paradox/env.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/grid/DBGrid3D.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using vcl::testing::ScriptedDialogs;

int Executa(QPointer<venda::TForPri>& tela) {
  static std::string nome = "VOZ";
  char* argv[] = {nome.data()};
  core::PartesPrograma partes;
  partes.CriaTelaVenda = [&tela]() -> QWidget* {
    QWidget* w = venda::CriaTelaVenda();
    tela = qobject_cast<venda::TForPri*>(w);
    return w;
  };
  return core::SequenciaPrincipal(1, argv, partes);
}

TEST(ProdutosPontaAPonta, BrowseAndIncludeOnTheDemo) {
  paradox::crashtest::setSkipSync(true);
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
  const auto modal = core::ExecutaModal;
  core::ExecutaModal = [&](QDialog& d) {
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
  QTimer digitacao;
  core_test::EntraQuandoPronto(digitacao, "ADMIN", "1234");
  {
    ScriptedDialogs dlg;
    EXPECT_EQ(Executa(tela), 0);
  }
  core::ExecutaModal = modal;
  paradox::crashtest::setSkipSync(false);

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
