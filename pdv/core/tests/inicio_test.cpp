/*
 * Tests the start-up steps, in the order the program runs them. The database location is read from
 * the program INI. Then the database session is opened on a private folder whose control files
 * must be deletable. Finally the session log is checked; it detects an unclean shutdown and asks
 * the operator through TForLiberar. Each test builds a fresh Instalacao, scripts the dialogs it
 * expects and checks both the return value and whether the end of the program was requested.
 */
#include "pdv/core/inicio.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "pdv/core/Uniliberar.h"
#include "pdv/core/caminhos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/tests/fixture.h"
#include "platform/bde/session.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

TEST(LeCaminhoBase, NoProgramIniMeansTheProgramFolderSilently) {
  core_test::Instalacao inst;
  // The base path is accepted only when it holds a Tabelas folder, as the refusal case below
  // shows.
  rtl::ForceDirectories(inst.prog() + "Tabelas");
  ScriptedDialogs dlg;
  EXPECT_TRUE(LeCaminhoBase());
  EXPECT_EQ(CaminhoBase, inst.prog());
  EXPECT_FALSE(FimSolicitado());
}

TEST(LeCaminhoBase, EmptyLocalIsWrittenWithTheProgramFolderAfterAWarning) {
  core_test::Instalacao inst;
  rtl::ForceDirectories(inst.prog() + "Tabelas");
  // The CONFIG key checks that rewriting LOCAL keeps the rest of the file.
  inst.escreveProg("VOZ.INI", "[BD]\r\nLOCAL=\r\n[CONFIG]\r\nTRAVAMENTO=ATIVO\r\n");
  ScriptedDialogs dlg;
  dlg.expect(
      "Não foi especificado o local do banco de dados no arquivo de inicialização.\r\n"
      "O sistema assumirá o seguinte local: \r\n" +
          inst.prog(),
      vcl::DlgType::Warning, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_TRUE(LeCaminhoBase());
  EXPECT_EQ(CaminhoBase, inst.prog());
  // Read back with lowercase section and key, so the INI lookup ignores case.
  EXPECT_EQ(ini::TIniFile(inst.prog() + "VOZ.INI").ReadString("bd", "local", ""), inst.prog());
  EXPECT_EQ(ini::TIniFile(inst.prog() + "VOZ.INI").ReadString("CONFIG", "TRAVAMENTO", ""), "ATIVO");
  EXPECT_FALSE(FimSolicitado());
}

TEST(LeCaminhoBase, LocalGetsItsSeparatorAndMustHoldTabelas) {
  core_test::Instalacao inst;
  const std::string dados = inst.dir.path() + "/Dados";
  rtl::ForceDirectories(dados + "/TABELAS");
  // Lowercase file name and keys, spaces around "=", and no trailing separator; the path comes
  // back with "/" added.
  inst.escreveProg("voz.ini", "[bd]\nlocal = " + dados + "\n");
  {
    ScriptedDialogs dlg;
    EXPECT_TRUE(LeCaminhoBase());
    EXPECT_EQ(CaminhoBase, dados + "/");
  }
  // Outro is never created, so no Tabelas folder can be found there.
  inst.escreveProg("voz.ini", "[bd]\nlocal = " + inst.dir.path() + "/Outro\n");
  ScriptedDialogs dlg;
  dlg.expect("Tabelas do sistema não encontradas em: \r\n" + inst.dir.path() +
                 "/Outro/Tabelas\r\nImpossível continuar a execução da aplicação!",
             vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(LeCaminhoBase());
  EXPECT_EQ(CaminhoBase, "");
  EXPECT_TRUE(FimSolicitado());
}

// Without an INI the base path is used; with one, LOCAL gets a trailing "/" and keeps its case.
TEST(LeCaminhoBase, DiretorioRedeIsVozIniLocalKeepingItsCase) {
  core_test::Instalacao inst;
  CaminhoBase = "/base/";
  EXPECT_EQ(DiretorioRede(), "/base/");
  inst.escreveProg("VOZ.INI", "[BD]\nLOCAL=/Srv/VOZ\n");
  EXPECT_EQ(DiretorioRede(), "/Srv/VOZ/");
}

class SessaoBanco : public ::testing::Test {
 protected:
  // Closing the session after each test means the next one starts with an inactive global session.
  void TearDown() override { EncerraSessaoBanco(); }
  core_test::Instalacao inst;
};

TEST_F(SessaoBanco, StaleControlFilesAreDeletedSilently) {
  CaminhoBase = inst.prog();
  // Leftover control files in the private folder are removed without asking.
  inst.escreveProg("Temp/VOZ/Paradox.lck", "velho");
  inst.escreveProg("Temp/VOZ/Pdoxusrs.lck", "velho");
  ScriptedDialogs dlg;
  ASSERT_TRUE(IniciaSessaoBanco());
  EXPECT_TRUE(bde::Session().Active());
  // The private folder is the program folder plus Temp/VOZ/, and the net file folder is the base
  // path.
  EXPECT_EQ(bde::Session().PrivateDir(), inst.prog() + "Temp/VOZ/");
  EXPECT_EQ(bde::Session().NetFileDir(), inst.prog());
  EXPECT_FALSE(FimSolicitado());
}

TEST_F(SessaoBanco, ASecondCopyOnTheSameComputerIsRefused) {
  CaminhoBase = inst.prog();
  const std::string privado = DiretorioPrivado();
  rtl::ForceDirectories(privado);
  // A child process keeps a session open on the same private folder; the static outlives the
  // lambda, so Paradox.lck stays held and cannot be deleted.
  rtl_test::HeldByChild outraCopia([&] {
    static bde::TSession s;
    s.SetPrivateDir(privado);
    s.Open();
    return s.Active();
  });
  ASSERT_TRUE(outraCopia.ready());
  ScriptedDialogs dlg;
  dlg.expect("Erro na inicialização do sistema.\r\nNão foi possível apagar arquivo de controle: " + privado +
                 "Paradox.lck\r\n" + "Verifique se a aplicação já está em uso no mesmo computador.\r\n" +
                 "Se estiver, feche e deixe apenas uma cópia aberta por computador.\r\n" +
                 "Caso o problema persista contate o suporte técnico.",
             vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(IniciaSessaoBanco());
  EXPECT_TRUE(FimSolicitado());
  EXPECT_FALSE(bde::Session().Active());
}

// Drives TForLiberar as the operator would: a choice and a key or a click.
struct Resposta {
  int escolha;  // -1: Esc
  bool enter;
};

class LogSessao : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock makes the timestamp written to the log known in advance.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 9) + rtl::EncodeTime(8, 30, 15, 0); });
  }
  void TearDown() override { rtl::ResetClock(); }
  void Responde(Resposta r) {
    // The hook replaces running the modal dialog: it captures the title and caption, then shows
    // the dialog so key and mouse events reach it.
    Ganchos.ExecutaModal = [this, r](QDialog& d) {
      auto& f = dynamic_cast<TForLiberar&>(d);
      legenda = f.lb_encerrado->text().toStdString();
      titulo = f.windowTitle().toStdString();
      d.show();
      if (r.escolha < 0) {
        QTest::keyClick(&d, Qt::Key_Escape);
      } else {
        f.Rd_Liberar->button(r.escolha)->setChecked(true);
        // Checks that a typed letter neither answers nor closes the dialog.
        QTest::keyClick(&d, Qt::Key_X);  // typing does nothing
        EXPECT_TRUE(d.isVisible());
        if (r.enter)
          QTest::keyClick(f.Rd_Liberar->button(r.escolha), Qt::Key_Return);
        else
          QTest::mouseClick(f.btOk, Qt::LeftButton);
      }
      EXPECT_FALSE(d.isVisible());
    };
  }
  core_test::Instalacao inst;
  TGuardaGanchos ganchos;
  std::string legenda, titulo;
};

