// The program's road on a fresh demo installation: the main sequence, the
// login of the demo operator, the sale screen, the header by code and two
// items by bar code, as an operator at the cash desk drives it.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using venda_test::Digita;
using venda_test::Enter;

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Columns of the terminal's temporary sale table this test reads.
const char* const kColunasTmp[] = {"STA_TMP", "ITE_TMP", "VUN_TMP", "QTD_TMP", "VDE_TMP", "VTO_TMP"};

std::vector<std::vector<std::string>> LinhasTmp(bde::TTable& t) {
  std::vector<std::vector<std::string>> r;
  t.Refresh();
  for (t.First(); !t.Eof(); t.Next()) {
    std::vector<std::string> l;
    for (const char* c : kColunasTmp) l.push_back(t.FieldByName(c)->AsString());
    r.push_back(l);
  }
  return r;
}

TEST(PontaAPonta, DemoOperatorRingsUpTwoItemsByBarCode) {
  // The page cache outlives this process; what is checked is content.
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  const demo::Resumo resumo = venda_test::InstalaDemo(inst, {}, "");
  ASSERT_TRUE(resumo.falhas.empty());

  std::vector<std::string> linhas;
  std::vector<std::vector<std::string>> linhasTmp;
  std::string total, operador, cabecalho;
  std::vector<std::string> unitarios;
  int aberta = -1;
  int ajudas = 0;
  QPointer<venda::TForPri> tela;
  // The program's own wiring; the operator starts typing once the login form
  // has closed, as at the desk.
  core::TGuardaGanchos ganchos;
  venda::LigaAoLogin();
  const auto mostra = core::Ganchos.MostraTelaVenda;
  std::function<void()> opera;
  core::Ganchos.MostraTelaVenda = [&] {
    mostra();
    QTimer::singleShot(0, [&] { opera(); });
  };
  opera = [&] {
    if (!tela) {
      ADD_FAILURE() << "no sale screen after the login";
      core::SolicitaFim();
      return;
    }
    operador = core::OperadorLogado.Nome;
    // The operator types into the edits and presses Enter; the screen's key
    // filter does the rest.
    // Between two keys the message loop runs, as it does at the desk.
    // Header by code: seller 1, condition 1 (A VISTA, price column 1), the
    // company customer 4 (has a CNPJ: no consumer-document question).
    // A function key in a header edit reaches the screen's dispatcher (F1:
    // the help, closed by its button).
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      if (auto* ok = d.findChild<QPushButton*>("LMDBTF1")) {
        ++ajudas;
        ok->click();
      }
    };
    QTest::keyClick(tela->Ed_Vend, Qt::Key_F1);
    core::Ganchos.ExecutaModal = [](QDialog& d) { d.exec(); };
    QCoreApplication::processEvents();
    Digita(tela->Ed_Vend, "1");
    Digita(tela->Ed_Cond, "1");
    Digita(tela->Ed_Cli, "4");
    aberta = core::WinPdv->Venda.Aberta;
    cabecalho = tela->Ed_Vend->text().toStdString() + "|" + tela->Ed_Cond->text().toStdString();
    // Two bar codes of the demo products 001.000100001 and 001.000100002.
    // The value edits are open and the quantity starts at zero: Enter keeps
    // a shown value, a quantity is always typed (the second item also gets a
    // discount).
    struct Item {
      const char *cdb, *desconto, *quantidade;
    };
    for (const Item& it : {Item{"7890011000013", nullptr, "1"}, Item{"7890559000025", "1,00", "2"}}) {
      Digita(tela->Ed_Codigo, it.cdb);
      EXPECT_EQ(core::WinPdv->CodigoDialogo, core::dlgValoresItem) << it.cdb;
      unitarios.push_back(tela->Ed_Unit->text().toStdString());
      for (auto [e, t] : {std::pair{tela->Ed_Unit, (const char*)nullptr}, std::pair{tela->Ed_Desconto, it.desconto},
                          std::pair{tela->Ed_Quant, it.quantidade}}) {
        if (!e->isEnabled()) continue;
        if (t)
          Digita(e, t);
        else
          Enter(e);
      }
      EXPECT_EQ(core::WinPdv->CodigoDialogo, core::dlgNenhum) << it.cdb;
    }
    for (int i = 0; i < tela->LinhasItens(); ++i) linhas.push_back(tela->LinhaItem(i));
    // Enter on an empty code shows the total.
    Digita(tela->Ed_Codigo, "");
    total = tela->Ed_Total->text().toStdString();
    vcl::testing::saveScreenshotAs(tela, "ponta_a_ponta_venda");
    if (venda::Tabelas().TbTmpPdv) linhasTmp = LinhasTmp(*venda::Tabelas().TbTmpPdv);
    core::SolicitaFim();
  };
  {
    ScriptedDialogs dlg;
    EXPECT_EQ(venda_test::ExecutaPrograma(tela, "ADMIN", "1234"), 0);
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{});
  }
  EXPECT_EQ(ajudas, 1);

  EXPECT_EQ(operador, "ADMIN");
  EXPECT_EQ(aberta, 1);
  EXPECT_EQ(cabecalho, "RODRIGO FERREIRA GOMES|A VISTA");
  EXPECT_EQ(unitarios, (std::vector<std::string>{"28,29", "25,55"}));
  EXPECT_EQ(linhas, (std::vector<std::string>{
                        "1;ARROZ BRANCO TIPO 1 SUL DOURADO 1KG;28,29;0,00;1,00;28,29",
                        "2;ARROZ BRANCO TIPO 1 TERRA GAÚCHA 1KG;25,55;1,00;2,00;50,10",
                    }));
  EXPECT_EQ(total, "78,39");
  EXPECT_EQ(linhasTmp, (std::vector<std::vector<std::string>>{
                           {"5", "001.000100001", "28,29", "1", "0", "28,29"},
                           {"5", "001.000100002", "25,55", "2", "1", "50,1"},
                       }));
}

}  // namespace
