/*
 * Tests the table lock semaphore: TravaTabelas and DestravaTabelas keep one file per owner, made
 * of fixed-size "NAME=operator" records padded with NULs. The hooks set in SetUp give each name an
 * owner (0 for the standard tables, 1 for the company tables), supply operator details, and record
 * waits instead of sleeping. aoEsperar lets a test change a file or free a child process in the
 * middle of a wait. The cases cover record reuse, exact name matching, another holder, a file held
 * by another process, rolling back partial calls, and two real processes sharing a counter.
 */
#include "pdv/core/semaforo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "pdv/core/ganchos.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/tests/dialogos_semaforo.h"
#include "pdv/core/tests/fixture.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// The standard tables own TbEmp and TbOpr; the company module TbLcp... of 001.
int Dono(const std::string& nome) {
  // Names arrive already trimmed and uppercased. The -2 for anything else is the owner the tests
  // use for unknown names.
  if (nome == "TBEMP" || nome == "TBOPR") return 0;
  if (nome.rfind("TBMSP", 0) == 0 || nome == "TBLCP" || nome == "TBCXP") return 1;
  return -2;
}

// Only operator 5 exists; the padded department shows that the question trims it.
bool Operadores(int codigo, std::string& nome, std::string& dep, std::string& ramal) {
  if (codigo != 5) return false;
  nome = "MARIA";
  dep = " Vendas ";
  ramal = "";
  return true;
}

