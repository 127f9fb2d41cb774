// A transfer killed at each of its writes and run again leaves the back office
// as one clean run does; two processes recording and transferring orders on
// one shared folder lose nothing and number nothing twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "pdv/sale/recording/cabecalho.h"
#include "pdv/sale/recording/tests/transferencia_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/bde/field.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/paradox/tests/other_machine_env.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using transferencia_test::Linha;
using transferencia_test::Tabelas;
namespace fs = std::filesystem;

// The day's rows: an order keeping its number, one renumbered, a cancelled
// coupon, a receivable without order, cheques (one copied before).
void Semeia(Tabelas& tb) {
  tb.Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=500"}});
  tb.Insere("TbCli", {{"COD_CLI=7", "LCM_CLI=1000", "LCU_CLI=100"}});
  tb.Insere("TbMsp", {{"NUM_MSP=40", "PED_MSP=1"}});
  tb.Insere("TbLanRec", {{"NUM_LAN=70", "PED_LAN=1"}});
  tb.Insere("TbVenPdv", {{"PED_MSA=11", "FLG_MSA=1", "STA_MSA=L", "CLI_MSA=7", "TOT_MSA=30"},
                         {"PED_MSA=12", "FLG_MSA=2", "STA_MSA=L", "CLI_MSA=7", "TOT_MSA=20", "NNF_MSA=5"},
                         {"PED_MSA=13", "FLG_MSA=1", "STA_MSA=C", "NNF_MSA=6", "TOT_MSA=9"}});
  tb.Insere("TbMspPdv", {{"NUM_MSP=1", "PED_MSP=11", "COD_MSP=A", "RSV_MSP=L"},
                         {"NUM_MSP=2", "PED_MSP=11", "COD_MSP=B", "BAI_MSP=S"},
                         {"NUM_MSP=3", "PED_MSP=12", "COD_MSP=C", "RSV_MSP=S"},
                         {"NUM_MSP=4", "PED_MSP=13", "COD_MSP=D", "ICM_MSP=17", "VIC_MSP=1,7", "BIC_MSP=10"},
                         {"NUM_MSP=5", "PED_MSP=13", "COD_MSP=E", "ICM_MSP=7", "VIC_MSP=0,7", "BIC_MSP=10"}});
  tb.Insere("TbLanRecPdv", {{"NUM_LAN=1", "PED_LAN=11", "CCF_LAN=7", "VAL_LAN=30", "D_C_LAN=D"},
                            {"NUM_LAN=2", "PED_LAN=12", "CCF_LAN=7", "VAL_LAN=20", "ASS_OPR=65535"},
                            {"NUM_LAN=3", "PED_LAN=99", "CCF_LAN=7", "VAL_LAN=5", "D_C_LAN=D"}});
  tb.Insere("TbChqRecPdv", {{"LAN_CHQ=1", "NUM_CHQ=111", "VAL_CHQ=50"},
                            {"LAN_CHQ=2", "NUM_CHQ=222", "SIT_CHQ=S"},
                            {"LAN_CHQ=3", "NUM_CHQ=333", "VAL_CHQ=25"}});
}

// Three small folders (point of sale, company, standard tables) seeded once
// and copied afresh for every run; the company's and the standard tables
// under `dados` ("dados/": a folder of their own, as the shared one).
class Copias {
 public:
  explicit Copias(const std::string& dados = "") : dados_(dados) {
    for (const std::string& p : {std::string("pdv"), dados_ + "emp", dados_ + "pad"})
      fs::create_directories(modelo() + "/" + p);
    Tabelas tb(modelo() + "/pdv", modelo() + "/" + dados_ + "emp", modelo() + "/" + dados_ + "pad");
    Semeia(tb);
  }
  void Nova() {
    fs::remove_all(raiz());
    fs::copy(modelo(), raiz(), fs::copy_options::recursive);
  }
  std::unique_ptr<Tabelas> Abre(bde::TSession* s = nullptr) {
    return std::make_unique<Tabelas>(raiz() + "/pdv", raiz() + "/" + dados_ + "emp", raiz() + "/" + dados_ + "pad", s,
                                     false);
  }
  std::string modelo() const { return dir_.path() + "/modelo"; }
  std::string raiz() const { return dir_.path() + "/copia"; }

 private:
  rtl_test::TempDir dir_;
  std::string dados_;
};

class TransferenciaInterrompida : public ::testing::Test {
 protected:
  void SetUp() override { w.Modo = core::modoPedido; }
  core::TWinPdv w;
  vcl::testing::ScriptedDialogs dlg;
};

