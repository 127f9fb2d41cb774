// The sale screen as the program shows it on a demo installation: what its
// activation prepares, and the clean-ups of the table groups.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/recording/grupos_tabelas.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/sale_entry.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/env.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "pdv/sale/recording/tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

// A fresh demo installation; `Executa` runs the program on it, logs ADMIN in
// and hands the sale screen to `opera`, then ends the program.
class Demo {
 public:
  explicit Demo(const char* modo = "venda") {
    resumo = venda_test::InstalaDemo(inst, {}, modo);
  }

  // Runs the whole program once: `SequenciaPrincipal` starts it, the login timer enters ADMIN, and
  // the sale screen's hook schedules `opera` and then asks the program to end. The tests expect
  // the returned exit code to be 0.
  int Executa(const std::function<void(venda::TForPri&)>& opera) {
    paradox::crashtest::setSkipSync(true);  // content is checked, not durability
    // A QPointer becomes null if the screen is destroyed before the deferred call runs, so the
    // failure branch reports it instead of using a dangling pointer.
    QPointer<venda::TForPri> tela;
    core::TGuardaGanchos ganchos;
    core::PartesPrograma partes;
    // Wraps the screen's creation to capture it; `qobject_cast` gives null for a widget of another
    // type, which then reaches the ADD_FAILURE branch.
    partes.CriaTelaVenda = [&tela]() -> QWidget* {
      QWidget* w = venda::CriaTelaVenda();
      tela = qobject_cast<venda::TForPri*>(w);
      return w;
    };
    core::Ganchos.MostraTelaVenda = [&] {
      venda::MostraTelaVenda();
      // A zero-delay timer runs `opera` on a later turn of the event loop, after `MostraTelaVenda`
      // has returned and the screen is shown. The references stay valid because this frame lasts
      // until `SequenciaPrincipal` returns.
      QTimer::singleShot(0, [&] {
        if (tela)
          opera(*tela);
        else
          ADD_FAILURE() << "no sale screen after the login";
        // This runs even when an ASSERT inside `opera` fails, since that only returns from the
        // lambda, so the program still ends and Executa returns.
        core::SolicitaFim();
      });
    };
    QTimer login;
    core_test::EntraQuandoPronto(login, "ADMIN", "1234");
    // Static, so the pointer placed in `argv` outlives the whole program run; `data()` gives the
    // non-const `char*` that argv needs.
    static std::string nome = "VOZ";
    char* argv[] = {nome.data()};
    const int rc = core::SequenciaPrincipal(1, argv, partes);
    paradox::crashtest::setSkipSync(false);
    return rc;
  }

  core_test::Instalacao inst;
  demo::Resumo resumo;
};

TEST(TelaDemo, ActivationGivesTheSessionItsTablesAndRepositionsTheOperator) {
  Demo demo;
  bool tabelas = false;
  std::string operador;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    bde::TTable& opr = core::TabPadroes->TbOpr;
    opr.First();
    while (!opr.Eof() && opr.FieldByName("NOM_OPR")->AsString() == "ADMIN") opr.Next();
    ASSERT_FALSE(opr.Eof());
    // Both pointers are cleared so the check below passes only if FormActivate assigns them again.
    core::WinPdv->TbVenPdv = core::WinPdv->TbMspPdv = nullptr;
    ASSERT_TRUE(tela.FormActivate());
    // The final term rejects the case where both sides are null and so compare equal.
    tabelas = core::WinPdv->TbVenPdv == core::TabEmpresa->Tabela("TbVenPdv") &&
              core::WinPdv->TbMspPdv == core::TabEmpresa->Tabela("TbMspPdv") && core::WinPdv->TbVenPdv;
    // Read after activation: finding ADMIN here shows the activation moved the cursor back to the
    // logged-in operator.
    operador = opr.FieldByName("NOM_OPR")->AsString();
  }), 0);
  EXPECT_TRUE(tabelas);
  EXPECT_EQ(operador, "ADMIN");
}

