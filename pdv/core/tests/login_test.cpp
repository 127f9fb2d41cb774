/*
 * Tests of the login form and of what a login sets up. Each test gets a fresh installation through
 * the Login fixture, which writes the INI, creates the standard tables and shows the form. Entra
 * then picks an operator and a password and presses the confirm button. The tests check the
 * messages shown, the globals the login fills (operator, company, folders), which company tables
 * open, and whether the operator's log row stays locked. Later tests cover the status bar's paint
 * rate during runs of work, the password field, backup lock files, verification mode, the modes,
 * cost look-ups, repositioning, authorisation and the event log.
 */
#include "pdv/core/Uniapr.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "interfaces/tavro.h"
#include "pdv/core/autorizacao.h"
#include "pdv/core/caminhos.h"
#include "pdv/core/eventos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/rajada_status.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "platform/bde/table.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/application.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Expected only on the first Prepara of a test, when the standard tables are created for the first
// time in the empty installation; later Prepara calls expect no message.
const char kAviso[] =
    "Operadores foi criado novamente.\r\n"
    "Somente o operador padrão MASTER está disponível: troque a senha dele no primeiro acesso.";

// Answers OK to every message and keeps their texts.
class SempreOk : public vcl::DialogService {
 public:
  // Installs itself as the dialog service and keeps the previous one, which the destructor puts
  // back. This lets a test count messages without scripting their exact texts in advance.
  SempreOk() : anterior_(vcl::setDialogs(this)) {}
  ~SempreOk() override { vcl::setDialogs(anterior_); }
  // Every call is answered OK and its text recorded, so any number of messages pass; the test
  // inspects `textos` afterwards.
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    return vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

// SetUp prepares mode "consulta" with no extra INI lines. Tests that need another mode call
// Prepara again, which first tears down what the last call built.
class Login : public ::testing::Test {
 protected:
  void SetUp() override { Prepara("consulta", ""); }
  // Order matters: the form goes before the company tables and the table registry it uses, then
  // the standard tables. WinPdv is cleared because it points into `w`, which the fixture destroys
  // after this. The key filter the login installs is removed so it cannot reach the next test.
  void TearDown() override {
    form.reset();
    delete TabEmpresa;
    LiberaRegistroTabelas();
    padroes.reset();
    WinPdv = nullptr;
    vcl::KeyFilter::remove();
  }
  // Builds one login from scratch. It can be called several times in a test: rows written on the
  // first call stay in the data folder, because `primeira` is cleared after them.
  void Prepara(const std::string& modo, const std::string& extra) {
    form.reset();
    delete TabEmpresa;
    LiberaRegistroTabelas();
    padroes.reset();
    // Example: Prepara("caixa", "[gerais]\r\nterminal=5\r\n") writes
    // "modo=caixa\r\n[gerais]\r\nterminal=5\r\n", so the mode line always comes first, in the
    // INI's opening section.
    inst.EscreveVozIni("modo=" + modo + "\r\n" + extra);
    w = std::make_unique<TWinPdv>();
    // The global is pointed at the new window before the INI is read into it and before the
    // standard tables are created.
    WinPdv = w.get();
    ASSERT_TRUE(LePdvIni(*w));
    {
      // This scope closes before the form is built, so the expected warning, or the absence of any
      // message on later calls, is checked right after table creation.
      ScriptedDialogs dlg;
      if (primeira) dlg.expect(kAviso, ModalResult::OK);
      padroes = std::make_unique<TTabPadroes>();
      padroes->TabPadroesCreate();
    }
    // Operators: 7 is a plain login; 8 has company 0; 9 points at company 5, which has no row; 10
    // has the lower-case name "ana" and level 3, which company 1 refuses in the level test. Each
    // password is stored through tavro::Converte with length 8.
    if (primeira) {
      primeira = false;
      const std::string t = inst.dados() + "Tabelas/";
      inst.Linhas(
          t + "TbOpr.db",
          {{"cod_opr=7", "nom_opr=ANA", "sen_opr=" + tavro::Converte("1234", 8), "niv_opr=1", "emp_opr=1",
            "dep_opr=Caixa"},
           {"cod_opr=8", "nom_opr=SEM EMPRESA", "sen_opr=" + tavro::Converte("8888", 8), "niv_opr=0", "emp_opr=0"},
           {"cod_opr=9", "nom_opr=SUMIDA", "sen_opr=" + tavro::Converte("9999", 8), "niv_opr=0", "emp_opr=5"},
           {"cod_opr=10", "nom_opr=ana", "sen_opr=" + tavro::Converte("1010", 8), "niv_opr=3", "emp_opr=1"}});
      // Company 1 has level 2 and a configuration of 100 'N' characters. The repositioning test
      // rewrites one character of it.
      inst.Linhas(t + "TbEmp.db", {{"cod_emp=1", "nom_emp=MERCADO BOA VISTA", "cen_emp=0", "niv_emp=2",
                                    "cfg_emp=" + std::string(100, 'N')}});
      // TbRed is made in the company folder, and the station's own company folder is made too,
      // before any login opens tables there.
      core_test::CriaDoDicionario("TbRed", t + "001", "", false);
      rtl::ForceDirectories(inst.pdv() + "Tabelas/001");
    }
    // "ANA" is passed as the network user. The preselection test shows that, among names matching
    // it without regard to case, the later one ("ana") is chosen.
    form = std::make_unique<TForApr>();
    form->show();
    form->PreparaLogin("ANA");
  }
  // Selects the operator by exact combo text and presses the confirm handler directly. For a name
  // that is not listed, findText gives -1 and the combo is left with no selection.
  void Entra(const std::string& nome, const std::string& senha) {
    form->Ed_Nome->setCurrentIndex(form->Ed_Nome->findText(QString::fromUtf8(nome.c_str())));
    form->Ed_Senha->setText(QString::fromUtf8(senha.c_str()));
    form->BtSen1Click();
  }
  // A child process opens the operator log, finds the row for this operator and system "VOZ", and
  // puts it in edit. A nonzero result from RunInChild is read as held by this process. A missing
  // row returns the same value as a successful edit, so it counts as not held.
  bool LogTravadoPorOutro(int operador) {
    const std::string tabelas = inst.dados() + "Tabelas";
    return rtl_test::RunInChild([&] {
             bde::TTable t;
             t.DatabaseName = tabelas;
             t.TableName = "TbOprLog.db";
             t.Open();
             if (!t.Locate("cod_opr;sis_opr", {bde::Variant(int64_t{operador}), bde::Variant(std::string("VOZ"))}))
               return true;  // no row: nothing held
             t.Edit();
             return true;
           }) != 0;
  }