class Semaforos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test uses its own data folder with company 001, as operator 7.
    DiretorioDados = inst.dir.path() + "/dados/";
    rtl::ForceDirectories(DiretorioDados + "Tabelas/001");
    TravamentoAtivo = true;
    EmpresaAtual = 1;
    OperadorLogado.Codigo = 7;
    Ganchos.DonoComponente = Dono;
    Ganchos.DadosOperador = Operadores;
    Ganchos.Espera = [this](int ms) {
      esperas.push_back(ms);
      if (aoEsperar) aoEsperar();
    };
  }
  std::string Conteudo(int dono) {
    std::ifstream in(ArquivoSemaforo(dono), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Pads to the fixed record length with NULs, so contents can be compared byte for byte with what
  // the lock functions write.
  static std::string Registro(const std::string& texto) {
    std::string r = texto;
    r.resize(kTamanhoRegistroSemaforo, '\0');
    return r;
  }
  void Escreve(int dono, const std::string& conteudo) {
    std::ofstream(ArquivoSemaforo(dono), std::ios::binary) << conteudo;
  }

  core_test::Instalacao inst;
  TGuardaGanchos ganchos;
  std::vector<int> esperas;
  std::function<void()> aoEsperar;
};

TEST_F(Semaforos, SwitchedOffDoesNothing) {
  TravamentoAtivo = false;
  EXPECT_TRUE(TravaTabelas({"TbEmp"}));
  EXPECT_TRUE(DestravaTabelas({"TbEmp"}));
  EXPECT_FALSE(rtl::FileExists(ArquivoSemaforo(0)));
}

TEST_F(Semaforos, RecordsAreWrittenReusedAndReleasedInPlace) {
  EXPECT_EQ(ArquivoSemaforo(1), DiretorioDados + "Tabelas/001/Semaforo.trv");
  // Surrounding spaces and case are normalized, so " TbLcp " is stored as TBLCP.
  ASSERT_TRUE(TravaTabelas({" TbLcp "}));
  EXPECT_EQ(Conteudo(1), Registro("TBLCP=7"));
  ASSERT_TRUE(DestravaTabelas({"tblcp"}));
  // A release keeps the record in place with holder 0 instead of removing it.
  EXPECT_EQ(Conteudo(1), Registro("TBLCP=0"));
  // A free record is reused; the holder's own record is taken again at once.
  ASSERT_TRUE(TravaTabelas({"TbLcp"}));
  // Locking a name the operator already holds succeeds without any wait and leaves a single
  // record.
  ASSERT_TRUE(TravaTabelas({"TbLcp"}));
  EXPECT_EQ(Conteudo(1), Registro("TBLCP=7"));
  EXPECT_TRUE(esperas.empty());
  // Releasing when there is no file does nothing.
  EXPECT_TRUE(DestravaTabelas({"TbEmp"}));
  EXPECT_FALSE(rtl::FileExists(ArquivoSemaforo(0)));
}

TEST_F(Semaforos, NamesMatchExactlyNotAsPrefixes) {
  // Both records start with TBMSP, yet a new record is appended after them.
  Escreve(1, Registro("TBMSPPDV=3") + Registro("TBMSP2=5"));
  ASSERT_TRUE(TravaTabelas({"TbMsp"}));  // neither record is TbMsp's
  EXPECT_TRUE(esperas.empty());
  EXPECT_EQ(Conteudo(1), Registro("TBMSPPDV=3") + Registro("TBMSP2=5") + Registro("TBMSP=7"));
  ASSERT_TRUE(DestravaTabelas({"TbMsp"}));
  EXPECT_EQ(Conteudo(1), Registro("TBMSPPDV=3") + Registro("TBMSP2=5") + Registro("TBMSP=0"));
}

TEST_F(Semaforos, ReleaseWritesZeroWhoeverHoldsIt) {
  // Release does not check the holder, so operator 7 frees operator 5's record.
  Escreve(0, Registro("TBEMP=5"));
  ASSERT_TRUE(DestravaTabelas({"TbEmp"}));
  EXPECT_EQ(Conteudo(0), Registro("TBEMP=0"));
}

TEST_F(Semaforos, AnotherHolderMeansFiftyWaitsThenTheQuestionNamingHim) {
  Escreve(0, Registro("TBEMP=5"));
  const std::string pergunta =
      "ERRO DE TRAVAMENTO\r\nOperador MARIA do departamento Vendas\r\n"
      "está travando o registro desejado.\r\nPara continuar tentando escolha \"Sim\".\r\n"
      "Para abortar o processo escolha \"Não\".";
  {
    ScriptedDialogs dlg;
    dlg.expect(pergunta, vcl::DlgType::Warning, vcl::DlgButtons::YesNo, ModalResult::No);
    // TbLcp is taken first; answering No releases it again.
    EXPECT_FALSE(TravaTabelas({"TbLcp", "TbEmp"}));
  }
  // A different holder causes 50 waits of one second before the question. No returns false and
  // frees TbLcp, which this same call had taken, and the cursor depth back at 0 shows the busy
  // cursor was restored.
  EXPECT_EQ(esperas, std::vector<int>(50, 1000));
  EXPECT_EQ(Conteudo(1), Registro("TBLCP=0"));
  EXPECT_EQ(Conteudo(0), Registro("TBEMP=5"));
  EXPECT_EQ(vcl::cursorDepth(), 0);

  // Yes goes on trying; the holder lets go after a few more waits.
  esperas.clear();
  // After Yes the tries resume; the record is freed during the 53rd wait, so the next try takes
  // it.
  aoEsperar = [this] {
    if (esperas.size() == 53) Escreve(0, Registro("TBEMP=0"));
  };
  {
    ScriptedDialogs dlg;
    dlg.expect(pergunta, ModalResult::Yes);
    EXPECT_TRUE(TravaTabelas({"TbEmp"}));
  }
  EXPECT_EQ(esperas.size(), 53u);
  EXPECT_EQ(Conteudo(0), Registro("TBEMP=7"));
}

TEST_F(Semaforos, FileHeldByAnotherProcessThenTheFileQuestion) {
  const std::string arquivo = ArquivoSemaforo(0);
  // The child opens the owner-0 file with DenyAll and keeps it open until release(); the static
  // keeps the handle alive in the child after the lambda returns.
  rtl_test::HeldByChild filho([&] {
    static rtl::SharedFile f;
    return rtl::SharedFile::TryOpen(arquivo, rtl::Access::ReadWrite, rtl::ShareMode::DenyAll, f,
                                    rtl::Create::OpenOrCreate);
  });
  ASSERT_TRUE(filho.ready());
  const std::string pergunta =
      "ERRO DE TRAVAMENTO\r\nNão foi possível acessar o controle de travamentos (semáforo)!\r\n"
      "Para continuar tentando escolha \"Sim\".\r\nPara abortar o processo escolha \"Não\".";
  {
    ScriptedDialogs dlg;
    dlg.expect(pergunta, vcl::DlgType::Warning, vcl::DlgButtons::YesNo, ModalResult::No);
    EXPECT_FALSE(TravaTabelas({"TbEmp"}));
  }
  // A held file gives the same 50 one-second waits and a Warning question.
  EXPECT_EQ(esperas, std::vector<int>(50, 1000));
  esperas.clear();
  {
    ScriptedDialogs dlg;
    dlg.expect(pergunta, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::No);
    EXPECT_FALSE(DestravaTabelas({"TbEmp"}));
  }
  // Release retries differently: 50 waits of 30 ms and a Confirmation question.
  EXPECT_EQ(esperas, std::vector<int>(50, 30));
  // Once the other process lets go, the lock is taken.
  esperas.clear();
  aoEsperar = [&] { filho.release(); };
  EXPECT_TRUE(TravaTabelas({"TbEmp"}));
  // The child lets go at the first wait, so exactly one wait happens.
  EXPECT_EQ(esperas.size(), 1u);
}

// A call of several names asks only with none of them held: another station
// never waits on this operator's answer, whichever way he answers.
TEST_F(Semaforos, NoNameOfTheCallIsHeldWhileItAsks) {
  const std::string arquivo = ArquivoSemaforo(0);
  for (const bool arquivoPreso : {false, true}) {
    for (const ModalResult resposta : {ModalResult::No, ModalResult::Yes}) {
      SCOPED_TRACE(std::string(arquivoPreso ? "file busy" : "held by 5") +
                   (resposta == ModalResult::Yes ? " Yes" : " No"));
      // Each round starts with an empty company file and an owner-0 file that is either empty
      // (held by the child) or held by operator 5.
      Escreve(1, "");
      Escreve(0, arquivoPreso ? "" : Registro("TBEMP=5"));
      std::unique_ptr<rtl_test::HeldByChild> filho;
      if (arquivoPreso) {
        filho = std::make_unique<rtl_test::HeldByChild>([&] {
          static rtl::SharedFile f;
          return rtl::SharedFile::TryOpen(arquivo, rtl::Access::ReadWrite, rtl::ShareMode::DenyAll, f,
                                          rtl::Create::OpenOrCreate);
        });
        ASSERT_TRUE(filho->ready());
      }
      esperas.clear();
      // The last word of each entry it records is read below as TBLCP's holder at the moment the
      // question was shown.
      core_test::DialogosComSemaforo perguntas("TBLCP", {resposta});
      // After the answer the other side lets go at the next wait.
      aoEsperar = [&] {
        // Before the question the waits change nothing, so the first round of tries fails.
        if (perguntas.vistos.empty()) return;
        if (filho) filho->release();
        Escreve(0, Registro("TBEMP=0"));
      };
      EXPECT_EQ(TravaTabelas({"TbLcp", "TbEmp"}), resposta == ModalResult::Yes);
      ASSERT_EQ(perguntas.vistos.size(), 1u);
      const std::string& visto = perguntas.vistos[0];
      EXPECT_EQ(visto.substr(visto.rfind(' ') + 1), "0") << visto;  // TBLCP free while asked
      // Yes ends with both names held by 7; No leaves TBLCP freed.
      EXPECT_EQ(Conteudo(1), Registro(resposta == ModalResult::Yes ? "TBLCP=7" : "TBLCP=0"));
      if (resposta == ModalResult::Yes) {
        EXPECT_EQ(Conteudo(0), Registro("TBEMP=7"));
      }
      EXPECT_EQ(vcl::cursorDepth(), 0);
      // The hook captures this iteration's locals by reference, so it must not outlive them.
      aoEsperar = nullptr;
    }
  }
}

// A name that cannot be locked refuses the call with no name of it taken,
// also while its message is on screen.
TEST_F(Semaforos, AFailedCallLeavesNoNameTaken) {
  EmpresaAtual = 0;
  Escreve(1, "");
  {
    core_test::DialogosComSemaforo dlg("TBLCP");
    // TbXyz has no owner, so the call fails; TbLcp must not be left behind, not even while the
    // message is shown.
    EXPECT_FALSE(TravaTabelas({"TbLcp", "TbXyz"}));
    EXPECT_EQ(dlg.vistos, std::vector<std::string>{"ERRO DE TRAVAMENTO DE ARQUIVOS -1"});
  }
  // The file stays empty, so no record for TbLcp was kept.
  EXPECT_EQ(Conteudo(1), "");
  // A name the operator held before the call stays his.
  Escreve(1, Registro("TBLCP=7"));
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);
    EXPECT_FALSE(TravaTabelas({"TbLcp", "TbXyz"}));
  }
  // A record held before the call keeps operator 7 and is not reset to 0.
  EXPECT_EQ(Conteudo(1), Registro("TBLCP=7"));
}

