// Supplies, withdrawals and payments: a cash-book row only for a movement
// whose drawer opened, and none for any refusal before or at the drawer.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <filesystem>
#include <optional>

#include "pdv/core/ganchos.h"
#include "pdv/core/nfe.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF5.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class Documentos : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    CriaOperadores();
    Prepara("modo=venda\r\n");
    SessaoDaEmpresa();
    w().NumeroCaixa = 12;
    Config("");
    fs::create_symlink(std::string(VOZ_BIN_DIR) + "/libnfe.so", inst->prog() + "libnfe.so");
  }
  void TearDown() override {
    core::LiberaNFE();
    core::Termica = false;
    Venda::TearDown();
  }
  void Config(const std::string& simulacao) {
    inst->escreveProg("Reports/ConfigNFe001.ini", "[NFCE]\r\nPastaSaida=NFCe\r\n[SIMULACAO]\r\n" + simulacao);
  }
  // "type|d/c|form|value|history|period|client|condition|order|document" of each row.
  std::vector<std::string> Lcp() {
    std::vector<std::string> r;
    TbLcp.Refresh();
    for (TbLcp.First(); !TbLcp.Eof(); TbLcp.Next()) {
      std::string s;
      for (const char* c : {"TIP_LCP", "D_C_LCP", "FPG_LCP", "VLR_LCP", "HIS_LCP", "NOP_LCP", "CLI_LCP", "CPG_LCP",
                            "PED_LCP", "NNF_LCP"})
        s += TbLcp.FieldByName(c)->AsString() + "|";
      r.push_back(s);
    }
    return r;
  }
  int Gavetas() {
    const std::string log = rtl::FileExists(inst->prog() + "Temp/nfe.log") ? inst->leProg("Temp/nfe.log") : "";
    int n = 0;
    for (size_t i = 0; (i = log.find("fAbreGaveta", i)) != std::string::npos; ++i) ++n;
    return n;
  }
  // One try: the kind (null: none), the amount and history typed, OK.
  void Movimento(venda::TForF5& f, QRadioButton* tipo, const char* valor, const char* historico = "") {
    if (tipo) tipo->click();
    f.Ed_Senha->setText("123");
    f.ED_Valor->setText(valor);
    f.Ed_Historico->setText(historico);
    f.btOk->click();
  }
};

TEST_F(Documentos, EachKindGivesItsRowAndOneDrawer) {
  struct Caso {
    QRadioButton* venda::TForF5::*tipo;
    const char* historico;
    std::string linha;
  };
  const Caso casos[] = {
      {&venda::TForF5::rbSangria, "TROCO", "5|D|1|1234,56|TROCO|12|0|0|0|0|"},
      {&venda::TForF5::rbSuprimento, "", "6|C|1|1234,56||12|0|0|0|0|"},
      {&venda::TForF5::rbPagamentos, "LUZ", "8|D|1|1234,56|LUZ|12|0|0|0|0|"},
  };
  std::vector<std::string> esperadas;
  for (const Caso& c : casos) {
    venda::TForF5 f(w());
    f.show();
    QApplication::setActiveWindow(&f);
    EXPECT_EQ(QApplication::focusWidget(), f.rbSuprimento);
    EXPECT_EQ(f.Ed_Operador->text().toStdString(), "CAIXA");
    ScriptedDialogs dlg;
    Movimento(f, f.*c.tipo, "1.234,56", c.historico);
    EXPECT_FALSE(f.isVisible());
    esperadas.push_back(c.linha);
    EXPECT_EQ(Lcp(), esperadas);
    EXPECT_EQ(Gavetas(), static_cast<int>(esperadas.size()));
  }
  const std::string ev = inst->leProg("Temp/VOZ-eventos.log");
  EXPECT_NE(ev.find("Sangria - autorizado por CAIXA - operador CAIXA"), std::string::npos) << ev;
}