  core_test::InstalacaoTabelas inst;
  std::unique_ptr<TWinPdv> w;
  std::unique_ptr<TTabPadroes> padroes;
  std::unique_ptr<TForApr> form;
  bool primeira = true;
};

// The five entries are four operators plus an entry at index 0. Index 0 is what a user name with
// no match selects.
TEST_F(Login, TheOperatorListPreselectsTheLastNameMatchingTheNetworkUser) {
  ASSERT_EQ(form->Ed_Nome->count(), 5);
  EXPECT_EQ(form->Ed_Nome->currentText().toStdString(), "ana");
  EXPECT_TRUE(form->Barra_Senha->isVisible());
  EXPECT_EQ(form->Lb_Versao->text().toStdString(), "1.00");
  form->PreparaLogin("ninguém");
  EXPECT_EQ(form->Ed_Nome->currentIndex(), 0);
}

// Three failures in a row: a wrong password, another operator's password, and an empty one. Each
// clears the password field. Only the third requests the end of the program, and only then is the
// session log deleted.
TEST_F(Login, WrongPasswordThreeTimesEndsTheProgramAndDeletesTheLog) {
  ASSERT_TRUE(PreparaLogSessao());
  ScriptedDialogs dlg;
  for (int i = 0; i < 3; ++i)
    dlg.expect("A senha digitada está incorreta! Acesso negado.", vcl::DlgType::Information, vcl::DlgButtons::OK,
               ModalResult::OK);
  Entra("ANA", "4321");
  EXPECT_FALSE(FimSolicitado());
  EXPECT_TRUE(form->Ed_Senha->text().isEmpty());
  Entra("ANA", "1010");  // another operator's password
  EXPECT_FALSE(FimSolicitado());
  EXPECT_TRUE(rtl::FileExists(NomeLogSessao()));
  Entra("ANA", "");
  EXPECT_TRUE(FimSolicitado());
  EXPECT_FALSE(rtl::FileExists(NomeLogSessao()));
}

// Operator 8 has company 0. The form stays up and no company tables are created.
TEST_F(Login, AnOperatorWithoutCompanyStaysAtTheLogin) {
  ScriptedDialogs dlg;
  dlg.expect(
      "Não existe empresa selecionada para este operador.\r\n"
      "Acesse o Sistema Vuzavudov e seleciona a empresa desejada!",
      vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  Entra("SEM EMPRESA", "8888");
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(FimSolicitado());
  EXPECT_EQ(TabEmpresa, nullptr);
}

// Operator 10 ("ana", level 3) is refused by company 1 (level 2). The refused attempt leaves that
// operator's log row free.
TEST_F(Login, ALevelTheCompanyDoesNotAllowRefusesTheLogin) {
  ScriptedDialogs dlg;
  dlg.expect("Operador com Nível não permitido para acessar esta empresa, Selecione outra empresa!", ModalResult::OK);
  Entra("ana", "1010");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(TabEmpresa, nullptr);
  EXPECT_FALSE(LogTravadoPorOutro(10));
}

// Worked values: company 1 is padded to "001", so the company folder is the data folder plus
// "Tabelas/001". The items company is "000", and the station's folder ends "Tabelas/001/". The
// count of 41 takes the created tables whose creation entry contains "/Tabelas/001|".
TEST_F(Login, ASuccessfulLoginHoldsTheOperatorLogAndOpensTheModesGroups) {
  int telaVenda = 0;
  Ganchos.MostraTelaVenda = [&] { ++telaVenda; };
  {
    ScriptedDialogs dlg;
    Entra("ANA", "1234");
  }
  Ganchos.MostraTelaVenda = nullptr;
  EXPECT_EQ(telaVenda, 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(FimSolicitado());
  EXPECT_EQ(OperadorLogado.Codigo, 7);
  EXPECT_EQ(OperadorLogado.Senha, tavro::Converte("1234", 8));
  EXPECT_EQ(EmpresaAtual, 1);
  EXPECT_EQ(DiretorioEmpresa, inst.dados() + "Tabelas/001");
  EXPECT_EQ(DiretorioCentral, DiretorioEmpresa);
  ASSERT_NE(TabEmpresa, nullptr);
  EXPECT_EQ(w->Empresa, "001");
  EXPECT_EQ(w->EmpresaItens, "000");
  EXPECT_EQ(TabEmpresa->PastaP, inst.pdv() + "Tabelas/001/");
  // Mode "consulta": only the stock and items tables.
  EXPECT_TRUE((*TabEmpresa)["TbSit"].Active());
  EXPECT_TRUE((*TabEmpresa)["TbIte"].Active());
  EXPECT_FALSE((*TabEmpresa)["TbVenPdv"].Active());
  EXPECT_TRUE(rtl::FileExists(inst.pdv() + "Tabelas/001/TbTmp000.db"));
  EXPECT_TRUE(rtl::FileExists(inst.dados() + "Tabelas/001/TbMPag.db"));
  // The company's 41 table files, after the standard tables of the module.
  EXPECT_EQ(std::count_if(inst.pdox.criadas.begin(), inst.pdox.criadas.end(),
                          [](const std::string& c) { return c.find("/Tabelas/001|") != std::string::npos; }),
            41);
  // The operator log row stays locked: a second login anywhere is refused.
  EXPECT_TRUE(LogTravadoPorOutro(7));
}

// The child keeps the row in edit after the lambda returns. The table is static so that it
// outlives the lambda while HeldByChild keeps the child running; `ready()` confirms the row was
// found and held before the login is tried.
TEST_F(Login, TheSameOperatorLoggedInElsewhereIsRefused) {
  const std::string tabelas = inst.dados() + "Tabelas";
  inst.Linhas(tabelas + "/TbOprLog.db", {{"cod_opr=7", "sis_opr=VOZ"}});
  rtl_test::HeldByChild outraEstacao([&] {
    static bde::TTable t;
    t.DatabaseName = tabelas;
    t.TableName = "TbOprLog.db";
    t.Open();
    if (!t.Locate("cod_opr;sis_opr", {bde::Variant(int64_t{7}), bde::Variant(std::string("VOZ"))})) return false;
    t.Edit();
    return true;
  });
  ASSERT_TRUE(outraEstacao.ready());
  ScriptedDialogs dlg;
  dlg.expect("Operador já está logado! Acesso negado.", vcl::DlgType::Information, vcl::DlgButtons::OK,
             ModalResult::OK);
  Entra("ANA", "1234");
  EXPECT_TRUE(form->Barra_Senha->isVisible());
  EXPECT_TRUE(form->Ed_Senha->text().isEmpty());
  EXPECT_EQ(TabEmpresa, nullptr);
  EXPECT_FALSE(FimSolicitado());
}

TEST_F(Login, ACompanyThatIsNotAvailableKeepsTheLoginAndClearsTheOperatorsCompany) {
  {
    ScriptedDialogs dlg;
    dlg.expect("Empresa selecionada não encontrada!\r\nSelecione outra para trabalho.", vcl::DlgType::Information,
               vcl::DlgButtons::OK, ModalResult::OK);
    Entra("SUMIDA", "9999");
  }
  EXPECT_TRUE(form->Barra_Senha->isVisible());
  EXPECT_EQ(TabEmpresa, nullptr);
  EXPECT_EQ(EmpresaAtual, 0);
  EXPECT_FALSE(LogTravadoPorOutro(9));
  ScriptedDialogs dlg;
  dlg.expect(
      "Não existe empresa selecionada para este operador.\r\n"
      "Acesse o Sistema Vuzavudov e seleciona a empresa desejada!",
      ModalResult::OK);
  Entra("SUMIDA", "9999");

  // A backup of the company folder.
  inst.dir.write("dados/Tabelas/001/trava.bkp", "");
  dlg.expect("A empresa selecionada está em processo de backup!\r\nEmpresa temporariamente não disponível.",
             vcl::DlgType::Warning, vcl::DlgButtons::OK, ModalResult::OK);
  Entra("ANA", "1234");
  EXPECT_EQ(TabEmpresa, nullptr);
  EXPECT_TRUE(form->Barra_Senha->isVisible());
}

// With the table of checked versions closed, the structure check raises while the company's tables
// open. SempreOk counts exactly one message, whatever it says. The form is given back, the lock is
// released, and the same form logs in once the table is open again.
TEST_F(Login, AnErrorOpeningTheCompanysTablesGivesTheFormBackAndTheOperatorsLock) {
  // The structure check of the company's tables raises: the table of
  // checked versions is not open.
  TabPadroes->TbVerEstru.Close();
  {
    SempreOk dlg;
    Entra("ANA", "1234");
    EXPECT_EQ(dlg.textos.size(), 1u);
  }
  EXPECT_TRUE(form->Barra_Senha->isVisible());
  EXPECT_TRUE(form->Ed_Senha->text().isEmpty());
  EXPECT_FALSE(FimSolicitado());
  EXPECT_FALSE(LogTravadoPorOutro(7)) << "another station can log ANA in";
  EXPECT_EQ(TabEmpresa, nullptr);
  // Mended, the same form logs in.
  TabPadroes->TbVerEstru.Open();
  ScriptedDialogs dlg;
  Entra("ANA", "1234");
  EXPECT_NE(TabEmpresa, nullptr);
  EXPECT_EQ(OperadorLogado.Nome, "ANA");
}

// One pixel of slack allows for rounding when odd sizes are halved.
TEST_F(Login, TheLoginIsCentredOnTheScreen) {
  const QPoint centro = form->screen()->availableGeometry().center();
  const QPoint meio = form->frameGeometry().center();
  EXPECT_LE(std::abs(meio.x() - centro.x()), 1);
  EXPECT_LE(std::abs(meio.y() - centro.y()), 1);
}

// Ready for the password, the login has the keyboard whatever window had it
// while the tables were opened.
TEST_F(Login, TheLoginTakesTheKeyboardOnceItIsReady) {
  // Another window is active first, so the test can show that PreparaLogin itself takes activation
  // and puts focus on the password.
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  form->PreparaLogin("ANA");
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->Ed_Senha);
}

// The form stays under the sale screen, and its bar takes the status texts of
// the transfer: a text per item moved is painted a few times a second.
TEST_F(Login, WorkThatShowsATextPerRowPaintsTheBarAFewTimesASecond) {
  // A first burst of one text is painted at least once, which proves the bar paints at all. The
  // 300-text burst must stay within two paints per interval reported, plus two, and the bar still
  // ends on the last text shown.
  form->show();
  vcl::ProcessMessages();
  MostraStatus("");
  EXPECT_GT(core_test::RajadaDeStatus(*form->Barra, 1).pinturas, 0);
  const core_test::Rajada r = core_test::RajadaDeStatus(*form->Barra, 300);
  EXPECT_LE(r.pinturas, 2 * (2 + r.intervalos)) << r.intervalos;
  EXPECT_EQ(form->Barra->text().toStdString(), "Repassando Pedido 1 Item 300");
  MostraStatus("");
  EXPECT_EQ(form->Barra->text().toStdString(), "");
}

// The transfer opens its set of tables as one run of work: a text shown and
// cleared per table paints the bar a few times a second, not twice a table; a
// run that showed a text paints the empty line at once when it ends.
TEST_F(Login, ARunOfWorkThatClearsTheLineAtEachStepPaintsItAFewTimesASecond) {
  form->show();
  vcl::ProcessMessages();
  MostraStatus("");
  // A run that shows and clears a text per table stays within two paints per interval, plus one.
  // In the longer run the text comes after kIntervaloStatus, so it is due at once, and the run's
  // end paints the empty line: at least two paints.
  const core_test::Rajada r = core_test::RajadaDeTrabalho(*form->Barra, 300);
  EXPECT_LE(r.pinturas, 2 * (1 + r.intervalos)) << r.intervalos;
  EXPECT_EQ(form->Barra->text().toStdString(), "");
  const core_test::Rajada longa = core_test::PinturasDurante(*form->Barra, [] {
    TTrabalhoStatus trabalho;
    std::this_thread::sleep_for(kIntervaloStatus);
    MostraStatus("Repassando Pedido 1");
  });
  EXPECT_GE(longa.pinturas, 2);  // its text, then the empty line
  EXPECT_EQ(form->Barra->text().toStdString(), "");
}

// Inside a run of work a text the bar does not paint never reaches it (a
// label lays its text out as it is set, a transfer shows one per item): the
// bar keeps what it shows until a text is due, then shows that one.
TEST_F(Login, ARunOfWorkSetsTheBarOnlyToTheTextsItPaints) {
  form->show();
  vcl::ProcessMessages();
  MostraStatus("");
  {
    // The run lasts for this scope. The "not set" check is made only while less than
    // kIntervaloStatus has passed, so a slow machine cannot fail it. After sleeping the next text
    // is due, and ending the scope leaves the bar empty.
    TTrabalhoStatus trabalho;
    const auto inicio = std::chrono::steady_clock::now();
    MostraStatus("Abrindo Tabela 1");
    EXPECT_EQ(UltimoStatus(), "Abrindo Tabela 1");
    if (std::chrono::steady_clock::now() - inicio < kIntervaloStatus) {
      EXPECT_EQ(form->Barra->text().toStdString(), "") << "not due, not set";
    }
    std::this_thread::sleep_for(kIntervaloStatus);
    MostraStatus("Repassando Pedido 1");
    EXPECT_EQ(form->Barra->text().toStdString(), "Repassando Pedido 1") << "due: set and painted";
  }
  EXPECT_EQ(form->Barra->text().toStdString(), "");
}

// Each case types "12", goes back to the operator with Up, and then returns by Enter, Tab focus or
// mouse focus. In every case the password field is empty again on entry.
TEST_F(Login, ThePasswordShowsStarsAndIsTypedWholeEachTimeItIsEntered) {
  QLineEdit* senha = form->Ed_Senha;
  EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(senha->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, senha), '*');
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Caso {
    const char* como;
    std::function<void()> entra;
  } casos[] = {
      {"Enter on the operator", [&] { QTest::keyClick(form->Ed_Nome, Qt::Key_Return); }},
      {"Tab", [&] { senha->setFocus(Qt::TabFocusReason); }},
      {"mouse", [&] { senha->setFocus(Qt::MouseFocusReason); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.como);
    senha->setFocus();
    QTest::keyClicks(senha, "12");
    EXPECT_EQ(senha->text(), "12");
    QTest::keyClick(senha, Qt::Key_Up);  // back to the operator
    ASSERT_TRUE(form->Ed_Nome->hasFocus());
    c.entra();
    EXPECT_TRUE(senha->hasFocus());
    EXPECT_TRUE(senha->text().isEmpty());
  }
}

// A trava.bkp file in the standard tables' folder ends the program with code 1 and deletes the
// session log. `codigo` is static so the hook's lambda can set it without a capture.
TEST_F(Login, ABackupOfTheStandardTablesEndsAtOnceWithCode1) {
  ASSERT_TRUE(PreparaLogSessao());
  inst.dir.write("dados/Tabelas/trava.bkp", "");
  static int codigo = -1;
  Ganchos.EncerraProcesso = [](int c) { codigo = c; };
  ScriptedDialogs dlg;
  dlg.expect("Arquivos Padrões em processo de Backup! Acesso negado.", vcl::DlgType::Information, vcl::DlgButtons::OK,
             ModalResult::OK);
  Entra("ANA", "1234");
  EXPECT_EQ(codigo, 1);
  EXPECT_FALSE(rtl::FileExists(NomeLogSessao()));
}

// In verification mode 1, cancel asks first: No keeps the program running, and Yes ends it but
// keeps the session log. LimpaFimSolicitado clears that end request so the later check sees only
// the new one. Outside verification, cancel ends at once and deletes the log.
TEST_F(Login, CancelDeletesTheLogOutsideVerificationAndAsksInside) {
  ASSERT_TRUE(PreparaLogSessao());
  {
    ModoVerificacao = 1;
    ScriptedDialogs dlg;
    const std::string pergunta =
        "VERIFICAÇÃO DE INTEGRIDADE INCOMPLETA\r\nSe você abandonar o sistema neste momento, a "
        "verificação de \r\nintegridade não terá sido executada em sua empresa de trabalho.\r\n"
        "Deseja realmente sair do sistema?";
    dlg.expect(pergunta, vcl::DlgType::Warning, vcl::DlgButtons::YesNo, ModalResult::No);
    form->BtSen2Click();
    EXPECT_FALSE(FimSolicitado());
    dlg.expect(pergunta, ModalResult::Yes);
    form->BtSen2Click();
    EXPECT_TRUE(FimSolicitado());
    EXPECT_TRUE(rtl::FileExists(NomeLogSessao()));  // the next start offers the verification again
    ModoVerificacao = 0;
  }
  LimpaFimSolicitado();
  Prepara("consulta", "");
  form->BtSen2Click();
  EXPECT_TRUE(FimSolicitado());
  EXPECT_FALSE(rtl::FileExists(NomeLogSessao()));
}

// While the login is active, F5 is taken by the filter (true); a letter passes on to the widget
// (false).
TEST_F(Login, FunctionKeysDoNothingWhileTheLoginIsActive) {
  ASSERT_TRUE(vcl::KeyFilter::installed());
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QKeyEvent letra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "A");
  EXPECT_TRUE(vcl::KeyFilter::dispatch(form->Ed_Senha, &f5));
  EXPECT_FALSE(vcl::KeyFilter::dispatch(form->Ed_Senha, &letra));
}

// `terminal=5` gives the station's temporary table the name TbTmp005. Each mode opens the twenty
// listed tables, and lstInfo has twenty entries whose first names the mode's number. With the
// register closed the fiscal library is never loaded (`cargas` stays 0).
TEST_F(Login, ModesTwoToFourOpenTheirGroupsAndTheFiscalLibraryWhenTheRegisterIsOpen) {
  int cargas = 0;
  bool carrega = true;
  Ganchos.CarregaECF = [&] {
    ++cargas;
    return carrega;
  };
  for (const char* modo : {"venda", "pedido", "caixa"}) {
    SCOPED_TRACE(modo);
    Prepara(modo, "[gerais]\r\nterminal=5\r\n");
    {
      ScriptedDialogs dlg;
      Entra("ANA", "1234");
    }
    ASSERT_NE(TabEmpresa, nullptr);
    for (const char* t : {"TbSit",       "TbIte",       "TbCxp", "TbTmpPdv", "TbLcp", "TbMspPdv", "TbVenPdv",
                          "TbChqRecPdv", "TbLanRecPdv", "TbCla", "TbTra",    "TbHis", "TbRed",    "TbBan",
                          "TbCond",      "TbCen",       "TbGru", "TbVen",    "TbCli", "TbCli2"})
      EXPECT_TRUE((*TabEmpresa)[t].Active()) << t;
    EXPECT_EQ((*TabEmpresa)["TbTmpPdv"].TableName, "TbTmp005");
    EXPECT_EQ(lstInfo.size(), 20u);
    EXPECT_EQ(lstInfo.front()->form, std::to_string(w->Modo));
    EXPECT_FALSE(FimSolicitado());
  }
  EXPECT_EQ(cargas, 0);  // the register is closed
  // Mode "caixa" with the register open and the fiscal printer switched on:
  // a library that does not load ends the program before a table opens.
  Prepara("caixa", "usar_ecf=sim\r\n[gerais]\r\nmodo_caixa=aberto\r\n");
  // The hook now reports a failed load: one attempt, the end of the program, and no table opened
  // (lstInfo empty).
  carrega = false;
  ScriptedDialogs dlg;
  Entra("ANA", "1234");
  EXPECT_EQ(cargas, 1);
  EXPECT_TRUE(FimSolicitado());
  EXPECT_TRUE(lstInfo.empty());
}

}  // namespace