TEST_F(LogSessao, FirstStartWritesTheLogWithoutAQuestion) {
  ScriptedDialogs dlg;
  // Without a previous log nothing is asked; the hook fails the test if it is called.
  Ganchos.ExecutaModal = [](QDialog&) { ADD_FAILURE() << "no question expected"; };
  ASSERT_TRUE(PreparaLogSessao());
  EXPECT_EQ(inst.leProg("Temp/VOZ.log"), "09/03/26 08:30:15\r\n");
  ApagaLogSessao();
  EXPECT_FALSE(rtl::FileExists(inst.prog() + "Temp/VOZ.log"));
}

TEST_F(LogSessao, EachAnswerOfTForLiberar) {
  struct Caso {
    Resposta resposta;
    bool continua;
    int modo;
  } casos[] = {
      {{0, false}, true, 1},  {{1, true}, true, 2},  {{2, false}, true, 0},
      {{3, false}, false, 0}, {{3, true}, false, 0}, {{-1, false}, false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "escolha " << c.resposta.escolha << " enter " << c.resposta.enter);
    // Each case leaves an end request and a mode behind, so both are cleared, and the old log is
    // rewritten before each answer.
    LimpaFimSolicitado();
    ModoVerificacao = 0;
    inst.escreveProg("Temp/VOZ.log", "01/03/26 07:00:00\r\n");
    Responde(c.resposta);
    EXPECT_EQ(PreparaLogSessao(), c.continua);
    EXPECT_EQ(FimSolicitado(), !c.continua);
    if (c.continua) {
      EXPECT_EQ(ModoVerificacao, c.modo);
    }
    EXPECT_EQ(titulo, "Sistema não encerrado corretamente");
    EXPECT_EQ(legenda, "O sistema não foi encerrado corretamente na sessão iniciada em 01/03/26 07:00:00");
    // The log keeps the unclean session's time.
    EXPECT_EQ(inst.leProg("Temp/VOZ.log"), "01/03/26 07:00:00\r\n");
  }
}