// An arrow key chooses the next kind offered, round the ends, as in a radio
// group.
TEST(TiposDeDocumento, TheArrowsGoRoundTheKindsOffered) {
  const std::array<bool, 3> todos{true, true, true}, semPagamentos{true, true, false};
  struct Caso {
    int de, passo;
    std::array<bool, 3> oferecido;
    int para;
  } casos[] = {
      {0, 1, todos, 1},  {1, 1, todos, 2},         {2, 1, todos, 0},          {0, -1, todos, 2},
      {2, -1, todos, 1}, {1, 1, semPagamentos, 0}, {0, -1, semPagamentos, 1}, {0, 1, {true, false, false}, 0},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(venda::TipoPelaSeta(c.de, c.passo, c.oferecido), c.para) << c.de << " by " << c.passo;
}

// F5 from the sale screen: the arrows check the kind they move to, Enter
// takes it, and after OK the message line says what was recorded.
TEST_F(Documentos, TheArrowsChooseTheKindAndTheMessageLineSaysWhatWasRecorded) {
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    auto& f = dynamic_cast<venda::TForF5&>(d);
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_EQ(QApplication::focusWidget(), f.rbSuprimento);
    struct Passo {
      Qt::Key tecla;
      QRadioButton* venda::TForF5::*tipo;
    } passos[] = {
        {Qt::Key_Right, &venda::TForF5::rbSangria},    {Qt::Key_Down, &venda::TForF5::rbPagamentos},
        {Qt::Key_Right, &venda::TForF5::rbSuprimento}, {Qt::Key_Left, &venda::TForF5::rbPagamentos},
        {Qt::Key_Up, &venda::TForF5::rbSangria},
    };
    for (const Passo& p : passos) {
      QTest::keyClick(QApplication::focusWidget(), p.tecla);
      EXPECT_TRUE((f.*p.tipo)->isChecked()) << (f.*p.tipo)->text().toStdString();
      EXPECT_EQ(QApplication::focusWidget(), f.*p.tipo);
    }
    QTest::keyClick(f.rbSangria, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Ed_Data);
    f.Ed_Senha->setText("123");
    f.ED_Valor->setText("50");
    f.btOk->click();
    EXPECT_FALSE(f.isVisible());
  };
  ScriptedDialogs dlg;
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F5, false), 0);
  EXPECT_EQ(Lcp(), (std::vector<std::string>{"5|D|1|50||12|0|0|0|0|"}));
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "Documento gravado - Sangria - Valor : 50,00");
  // Enter on the kind focused takes it: no "Selecione o tipo do documento".
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    auto& f = dynamic_cast<venda::TForF5&>(d);
    f.show();
    QApplication::setActiveWindow(&f);
    QTest::keyClick(f.rbSuprimento, Qt::Key_Return);
    EXPECT_TRUE(f.rbSuprimento->isChecked());
    f.Ed_Senha->setText("123");
    f.ED_Valor->setText("20");
    f.btOk->click();
  };
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F5, false), 0);
  EXPECT_EQ(Lcp().size(), 2u);
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "Documento gravado - Suprimento - Valor : 20,00");
}

TEST_F(Documentos, RefusalsLeaveNoRowAndNoDrawer) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string mensagem;
    bool comTipo = true;
  };
  const Caso casos[] = {
      {"no kind", [] {}, "Selecione o tipo do documento", false},
      {"settings missing", [&] { fs::remove(inst->prog() + "Reports/ConfigNFe001.ini"); },
       "Arquivo de Configuraçoes da NFe nao encontrado"},
      {"company 7 looks for its own settings", [] { core::EmpresaAtual = 7; },
       "Arquivo de Configuraçoes da NFe nao encontrado"},
      {"backup", [&] { inst->dir.write("dados/Tabelas/Trava.bkp", ""); },
       "Backup está sendo processado. Acesso não disponível!"},
      {"library missing", [&] { fs::remove(inst->prog() + "libnfe.so"); }, "Relatório não disponível!"},
      {"function missing",
       [&] {
         fs::remove(inst->prog() + "libnfe.so");
         fs::copy_file(std::string(VOZ_BIN_DIR) + "/libvozrtl.so", inst->prog() + "libnfe.so");
       },
       "Erro na carga da função fAbreGaveta"},
      {"drawer fails", [&] { Config("Falha_fAbreGaveta=1\r\n"); }, "Não foi possivel abrir a gaveta"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    venda::TForF5 f(w());
    f.show();
    ScriptedDialogs dlg;
    dlg.expect(c.mensagem, ModalResult::OK);
    Movimento(f, c.comTipo ? f.rbSangria : nullptr, "50,00");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Lcp().empty());
    EXPECT_EQ(Gavetas(), c.nome == std::string("drawer fails") ? 1 : 0);
    // Back as it was.
    core::LiberaNFE();
    core::EmpresaAtual = 1;
    fs::remove(inst->dados() + "Tabelas/Trava.bkp");
    fs::remove(inst->prog() + "libnfe.so");
    fs::remove(inst->prog() + "Temp/nfe.log");
    fs::create_symlink(std::string(VOZ_BIN_DIR) + "/libnfe.so", inst->prog() + "libnfe.so");
    Config("");
  }
}