#include <QPlainTextEdit>

#include <QPushButton>
#include "platform/rtl/datetime.h"

#include "pdv/core/Univerresult.h"

namespace {

// ModoVerificacao 2 shows the results after the login and then ends the program without the sale
// screen. The ExecutaModal hook runs the dialog in place. The log's CRLF line breaks come back as
// "\n", without the last one, and "&Limpar" empties the memo and deletes the file.
TEST_F(Login, VerificationResultsAreShownAfterTheLoginAndModeTwoEnds) {
  inst.dir.write("dados/VOIntDb.Log", "Início do processo de verificação da tabela: x\r\nOK\r\n");
  EXPECT_EQ(ArquivoLogVerificacao(), inst.dados() + "VOIntDb.Log");
  std::string memo;
  Ganchos.ExecutaModal = [&](QDialog& d) {
    auto& f = dynamic_cast<TForVerResult&>(d);
    EXPECT_EQ(f.windowTitle().toStdString(), "Resultado da Verificação");
    f.FormActivate();
    memo = f.Memo1->toPlainText().toStdString();
    f.Color95Button2->click();  // "&Limpar" deletes the log
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
  };
  int telaVenda = 0;
  Ganchos.MostraTelaVenda = [&] { ++telaVenda; };
  ModoVerificacao = 2;
  {
    ScriptedDialogs dlg;
    Entra("ANA", "1234");
  }
  RestauraGanchos();
  ModoVerificacao = 0;
  EXPECT_EQ(memo, "Início do processo de verificação da tabela: x\nOK");
  EXPECT_FALSE(rtl::FileExists(inst.dados() + "VOIntDb.Log"));
  EXPECT_TRUE(FimSolicitado());
  EXPECT_EQ(telaVenda, 0);
}

}  // namespace