TEST(TelaDemo, OpeningATableGroupClearsTheMessageLine) {
  Demo demo;
  struct Caso {
    const char* grupo;
    std::function<void()> abre;
  } casos[] = {
      {"company tables", [] { core::TabEmpresa->AbreTabelasPDV(); }},
      {"VOZ group", [] { recording::AbreGrupoPdv(core::WinPdv->Modo); }},
      {"registries group", [] { recording::AbreGrupoRegistros(core::WinPdv->Modo); }},
  };
  std::vector<std::string> depois;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    for (const Caso& c : casos) {
      // Each case starts from the same message, so an empty text afterwards comes from that
      // group's opening alone.
      tela.Ed_PainelInferior->setText("Gravando Dados de Venda...");
      c.abre();
      depois.push_back(std::string(c.grupo) + ": " + tela.Ed_PainelInferior->text().toStdString());
    }
  }), 0);
  // Every entry ends right after ": ", meaning the message line was empty after each of the three
  // openings.
  EXPECT_EQ(depois, (std::vector<std::string>{"company tables: ", "VOZ group: ", "registries group: "}));
}

TEST(TelaDemo, TheScreenIsMaximisedAndTheProductColumnIsTheWidest) {
  Demo demo;
  bool maximizada = false;
  std::vector<int> larguras;
  double fonteLista = 0, fonteCodigo = 0;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    // One row, so the columns have content to size to; processEvents lets the layout settle before
    // the widths are read.
    new QTreeWidgetItem(tela.LMDListBox1,
                        QStringList{"1", "ARROZ BRANCO TIPO 1 SUL DOURADO 1KG", "28,29", "0,00", "1,00", "28,29"});
    QCoreApplication::processEvents();
    maximizada = tela.isMaximized();
    for (int c = 0; c < tela.LMDListBox1->columnCount(); ++c) larguras.push_back(tela.LMDListBox1->columnWidth(c));
    fonteLista = tela.LMDListBox1->font().pointSizeF();
    fonteCodigo = tela.Ed_Codigo->font().pointSizeF();
  }), 0);
  EXPECT_TRUE(maximizada);
  // Six columns, one for each string in the row added above.
  ASSERT_EQ(larguras.size(), 6u);
  // Column 1 holds the product name, so it must be wider than each of the other five.
  for (int c : {0, 2, 3, 4, 5}) EXPECT_GT(larguras[1], larguras[c]) << c;
  EXPECT_GE(fonteLista, fonteCodigo);
}

class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  // Reports the invoice as printed without doing anything, so GravaVenda goes on past printing.
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasGravacao&) override { return true; }
};

TEST(TelaDemo, ASaleRecordedJustBeforeTheProgramEndsIsNotRestored) {
  Demo demo;
  bool gravou = false;
  int salvo = -99, antes = -99;
  ImpressaoFeita impressao;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    auto digita = [](QLineEdit* e, const char* t) {
      // An empty text keeps what the edit shows.
      if (*t) e->clear();
      QTest::keyClicks(e, QString::fromUtf8(t));
      QTest::keyClick(e, Qt::Key_Return);
      QCoreApplication::processEvents();
    };
    vcl::testing::ScriptedDialogs dlg;
    digita(tela.Ed_Vend, "1");
    digita(tela.Ed_Cond, "1");
    digita(tela.Ed_Cli, "4");
    digita(tela.Ed_Codigo, "7890011000013");
    for (QLineEdit* e : {tela.Ed_Unit, tela.Ed_Desconto, tela.Ed_Quant})
      if (e->isEnabled()) digita(e, e == tela.Ed_Quant ? "1" : "");
    ASSERT_EQ(tela.LinhasItens(), 1);
    // The open sale saved as a restart finds it.
    core::GravaPdvIni(11, *core::WinPdv);
    // The flag must read 1 here, so the later check proves that recording cleared it.
    antes = ini::TIniFile(core::ArquivoVozIni()).ReadInteger("salvo", "venda", 0);
    // Installed just for GravaVenda and removed right after, since `impressao` is local to the
    // test.
    recording::DefineImpressao(&impressao);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", vcl::ModalResult::Yes);
    gravou = tela.GravaVenda();
    recording::DefineImpressao(nullptr);
    // The program ends here, before the screen is cleared.
    salvo = ini::TIniFile(core::ArquivoVozIni()).ReadInteger("salvo", "venda", 0);
  }), 0);
  EXPECT_EQ(antes, 1);
  EXPECT_TRUE(gravou);
  // After a recorded sale the flag must not be 1.
  EXPECT_NE(salvo, 1) << "the next start would restore and record the sale again";
}

}  // namespace