TEST_F(Documentos, AmountsOnEnterAndOnOkAndNoPaymentsWithTheDirectPrinter) {
  venda::TForF5 f(w());
  f.show();
  QApplication::setActiveWindow(&f);
  EXPECT_TRUE(f.rbPagamentos->isVisible());
  for (const char* valor : {"0", "ABC", "1,000.50"}) {  // dots that separate no thousands: no amount
    ScriptedDialogs dlg;
    dlg.expect("Valor não deve estar zerado", ModalResult::OK);
    f.ED_Valor->setText(valor);
    f.ED_Valor->setFocus();
    QTest::keyClick(f.ED_Valor, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.ED_Valor);
    dlg.expect("Valor inválido", ModalResult::OK);
    Movimento(f, f.rbSangria, valor);
    EXPECT_TRUE(Lcp().empty());
  }
  f.ED_Valor->setText("1234,5");
  QTest::keyClick(f.ED_Valor, Qt::Key_Return);
  EXPECT_EQ(f.ED_Valor->text().toStdString(), "1.234,50");
  EXPECT_EQ(QApplication::focusWidget(), f.Ed_Historico);
  core::Termica = true;
  venda::TForF5 direto(w());
  direto.show();
  EXPECT_FALSE(direto.rbPagamentos->isVisible());
}

// An amount typed with more than two decimals: the cash book takes it in
// cents, the amount that Enter shows, whether OK comes after Enter or not;
// one that rounds to nothing is refused.
TEST_F(Documentos, AnAmountIsRecordedInCentsAsShown) {
  struct Caso {
    const char* digitado;
    const char* mostrado;  // after Enter; empty: refused
    const char* gravado;   // VLR_LCP; empty: refused
  };
  const Caso casos[] = {
      {"10,005", "10,01", "10,01"},          {"10,004", "10,00", "10"}, {"10,00499", "10,00", "10"},
      {"1.234,5678", "1.234,57", "1234,57"}, {"0,004", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    const bool aceito = *c.gravado != '\0';
    const std::vector<std::string> antes = Lcp();
    for (const bool comEnter : {true, false}) {
      SCOPED_TRACE(comEnter ? "Enter, then OK" : "OK at once");
      venda::TForF5 f(w());
      f.show();
      QApplication::setActiveWindow(&f);
      ScriptedDialogs dlg;
      if (comEnter) {
        if (!aceito) dlg.expect("Valor não deve estar zerado", ModalResult::OK);
        f.ED_Valor->setText(c.digitado);
        f.ED_Valor->setFocus();
        QTest::keyClick(f.ED_Valor, Qt::Key_Return);
        if (aceito) {
          EXPECT_EQ(f.ED_Valor->text().toStdString(), c.mostrado);
        }
      }
      if (!aceito) dlg.expect("Valor inválido", ModalResult::OK);
      Movimento(f, f.rbSangria, comEnter && aceito ? c.mostrado : c.digitado);
      const std::vector<std::string> depois = Lcp();
      if (!aceito) {
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(depois, antes);
        continue;
      }
      EXPECT_FALSE(f.isVisible());
      ASSERT_FALSE(depois.empty());
      EXPECT_EQ(depois.back(), std::string("5|D|1|") + c.gravado + "||12|0|0|0|0|");
    }
  }
}

// A drawer that fails takes its row back whatever history was typed: one
// longer than the column or with spaces at its ends; the next movement is
// then recorded once, with its drawer.
TEST_F(Documentos, AFailedDrawerTakesBackItsRowWhateverTheHistory) {
  const std::string casos[] = {std::string(60, 'H'), "  TROCO  ", std::string(50, 'H')};
  for (const std::string& historico : casos) {
    SCOPED_TRACE("[" + historico + "]");
    const std::vector<std::string> antes = Lcp();
    venda::TForF5 f(w());
    f.show();
    {
      Config("Falha_fAbreGaveta=1\r\n");
      ScriptedDialogs dlg;
      dlg.expect("Não foi possivel abrir a gaveta", ModalResult::OK);
      Movimento(f, f.rbSangria, "50,00", historico.c_str());
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(Lcp(), antes);
    }
    Config("");
    ScriptedDialogs dlg;
    Movimento(f, f.rbSangria, "50,00", historico.c_str());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Lcp().size(), antes.size() + 1);
  }
}