namespace {

// Only order 1 counts. Order 2 has no invoice and is not billed, order 3 has quantity 0, and order
// 4 comes after the fixed clock. Worked values: order 1's quantity is 2, so for quantity 3 the
// base is 10/2×3 = 15, the second value 4/2×3 = 6 (from vic_mep), and the third 3/2×3 = 4.5 (from
// isu_mep).
TEST_F(Login, BuscaBaseSubstituicaoTakesTheLatestInvoicedPurchase) {
  {
    ScriptedDialogs dlg;
    Entra("ANA", "1234");
  }
  ASSERT_NE(TabEmpresa, nullptr);
  const std::string empresa = inst.dados() + "Tabelas/001";
  core_test::CriaDoDicionario("TbComp", empresa, "", false);
  core_test::CriaDoDicionario("TbMep", empresa, "", false);
  inst.Linhas(empresa + "/TbIte.db",
              {{"cdi_ite=001.000100001", "nom_ite=ARROZ"}, {"cdi_ite=001.000100002", "nom_ite=FEIJAO"}});
  inst.Linhas(empresa + "/TbComp.db",
              {{"ped_men=1", "dat_men=10/01/26", "nnf_men=5", "fat_men=N"},
               {"ped_men=2", "dat_men=20/01/26", "nnf_men=0", "fat_men=N"},    // neither invoiced nor billed
               {"ped_men=3", "dat_men=25/01/26", "nnf_men=9", "fat_men=N"},    // quantity 0
               {"ped_men=4", "dat_men=10/07/26", "nnf_men=7", "fat_men=S"}});  // after today
  inst.Linhas(
      empresa + "/TbMep.db",
      {{"num_mep=1", "ped_mep=1", "cod_mep=001.000100001", "qtd_mep=2", "bsu_mep=10", "isu_mep=3", "vic_mep=4"},
       {"num_mep=2", "ped_mep=2", "cod_mep=001.000100001", "qtd_mep=1", "bsu_mep=99", "isu_mep=99", "vic_mep=99"},
       {"num_mep=3", "ped_mep=3", "cod_mep=001.000100001", "qtd_mep=0", "bsu_mep=50", "isu_mep=50", "vic_mep=50"},
       {"num_mep=4", "ped_mep=4", "cod_mep=001.000100001", "qtd_mep=1", "bsu_mep=77", "isu_mep=77", "vic_mep=77"}});
  rtl::SetClock([] { return rtl::EncodeDate(2026, 6, 1); });
  rtl::Currency base, icms, icmsSubst;
  TabEmpresa->BuscaBaseSubstituicao("001.000100001", base, icms, icmsSubst, 3);
  EXPECT_EQ(base, rtl::Currency::FromInt(15));
  EXPECT_EQ(icms, rtl::Currency::FromInt(6));
  EXPECT_EQ(icmsSubst, rtl::Currency::FromDouble(4.5));
  // An item with no purchase rows gives zero for all three values.
  TabEmpresa->BuscaBaseSubstituicao("001.000100002", base, icms, icmsSubst, 3);
  EXPECT_EQ(base, rtl::Currency());
  EXPECT_EQ(icms, rtl::Currency());
  EXPECT_EQ(icmsSubst, rtl::Currency());
  // A quote in the item code is a value, not SQL.
  EXPECT_NO_THROW(TabEmpresa->BuscaBaseSubstituicao("x' OR '1'='1", base, icms, icmsSubst, 1));
  EXPECT_EQ(base, rtl::Currency());
  rtl::ResetClock();
}

}  // namespace