// Killed at every third write (each in the long run).
TEST_F(TransferenciaInterrompida, KilledAtSampledWritesThenRunAgainEqualsOneCleanRun) {
  Copias copia;
  copia.Nova();
  std::string limpo;
  long escritas = 0;
  {
    auto tb = copia.Abre();
    const long antes = paradox::crashtest::writesSoFar();
    ASSERT_TRUE(recording::TransfereRetaguarda(w, tb->t));
    escritas = paradox::crashtest::writesSoFar() - antes;
    limpo = tb->Estado();
  }
  // The clean run moved everything once.
  EXPECT_NE(limpo.find("ped_msa=501;"), std::string::npos);
  EXPECT_NE(limpo.find("lcu_cli=135;"), std::string::npos);  // 100 + 30 + 5: 20 was charged at recording
  ASSERT_GT(escritas, 20);
  RecordProperty("escritas", static_cast<int>(escritas));

  int mortos = 0;
  const long fim = kill_sweep::Run({
      .prepare = [&] { copia.Nova(); },
      .op =
          [&] {
            auto tb = copia.Abre();
            if (!recording::TransfereRetaguarda(w, tb->t)) throw std::runtime_error("not transferred");
          },
      .check =
          [&](long, bool morto) {
            mortos += morto;
            auto tb = copia.Abre();
            ASSERT_TRUE(recording::TransfereRetaguarda(w, tb->t));
            ASSERT_EQ(tb->Estado(), limpo);
          },
      .maxWrites = escritas + 50,
      .every = 3,
  });
  EXPECT_GT(fim, 0);
  EXPECT_GT(mortos, escritas / 2 / fault_sweep::Stride(3));
}

}  // namespace

namespace {

// Two processes record orders into the same point-of-sale tables (numbers
// from the company row's allocation) and transfer between recordings; after
// a last transfer every order is in the back office once, with its item and
// receivable, and the credit is charged once per receivable.
TEST(TransferenciaConcorrente, TwoProcessesRecordAndTransferOnOneFolder) {
  rtl_test::TempDir dir;
  const std::string pdv = dir.path() + "/pdv", emp = dir.path() + "/emp", pad = dir.path() + "/pad";
  for (const std::string& p : {pdv, emp, pad}) fs::create_directories(p);
  {
    Tabelas tb(pdv, emp, pad);
    tb.Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=500"}});
    tb.Insere("TbCli", {{"COD_CLI=7", "LCM_CLI=100000", "LCU_CLI=0"}});
  }
  constexpr int kPedidos = 30;
  auto trabalho = [&](const std::string& nome) -> int {
    const std::string privada = dir.path() + "/" + nome;
    fs::create_directories(privada);
    bde::TSession sessao;
    sessao.SetPrivateDir(privada);
    sessao.Open();
    Tabelas tb(pdv, emp, pad, &sessao, false);
    core::TWinPdv w;
    w.Modo = core::modoPedido;
    int falhas = 0;
    for (int i = 0; i < kPedidos; ++i) {
      sessao.StartTransaction();
      const int ped = recording::ProximoNumeroPedido(tb["TbEmp"], 1);
      if (ped < 0) return 10;
      const std::string p = std::to_string(ped);
      tb.Insere("TbVenPdv", {{"PED_MSA=" + p, "FLG_MSA=1", "STA_MSA=L", "CLI_MSA=7", "OBS_MSA=" + nome}});
      tb.Insere("TbMspPdv", {{"NUM_MSP=" + std::to_string(tb["TbMspPdv"].NextNumber("NUM_MSP")), "PED_MSP=" + p,
                              "COD_MSP=" + nome + std::to_string(i)}});
      tb["TbLanRecPdv"].Append();
      tb["TbLanRecPdv"].FieldByName("NUM_LAN")->SetAsInteger(tb["TbLanRecPdv"].NextNumber("NUM_LAN"));
      tb["TbLanRecPdv"].FieldByName("PED_LAN")->SetAsInteger(ped);
      tb["TbLanRecPdv"].FieldByName("CCF_LAN")->SetAsInteger(7);
      tb["TbLanRecPdv"].FieldByName("VAL_LAN")->SetAsInteger(1);
      tb["TbLanRecPdv"].Post();
      sessao.Commit();
      if (i % 2 == 1 && !recording::TransfereRetaguarda(w, tb.t)) ++falhas;
    }
    if (!recording::TransfereRetaguarda(w, tb.t)) ++falhas;
    return falhas;
  };
  vcl::testing::ScriptedDialogs dlg;
  std::vector<pid_t> filhos;
  for (const char* nome : {"a", "b"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 20;
      try {
        rc = trabalho(nome);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", nome, e.what());
      }
      _exit(rc);
    }
    filhos.push_back(pid);
  }
  for (pid_t pid : filhos) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "transfers that failed, or the child's error";
  }
  core::TWinPdv w;
  w.Modo = core::modoPedido;
  Tabelas tb(pdv, emp, pad, nullptr, false);
  ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  std::set<int64_t> pedidos, itens, lancamentos;
  for (tb["TbVenda"].First(); !tb["TbVenda"].Eof(); tb["TbVenda"].Next())
    pedidos.insert(tb["TbVenda"].FieldByName("PED_MSA")->AsInteger());
  for (tb["TbMsp"].First(); !tb["TbMsp"].Eof(); tb["TbMsp"].Next())
    itens.insert(tb["TbMsp"].FieldByName("PED_MSP")->AsInteger());
  for (tb["TbLanRec"].First(); !tb["TbLanRec"].Eof(); tb["TbLanRec"].Next())
    lancamentos.insert(tb["TbLanRec"].FieldByName("PED_LAN")->AsInteger());
  std::set<int64_t> esperados;
  for (int n = 501; n <= 500 + 2 * kPedidos; ++n) esperados.insert(n);
  EXPECT_EQ(pedidos, esperados);
  EXPECT_EQ(tb["TbVenda"].RecordCount(), 2 * kPedidos);
  EXPECT_EQ(itens, esperados);
  EXPECT_EQ(tb["TbMsp"].RecordCount(), 2 * kPedidos);
  EXPECT_EQ(lancamentos, esperados);
  EXPECT_EQ(tb["TbLanRec"].RecordCount(), 2 * kPedidos);
  ASSERT_TRUE(tb["TbCli"].Locate("COD_CLI", bde::Variant(int64_t{7})));
  EXPECT_EQ(tb["TbCli"].FieldByName("LCU_CLI")->AsInteger(), 2 * kPedidos);
  for (const char* local : {"TbVenPdv", "TbMspPdv", "TbLanRecPdv"}) EXPECT_EQ(tb[local].RecordCount(), 0) << local;
}

