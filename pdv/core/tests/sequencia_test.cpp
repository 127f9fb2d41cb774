// The main sequence on fixture installations, as the program runs it.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "interfaces/tavro.h"
#include "pdv/core/Uniapr.h"
#include "pdv/core/caminhos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "platform/bde/session.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

int Executa(std::vector<std::string> args, const PartesPrograma& partes = {}) {
  std::vector<char*> argv;
  static std::vector<std::string> guarda;
  guarda = std::move(args);
  guarda.insert(guarda.begin(), "VOZ");
  for (auto& a : guarda) argv.push_back(a.data());
  return SequenciaPrincipal(static_cast<int>(argv.size()), argv.data(), partes);
}

using Prepara = std::function<void(core_test::InstalacaoTabelas&, PartesPrograma&)>;

// A start on a fresh installation that `prepara` makes stop, with what every
// stop leaves checked, then `depois` on the installation; the exit code.
int ParaNoInicio(const Prepara& prepara, const std::function<void(core_test::InstalacaoTabelas&)>& depois = nullptr) {
  core_test::InstalacaoTabelas inst;
  inst.EscreveVozIni("modo=venda\r\n");
  PartesPrograma partes;
  partes.InicializaVerificacao = [] { return true; };
  prepara(inst, partes);
  const int codigo = Executa({}, partes);
  EXPECT_TRUE(FimSolicitado());
  EXPECT_EQ(ForApr, nullptr);
  EXPECT_EQ(TabPadroes, nullptr);
  EXPECT_EQ(WinPdv, nullptr);
  EXPECT_FALSE(bde::Session().Active());
  if (depois) depois(inst);
  return codigo;
}

TEST(Sequencia, MissingTabelasStopsBeforeTheLogin) {
  core_test::Instalacao inst;
  inst.escreveProg("VOZ.INI", "[BD]\r\nLOCAL=" + inst.dir.path() + "/nada\r\n");
  ScriptedDialogs dlg;
  dlg.expect("Tabelas do sistema não encontradas em: \r\n" + inst.dir.path() +
                 "/nada/Tabelas\r\nImpossível continuar a execução da aplicação!",
             vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
  // The session still starts; its network folder is missing too, which ends
  // the process at once.
  dlg.expect(ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK});
  static int saida = -1;
  {
    TGuardaGanchos ganchos([](TGanchos& g) { g.EncerraProcesso = [](int c) { saida = c; }; });
    EXPECT_EQ(Executa({}), 1);
  }
  EXPECT_EQ(saida, 1);
  EXPECT_TRUE(FimSolicitado());
  EXPECT_EQ(ForApr, nullptr);
  EXPECT_FALSE(rtl::FileExists(inst.prog() + "Temp/VOZ.log"));
  EXPECT_FALSE(bde::Session().Active());
  EXPECT_EQ(WinPdv, nullptr);
}

TEST(Sequencia, AVerificationLibraryThatRefusesEndsTheProgramAtOnce) {
  core_test::InstalacaoTabelas inst;
  inst.EscreveVozIni("modo=venda\r\n");
  bool telaCriada = false;
  PartesPrograma partes;
  partes.InicializaVerificacao = [] { return false; };
  partes.CriaTelaVenda = [&]() -> QWidget* {
    telaCriada = true;
    return nullptr;
  };
  CaminhoBase.clear();
  ScriptedDialogs dlg;  // the library said why; nothing more is shown
  EXPECT_EQ(Executa({}, partes), 1);
  EXPECT_TRUE(FimSolicitado());
  EXPECT_TRUE(CaminhoBase.empty()) << "the base folder was read";
  EXPECT_FALSE(telaCriada);
  EXPECT_EQ(ForApr, nullptr);
  EXPECT_EQ(WinPdv, nullptr);
  EXPECT_FALSE(bde::Session().Active());
}

TEST(Sequencia, AStartUpStepThatRaisesIsShownAndEndsTheProgramCleanly) {
  struct Caso {
    const char* passo;
    Prepara prepara;
    std::string mensagem;
  } casos[] = {
      {"verification library",
       [](core_test::InstalacaoTabelas&, PartesPrograma& p) {
         p.InicializaVerificacao = []() -> bool { throw std::runtime_error("Parar"); };
       },
       "Parar"},
      {"sale screen",
       [](core_test::InstalacaoTabelas&, PartesPrograma& p) {
         p.CriaTelaVenda = []() -> QWidget* { throw std::runtime_error("Tela de venda"); };
       },
       "Tela de venda"},
      {"standard tables",
       [](core_test::InstalacaoTabelas& inst, PartesPrograma&) {
         inst.pdox.criaLanca = "Disco cheio";  // a missing standard table cannot be made
       },
       "Disco cheio"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.passo);
    ScriptedDialogs dlg;
    dlg.expect(ScriptedDialogs::Expectation{c.mensagem.empty() ? std::nullopt : std::optional(c.mensagem),
                                            vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK});
    const int codigo = ParaNoInicio(c.prepara, [](core_test::InstalacaoTabelas& inst) {
      EXPECT_FALSE(rtl::FileExists(inst.prog() + "Temp/VOZ.log"));
    });
    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(dlg.texts().size(), 1u);
  }
}