#include "pdv/core/dados_util.h"

namespace {

// Before any login ReposicionaEmpresa returns false without a message. IconeOperador returns ""
// unless cit_opr is "S". It then reads the INI named in tem_opr from the program folder and
// returns a path under Bitmaps, but gives "" for the entry with "../" and for a missing key. With
// a changed password in OperadorLogado, the operator is no longer found.
TEST_F(Login, RepositioningAndTheOperatorsIcon) {
  // Before any login there is no company folder: company 0, no error.
  EXPECT_FALSE(ReposicionaEmpresa());
  {
    ScriptedDialogs dlg;
    Entra("ANA", "1234");
  }
  padroes->TbEmp.Last();
  EXPECT_TRUE(ReposicionaEmpresa());
  EXPECT_EQ(padroes->TbEmp.FieldByName("cod_emp")->AsInteger(), 1);
  EXPECT_TRUE(ReposicionaOperador());
  EXPECT_EQ(padroes->TbOpr.FieldByName("cod_opr")->AsInteger(), 7);
  EXPECT_EQ(IconeOperador("venda"), "");  // cit_opr is not "S"
  padroes->TbOpr.Edit();
  padroes->TbOpr.FieldByName("cit_opr")->SetAsString("S");
  padroes->TbOpr.FieldByName("tem_opr")->SetAsString("icones.ini");
  padroes->TbOpr.Post();
  inst.escreveProg("icones.ini", "[Icones]\r\nvenda=carrinho.bmp\r\nfora=../segredo\r\n");
  inst.escreveProg("Bitmaps/carrinho.bmp", "BM");
  EXPECT_EQ(IconeOperador("venda"), inst.prog() + "Bitmaps/carrinho.bmp");
  EXPECT_EQ(IconeOperador("fora"), "");
  EXPECT_EQ(IconeOperador("nada"), "");
  OperadorLogado.Senha = "outra";
  ScriptedDialogs dlg;
  dlg.expect("Operador não encontrado : ANA", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(ReposicionaOperador());
}

// The company's row is read again when another station changed it meanwhile,
// wherever the table stood; a company that is gone is not found.
TEST_F(Login, RepositioningReadsWhatAnotherStationChanged) {
  {
    ScriptedDialogs dlg;
    Entra("ANA", "1234");
  }
  const std::string tabelas = inst.dados() + "Tabelas";
  auto outraEstacao = [&](const std::function<void(bde::TTable&)>& muda) {
    ASSERT_EQ(rtl_test::RunInChild([&] {
                bde::TTable t;
                t.DatabaseName = tabelas;
                t.TableName = "TbEmp.db";
                t.Open();
                muda(t);
                return true;
              }),
              0);
  };
  // Builds a 100-character configuration with `c` at index 14 and 'N' everywhere else; for example
  // cfg('S') has its fifteenth character 'S'.
  auto cfg = [](char c) { return std::string(14, 'N') + c + std::string(85, 'N'); };
  auto trocaCfg = [&](char c) {
    return [&, c](bde::TTable& t) {
      ASSERT_TRUE(t.Locate("cod_emp", bde::Variant(int64_t{1})));
      t.Edit();
      t.FieldByName("cfg_emp")->SetAsString(cfg(c));
      t.Post();
    };
  };
  auto acrescenta = [](bde::TTable& t) {
    t.Append();
    t.FieldByName("cod_emp")->SetAsInteger(2);
    t.FieldByName("nom_emp")->SetAsString("OUTRA");
    t.FieldByName("cfg_emp")->SetAsString(std::string(100, 'N'));
    t.Post();
  };
  auto apaga = [](bde::TTable& t) {
    ASSERT_TRUE(t.Locate("cod_emp", bde::Variant(int64_t{1})));
    t.Delete();
  };
  struct Caso {
    const char* oQue;
    std::function<void(bde::TTable&)> muda;
    bool paraOFim;  // this station's table left on its last row
    bool acha;
    std::string cfgLido;
  } casos[] = {
      {"flag changed", trocaCfg('S'), false, true, cfg('S')},
      {"changed back, table moved", trocaCfg('N'), true, true, cfg('N')},
      {"another company added", acrescenta, true, true, cfg('N')},
      {"company deleted", apaga, false, false, ""},
  };
  // The first call positions the table. The cases then run in order on the same data, each change
  // made by a child process standing in for another station.
  bde::TTable& emp = padroes->TbEmp;
  ASSERT_TRUE(ReposicionaEmpresa());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.oQue);
    outraEstacao(c.muda);
    if (c.paraOFim) emp.Last();
    ASSERT_EQ(ReposicionaEmpresa(), c.acha);
    if (!c.acha) continue;
    EXPECT_EQ(emp.FieldByName("cod_emp")->AsInteger(), 1);
    EXPECT_EQ(emp.FieldByName("cfg_emp")->AsString(), c.cfgLido);
  }
}