TEST_F(LogSessao, VerificationFromTheCommandLineOverwritesWithoutAsking) {
  inst.escreveProg("Temp/VOZ.log", "01/03/26 07:00:00\r\n");
  char prog[] = "VOZ", liberar[] = "liBerar";
  char* argv[] = {prog, liberar};
  // "liBerar" gives mode 1 whatever its case; with only the program name, the mode is 0.
  ModoVerificacao = ModoVerificacaoDaLinhaDeComando(2, argv);
  EXPECT_EQ(ModoVerificacao, 1);
  EXPECT_EQ(ModoVerificacaoDaLinhaDeComando(1, argv), 0);
  Ganchos.ExecutaModal = [](QDialog&) { ADD_FAILURE() << "no question expected"; };
  // In verification mode the old log is replaced with the current time, without a question.
  ASSERT_TRUE(PreparaLogSessao());
  EXPECT_EQ(inst.leProg("Temp/VOZ.log"), "09/03/26 08:30:15\r\n");
}

TEST_F(LogSessao, ALogThatCannotBeWrittenEndsTheProgram) {
  // A file inside Temp/VOZ.log makes that path a folder, so the log cannot be written.
  inst.escreveProg("Temp/VOZ.log/impede", "");  // a folder where the file should be
  ScriptedDialogs dlg;
  dlg.expect("Impossível Criar Arquivo de Log de sessão.\r\nAplicação será encerrada.", vcl::DlgType::Error,
             vcl::DlgButtons::OK, ModalResult::OK);
  // Even in verification mode a log that cannot be written ends the program.
  ModoVerificacao = 1;
  EXPECT_FALSE(PreparaLogSessao());
  EXPECT_TRUE(FimSolicitado());
}

}  // namespace