// The writer failing at each write a movement makes: the movement is
// recorded whole with its drawer, or nothing is recorded, no drawer opens,
// the operator is told and the dialog stays for another try.
TEST_F(Documentos, TheWriterFailingAtAnyWriteLeavesNoRowAndNoDrawer) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  {
    venda::TForF5 f(w());
    f.show();
    ScriptedDialogs dlg;
    Movimento(f, f.rbSangria, "50,00", "TROCO");
    ASSERT_FALSE(f.isVisible());
  }
  int falhas = 0;
  std::vector<std::string> linhas;
  int gavetas = 0;
  std::optional<venda::TForF5> f;
  std::optional<gravacao_test::SempreSim> dlg;
  fault_sweep::Run(fault_sweep::DiskSweep{
      .prepare =
          [&] {
            linhas = Lcp();
            gavetas = Gavetas();
            f.emplace(w());
            f->show();
            dlg.emplace();
          },
      .body = [&] { Movimento(*f, f->rbSangria, "50,00", "TROCO"); },
      .check =
          [&](const fault_sweep::Trial&) {
            const std::vector<std::string> depois = Lcp();
            if (!f->isVisible()) {
              // Done despite the fault: one more row, one more drawer.
              EXPECT_EQ(depois.size(), linhas.size() + 1);
              EXPECT_EQ(depois.back(), "5|D|1|50|TROCO|12|0|0|0|0|");
              EXPECT_EQ(Gavetas(), gavetas + 1);
              return;
            }
            ++falhas;
            EXPECT_EQ(depois, linhas) << "nothing half-written";
            EXPECT_EQ(Gavetas(), gavetas) << "no drawer for a movement not recorded";
            EXPECT_FALSE(dlg->textos.empty()) << "the operator was not told";
            // The next OK, with the writer sound again, records it.
            Movimento(*f, f->rbSangria, "50,00", "TROCO");
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(Lcp().size(), linhas.size() + 1);
          },
  });
  dlg.reset();
  f.reset();
  EXPECT_GT(falhas, 0);
}

// The drawer failing while the writer fails at each write of that try: the
// row is not written, taken back, or left recorded with the operator told.
// Another OK and the close, with the writer failing again, never add a row
// beside the one left; the next movement, in a new dialog, removes that row
// first: one row for each movement done.
TEST_F(Documentos, AFailedDrawerWhoseRowCannotBeDeletedIsNeverRecordedTwice) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  Config("Falha_fAbreGaveta=1\r\n");
  {
    venda::TForF5 f(w());
    f.show();
    ScriptedDialogs dlg;
    dlg.expect("Não foi possivel abrir a gaveta", ModalResult::OK);
    Movimento(f, f.rbSangria, "50,00", "TROCO");
    ASSERT_TRUE(Lcp().empty());
  }
  const std::string presa = "O lançamento da gaveta que não abriu continua gravado";
  int presas = 0;
  size_t linhas = 0;
  std::optional<venda::TForF5> f;
  std::optional<gravacao_test::SempreSim> dlg;
  fault_sweep::Run(fault_sweep::DiskSweep{
      .prepare =
          [&] {
            linhas = Lcp().size();
            f.emplace(w());
            f->show();
            dlg.emplace();
            Config("Falha_fAbreGaveta=1\r\n");
          },
      .body = [&] { Movimento(*f, f->rbSangria, "50,00", "TROCO"); },
      .check =
          [&](const fault_sweep::Trial&) {
            size_t feitos = 0;
            EXPECT_TRUE(f->isVisible());
            if (Lcp().size() > linhas) {
              ++presas;
              EXPECT_TRUE(dlg->Disse(presa));
            }
            Config("");
            paradox::crashtest::failAtOwnWrite(1);
            Movimento(*f, f->rbSangria, "50,00", "TROCO");
            paradox::crashtest::failAtOwnWrite(0);
            feitos += !f->isVisible();  // that try was done, with its drawer
            EXPECT_LE(Lcp().size(), linhas + 1 + feitos);
            paradox::crashtest::failAtOwnWrite(1);
            f->reject();
            paradox::crashtest::failAtOwnWrite(0);
            EXPECT_LE(Lcp().size(), linhas + 1 + feitos);
            dlg.reset();
            f.reset();
            venda::TForF5 outro(w());
            outro.show();
            gravacao_test::SempreSim sim;
            Movimento(outro, outro.rbSangria, "50,00", "TROCO");
            EXPECT_FALSE(outro.isVisible());
            EXPECT_EQ(Lcp().size(), linhas + 1 + feitos) << "one row for each movement done";
          },
  });
  EXPECT_GT(presas, 0);
}

}  // namespace