// The back office's and the standard tables lie in the folder every station
// reaches (the session's network folder), the point of sale's in the
// station's own. The transfer is killed at every third of its writes (each
// one in the long run); another station, on another machine, opens the back
// office's tables without this station's folder; then this station starts
// again and transfers: the back office is as one clean run leaves it, nothing
// lost and nothing twice.
TEST_F(TransferenciaInterrompida, AnotherStationOpeningTheBackOfficeAfterAKillAtSampledWritesChangesNothing) {
  Copias copia("dados/");
  const std::string dados = copia.raiz() + "/dados", pdv = copia.raiz() + "/pdv", longe = copia.raiz() + "/longe";
  auto transfere = [&] {
    bde::TSession estacao;
    estacao.SetNetFileDir(dados);
    auto tb = copia.Abre(&estacao);
    return recording::TransfereRetaguarda(w, tb->t);
  };
  copia.Nova();
  std::string limpo;
  long escritas = 0;
  {
    bde::TSession estacao;
    estacao.SetNetFileDir(dados);
    auto tb = copia.Abre(&estacao);
    const long antes = paradox::crashtest::writesSoFar();
    ASSERT_TRUE(recording::TransfereRetaguarda(w, tb->t));
    escritas = paradox::crashtest::writesSoFar() - antes;
    limpo = tb->Estado();
  }
  int mortos = 0;
  const long fim = kill_sweep::Run({
      .prepare = [&] { copia.Nova(); },
      .op =
          [&] {
            if (!transfere()) throw std::runtime_error("not transferred");
          },
      .check =
          [&](long, bool morto) {
            mortos += morto;
            fs::rename(pdv, longe);
            kill_sweep::KilledAt(0, [&] {
              static paradox::OtherMachineEnv outra;
              bde::TSession b;
              b.SetEnv(&outra);
              // Opening a table settles what the killed station left.
              for (const char* pasta : {"emp", "pad"})
                for (const auto& f : fs::directory_iterator(dados + "/" + pasta)) {
                  if (f.path().extension() != ".db") continue;
                  bde::TTable t(&b);
                  t.DatabaseName = f.path().parent_path().string();
                  t.TableName = f.path().filename().string();
                  t.Open();
                }
            });
            fs::rename(longe, pdv);
            ASSERT_TRUE(transfere());
            ASSERT_EQ(copia.Abre()->Estado(), limpo);
          },
      .maxWrites = escritas + 50,
      .every = 3,
  });
  EXPECT_GT(fim, 0);
  EXPECT_GT(mortos, escritas / 6);
}

}  // namespace