// Every authorisation checks a name and password as the login does; stations
// append whole lines to the event log.
TEST_F(Login, AnAuthorisationChecksNameAndPasswordAndTheEventLogKeepsWholeLines) {
  struct Caso {
    const char* nome;
    const char* senha;
    int codigo;  // 0: refused
  };
  // The name must match exactly: "ANA " with a trailing space is refused, while "ana" with its own
  // password finds operator 10. On success the operators table is left on the matching row.
  for (const Caso& c : {Caso{"ANA", "1234", 7}, Caso{"ANA", "1010", 0}, Caso{"ana", "1010", 10}, Caso{"ANA", "", 0},
                        Caso{"ANA ", "1234", 0}, Caso{"NINGUEM", "1234", 0}}) {
    padroes->TbOpr.First();
    EXPECT_EQ(AutenticaOperador(c.nome, c.senha), c.codigo != 0) << c.nome << "/" << c.senha;
    if (c.codigo) {
      EXPECT_EQ(padroes->TbOpr.FieldByName("cod_opr")->AsInteger(), c.codigo);
    }
  }

  // Parent and child each append 200 lines at the same time, the child's 300 characters long.
  // _exit keeps the child from running the test harness's teardown. Exactly 400 CRLF-ended lines,
  // each ending in " Terminal 003: " plus one whole text, show that no line was split or mixed.
  w->Terminal = "003";
  const std::string linha = std::string(300, 'x');
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    for (int i = 0; i < 200; ++i) RegistraEvento(linha);
    _exit(0);
  }
  for (int i = 0; i < 200; ++i) RegistraEvento("y");
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  const std::string log = inst.leProg("Temp/VOZ-eventos.log");
  int xs = 0, ys = 0, linhas = 0;
  for (size_t i = 0, fim; (fim = log.find("\r\n", i)) != std::string::npos; i = fim + 2, ++linhas) {
    const std::string l = log.substr(i, fim - i);
    xs += l.ends_with(" Terminal 003: " + linha);
    ys += l.ends_with(" Terminal 003: y");
  }
  EXPECT_EQ(linhas, 400);
  EXPECT_EQ(xs, 200);
  EXPECT_EQ(ys, 200);
}

}  // namespace