TEST_F(Semaforos, UnknownOwnerAndNamesThatDoNotFit) {
  EmpresaAtual = 0;
  {
    ScriptedDialogs dlg;
    dlg.expect("ERRO DE TRAVAMENTO DE ARQUIVOS\r\nNão foi possível encontrar objeto TBXYZ", vcl::DlgType::Error,
               vcl::DlgButtons::OK, ModalResult::OK);
    EXPECT_FALSE(TravaTabelas({"TbXyz"}));
  }
  OperadorLogado.Codigo = 123456;
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);
    // The long name with a six-digit operator is refused with one dialog, and no owner-0 file is
    // written.
    EXPECT_FALSE(TravaTabelas({"TbEmpresasFilial"}));
  }
  EXPECT_FALSE(rtl::FileExists(ArquivoSemaforo(0)));
}

// Answers Yes to every question (a long wait in a contention run).
class SempreSim : public vcl::DialogService {
 public:
  // Installed with vcl::setDialogs in each child, so every contention question is answered Yes.
  vcl::ModalResult show(const vcl::DialogCall&) override { return vcl::ModalResult::Yes; }
};

// Two processes, operators 5 and 7, each add 1 to a counter file 150 times
// under the TbEmp lock. Without mutual exclusion increments get lost.
TEST_F(Semaforos, TwoProcessesContendForTbEmp) {
  // Operator 5 runs in a forked child and operator 9 through RunInChild. Waits sleep 200 µs so the
  // processes really contend, and only mutual exclusion gives 2 × 150 = 300 with TBEMP left free.
  const std::string contador = DiretorioDados + "contador.txt";
  std::ofstream(contador) << 0;
  Ganchos.Espera = [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
  auto trabalho = [contador](int operador) {
    return [contador, operador] {
      SempreSim sim;
      vcl::setDialogs(&sim);
      OperadorLogado.Codigo = operador;
      for (int i = 0; i < 150; ++i) {
        if (!TravaTabelas({"TbEmp"})) return false;
        int n = 0;
        std::ifstream(contador) >> n;
        // Yielding between the read and the write widens the window in which a lost increment
        // would show.
        std::this_thread::yield();
        std::ofstream(contador) << n + 1;
        if (!DestravaTabelas({"TbEmp"})) return false;
      }
      return true;
    };
  };
  const pid_t a = fork();
  // _exit ends the forked child without running the parent's atexit handlers or static
  // destructors.
  if (a == 0) _exit(trabalho(5)() ? 0 : 1);
  const int rc = rtl_test::RunInChild(trabalho(9));
  int status = 0;
  waitpid(a, &status, 0);
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int n = 0;
  std::ifstream(contador) >> n;
  EXPECT_EQ(n, 300);
  EXPECT_EQ(Conteudo(0), Registro("TBEMP=0"));
}

}  // namespace