// A start that stops on its own, with no exception, ends with a code that
// says so; only the operator's leaving at the question about the last
// session ends it as a normal end does.
TEST(Sequencia, AStartThatStopsEndsWithAFailureCodeUnlessTheOperatorLeft) {
  struct Caso {
    const char* passo;
    Prepara prepara;
    int codigo;
    size_t mensagens;  // what the step said, each answered OK
  } casos[] = {
      {"sale screen refusing VOZ.INI",
       [](core_test::InstalacaoTabelas&, PartesPrograma& p) {
         p.CriaTelaVenda = []() -> QWidget* {
           vcl::MessageDlg("Terminal inválido no arquivo VOZ.INI: x", vcl::DlgType::Error, vcl::DlgButtons::OK);
           SolicitaFim();
           return nullptr;
         };
       },
       1, 1},
      {"standard tables without their dictionary",
       [](core_test::InstalacaoTabelas& inst, PartesPrograma&) { rtl::DeleteFile(inst.dados() + "Tabelas/TbStrD.db"); },
       1, 1},
      {"operator leaving at the last session's question",
       [](core_test::InstalacaoTabelas& inst, PartesPrograma&) {
         inst.escreveProg("Temp/VOZ.log", "09/03/26 08:30:15\r\n");
         Ganchos.ExecutaModal = [](QDialog& d) { d.reject(); };
       },
       0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.passo);
    ScriptedDialogs dlg;
    for (size_t i = 0; i < c.mensagens; ++i) dlg.expect(ModalResult::OK);
    EXPECT_EQ(ParaNoInicio(c.prepara), c.codigo);
    EXPECT_EQ(dlg.texts().size(), c.mensagens) << ::testing::PrintToString(dlg.texts());
  }
}

// A VOZ.INI without the station's number, or with an empty one, is told at
// the start, before the login: the station is terminal 000, as is any other
// left so, and they would share its tables unseen.
TEST(Sequencia, AStationWithoutItsNumberIsToldAtTheStart) {
  struct Caso {
    const char* nome;
    std::optional<std::string> terminal;  // nullopt: no key
    bool avisa;
  } casos[] = {{"sem a chave", std::nullopt, true},
               {"vazia", "", true},
               {"em branco", "  ", true},
               {"terminal 000", "0", false},
               {"terminal 007", "7", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ScriptedDialogs dlg;
    if (c.avisa) dlg.expect(kTerminalNaoInformado, vcl::DlgType::Warning, vcl::DlgButtons::OK, ModalResult::OK);
    // The operator leaves at the question about the last session.
    const int codigo = ParaNoInicio([&](core_test::InstalacaoTabelas& inst, PartesPrograma&) {
      ini::TIniFile ini(inst.prog() + "VOZ.INI");
      if (c.terminal)
        ini.WriteString("gerais", "terminal", *c.terminal);
      else
        ini.DeleteKey("gerais", "terminal");
      inst.escreveProg("Temp/VOZ.log", "09/03/26 08:30:15\r\n");
      Ganchos.ExecutaModal = [](QDialog& d) { d.reject(); };
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(dlg.texts().size(), c.avisa ? 1u : 0u) << ::testing::PrintToString(dlg.texts());
  }
}

TEST(Sequencia, TheDemoOperatorLogsInOnAFreshInstallation) {
  core_test::InstalacaoTabelas inst;
  const std::string tabelas = inst.dados() + "Tabelas";
  inst.EscreveVozIni("modo=venda\r\n");
  // Standard tables with one operator and one company; the rest is created.
  core_test::CriaDoDicionario("TbOpr", tabelas, "", false);
  core_test::CriaDoDicionario("TbEmp", tabelas, "", false);
  core_test::CriaDoDicionario("TbRed", tabelas + "/001", "", false);
  tavro::SetSaltFolder(tabelas);
  inst.Linhas(tabelas + "/TbOpr.db",
              {{"cod_opr=1", "nom_opr=ADMIN", "sen_opr=" + tavro::Converte("1234", 8), "niv_opr=0", "emp_opr=1"}});
  inst.Linhas(tabelas + "/TbEmp.db", {{"cod_emp=1", "nom_emp=MERCADO", "niv_emp=0", "cfg_emp=N"}});
  std::string entrou;
  Ganchos.MostraTelaVenda = [&] {
    entrou = OperadorLogado.Nome + "/" + std::to_string(EmpresaAtual) + "/" +
             std::to_string(TabEmpresa && (*TabEmpresa)["TbVenPdv"].Active());
    SolicitaFim();
  };
  // The operator types once the login form stands in the message loop.
  QTimer operador;
  int voltas = 0;
  QObject::connect(&operador, &QTimer::timeout, [&] {
    if (ForApr && ForApr->Barra_Senha->isVisible()) {
      operador.stop();
      ForApr->Ed_Senha->setText("1234");
      ForApr->BtSen1Click();
    } else if (++voltas > 500) {
      ADD_FAILURE() << "the login form never became ready";
      SolicitaFim();
    }
  });
  operador.start(10);
  {
    ScriptedDialogs dlg;
    EXPECT_EQ(Executa({}), 0);
  }
  Ganchos.MostraTelaVenda = nullptr;
  EXPECT_EQ(entrou, "ADMIN/1/1");
  EXPECT_EQ(WinPdv, nullptr);
  EXPECT_EQ(TabPadroes, nullptr);
  EXPECT_FALSE(bde::Session().Active());
  EXPECT_TRUE(rtl::FileExists(inst.prog() + "Temp/VOZ.log"));  // the sale screen deletes it at its close
}

}  // namespace
