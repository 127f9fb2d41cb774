/*
 * Exercises the NFC-e number pool kept in TbNFCE. ReservaNumeroNFCe marks a number as waiting for
 * an order: it reuses the lowest row given back, or else takes the first number from the proposal
 * on that has no row. DevolveNumeroNFCe makes a waiting number available again. The fixture fills
 * the table through Poe with consecutive codes and reads it back through Tabela. Beyond the choice
 * rules, the tests inject disk faults and kills at each write, and run two processes on one table.
 */
#include "pdv/sale/recording/nfce.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"

namespace {

using namespace recording;

// A row to insert: number, order and status. Poe assigns the code.
struct Linha {
  int numero;
  int pedido;
  std::string status;
};

class ReservaNFCe : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = inst.dir.path() + "/Tabelas/001";
    rtl::ForceDirectories(pasta);
    core_test::CriaDoDicionario("TbNFCE", pasta, "", false);
    tb.TableName = pasta + "/TbNFCE.db";
    tb.Open();
  }
  // Appends the rows in order, giving codes from codigo onwards. Tests reset codigo when they
  // switch tables.
  void Poe(const std::vector<Linha>& linhas) {
    for (const Linha& l : linhas) {
      tb.Append();
      tb.FieldByName("COD_NFCE")->SetAsInteger(++codigo);
      tb.FieldByName("NUM_NFCE")->SetAsInteger(l.numero);
      tb.FieldByName("PED_NFCE")->SetAsInteger(l.pedido);
      tb.FieldByName("STA_NFCE")->SetAsString(l.status);
      tb.Post();
    }
  }
  // number -> (order, status, code)
  std::map<int, std::tuple<int, std::string, int>> Tabela() {
    // Refreshes and drops the index order, then reads every row keyed by its number.
    std::map<int, std::tuple<int, std::string, int>> r;
    tb.Refresh();
    tb.SetIndexFieldNames("");
    for (tb.First(); !tb.Eof(); tb.Next())
      r[static_cast<int>(tb.FieldByName("NUM_NFCE")->AsInteger())] = {
          static_cast<int>(tb.FieldByName("PED_NFCE")->AsInteger()), tb.FieldByName("STA_NFCE")->AsString(),
          static_cast<int>(tb.FieldByName("COD_NFCE")->AsInteger())};
    return r;
  }

  core_test::Instalacao inst;
  std::string pasta;
  bde::TTable tb;
  // Last code handed out by Poe.
  int codigo = 0;
};

TEST_F(ReservaNFCe, ChoosesTheLowestFreeNumberElseTheFirstWithoutARow) {
  struct Caso {
    const char* nome;
    std::vector<Linha> antes;
    int proposto;
    int esperado;
  };
  const std::string E = kNFCeEmitida, D = kNFCeDisponivel, A = kNFCeAguardando;
  // "free 7 and 9, 9 proposed" returns 7, the lowest row given back, even below the proposal. With
  // 4, 5, 6 and 8 held, proposal 4 gets 7, the first number from 4 on with no row. A proposal of 0
  // counts as 1.
  const std::vector<Caso> casos = {
      {"empty table", {}, 5, 5},
      {"proposal below 1", {}, 0, 1},
      {"free 7 and 9, 9 proposed", {{7, 0, D}, {8, 3, E}, {9, 0, D}}, 9, 7},
      {"proposed number used", {{4, 1, E}, {5, 2, A}, {6, 3, E}, {8, 4, E}}, 4, 7},
      {"proposal far behind", {{1, 1, E}, {2, 2, E}, {3, 3, E}, {4, 4, E}}, 1, 5},
      {"proposal past the last", {{1, 1, E}}, 9, 9},
  };
  int i = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case gets a fresh table in its own folder, with codes starting again at 1.
    tb.Close();
    const std::string outra = pasta + "/" + std::to_string(++i);
    rtl::ForceDirectories(outra);
    core_test::CriaDoDicionario("TbNFCE", outra, "", false);
    tb.TableName = outra + "/TbNFCE.db";
    tb.Open();
    codigo = 0;
    Poe(c.antes);
    std::string erro;
    EXPECT_EQ(ReservaNumeroNFCe(tb, c.proposto, 77, &erro), c.esperado) << erro;
    auto t = Tabela();
    ASSERT_EQ(t.count(c.esperado), 1u);
    EXPECT_EQ(std::get<0>(t[c.esperado]), 77);
    EXPECT_EQ(std::get<1>(t[c.esperado]), A);
    // On an empty table the new row takes code 1.
    if (c.antes.empty()) {
      EXPECT_EQ(std::get<2>(t[c.esperado]), 1);
    }
    // A row is appended only when the reserved row's code is past the codes 1..n already there;
    // reusing a free row keeps the count.
    EXPECT_EQ(t.size(), c.antes.size() + (std::get<2>(t[c.esperado]) > static_cast<int>(c.antes.size()) ? 1 : 0));
    // No transaction may stay open after a reservation.
    EXPECT_FALSE(bde::Session().InTransaction());
  }
}

TEST_F(ReservaNFCe, TenThousandBehindFindsTheEndBySearch) {
  std::vector<Linha> muitas;
  for (int n = 1; n <= 10000; ++n) muitas.push_back({n, n, kNFCeEmitida});
  Poe(muitas);
  // All of 1..10000 are held, so proposal 1 ends at 10001.
  EXPECT_EQ(ReservaNumeroNFCe(tb, 1, 1, nullptr), 10001);
  // That reservation appended code 10001, so Poe continues at 10002.
  ++codigo;
  Poe({{10003, 5, kNFCeEmitida}});  // a gap right after
  // 10002 is the gap before the appended 10003; the next reservation skips to 10004.
  EXPECT_EQ(ReservaNumeroNFCe(tb, 10, 2, nullptr), 10002);
  EXPECT_EQ(ReservaNumeroNFCe(tb, 10, 3, nullptr), 10004);
}

TEST_F(ReservaNFCe, GivenBackOnlyWhileStillWaitingForItsOrder) {
  Poe({{1, 5, kNFCeAguardando}, {2, 6, kNFCeEmitida}, {3, 7, kNFCeAguardando}});
  std::string erro;
  // Only a row still waiting and held by the same order is given back.
  EXPECT_TRUE(DevolveNumeroNFCe(tb, 1, 5, &erro)) << erro;
  EXPECT_FALSE(DevolveNumeroNFCe(tb, 2, 6, &erro));  // the library moved it on
  EXPECT_FALSE(DevolveNumeroNFCe(tb, 3, 8, &erro));  // another order's
  EXPECT_FALSE(DevolveNumeroNFCe(tb, 4, 8, &erro));
  auto t = Tabela();
  // Given back: order 0, available, code kept, and COS_NFCE cleared.
  EXPECT_EQ(t[1], std::make_tuple(0, std::string(kNFCeDisponivel), 1));
  EXPECT_EQ(std::get<1>(t[2]), kNFCeEmitida);
  EXPECT_EQ(std::get<1>(t[3]), kNFCeAguardando);
  tb.Locate("NUM_NFCE", bde::Variant(int64_t{1}));
  EXPECT_EQ(tb.FieldByName("COS_NFCE")->AsInteger(), 0);
  EXPECT_EQ(ReservaNumeroNFCe(tb, 9, 10, nullptr), 1);  // the given-back row is taken again
}

TEST_F(ReservaNFCe, AFailedWriteReservesNothing) {
  Poe({{1, 1, kNFCeEmitida}});
  const auto antes = Tabela();
  int r = 0, falhas = 0;
  std::string erro;
  // Each trial runs one reservation under an injected disk fault. The check accepts either the one
  // new row (number 2, order 9, code 2) or an error text with the table unchanged. The sweep stops
  // at the first success.
  fault_sweep::Run(fault_sweep::DiskSweep{
      .body =
          [&] {
            erro.clear();
            r = ReservaNumeroNFCe(tb, 1, 9, &erro);
          },
      .check =
          [&](const fault_sweep::Trial&) {
            EXPECT_FALSE(bde::Session().InTransaction());
            if (r != 0) {
              // Past its commit point: the one reservation stands.
              auto esperado = antes;
              esperado[2] = {9, kNFCeAguardando, 2};
              EXPECT_EQ(Tabela(), esperado);
              return;
            }
            ++falhas;
            EXPECT_FALSE(erro.empty());
            EXPECT_EQ(Tabela(), antes);
          },
      .stopWhen = [&] { return r != 0; },
  });
  // At least one trial must fail before the first success.
  EXPECT_GT(falhas, 0);
}

// A reservation killed at each of its writes leaves the table as it was, or
// holding that one reserved row; the next reservation then works on it.
TEST_F(ReservaNFCe, KilledAtEachWriteLeavesTheTableAsBeforeOrWithTheOneReservation) {
  const std::string A = kNFCeAguardando;
  struct Caso {
    const char* nome;
    std::vector<Linha> antes;
    int esperado;
  };
  // Either the free row 2 is taken or 3 is appended; in both cases the next reservation gets 4.
  const std::vector<Caso> casos = {
      {"a free row taken", {{1, 1, kNFCeEmitida}, {2, 0, kNFCeDisponivel}, {3, 3, kNFCeEmitida}}, 2},
      {"a row appended", {{1, 1, kNFCeEmitida}, {2, 2, kNFCeEmitida}}, 3},
  };
  int i = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string outra = pasta + "/k" + std::to_string(++i);
    std::map<int, std::tuple<int, std::string, int>> antes;
    int mortos = 0;
    const long n = kill_sweep::Run({
        .prepare =
            [&] {
              tb.Close();
              rtl::ForceDirectories(outra);
              // The folder is emptied so each trial starts from a new table.
              for (const auto& e : std::filesystem::directory_iterator(outra)) std::filesystem::remove_all(e.path());
              core_test::CriaDoDicionario("TbNFCE", outra, "", false);
              tb.TableName = outra + "/TbNFCE.db";
              tb.Open();
              codigo = 0;
              Poe(c.antes);
              antes = Tabela();
            },
        .op =
            [&] {
              if (ReservaNumeroNFCe(tb, 1, 77, nullptr) != c.esperado) throw std::runtime_error("wrong number");
            },
        .check =
            [&](long k, bool morto) {
              SCOPED_TRACE(k);
              tb.Close();
              tb.Open();
              auto depois = Tabela();
              mortos += morto;
              // A changed table must hold exactly the one reservation. An unchanged table is
              // accepted only when the process was killed.
              if (depois != antes) {
                auto esperado = antes;
                esperado[c.esperado] = {77, A, c.esperado};
                EXPECT_EQ(depois, esperado);
              } else {
                EXPECT_TRUE(morto);
              }
              // Whatever the kill left, the next station's reservation is sound.
              const int seguinte = ReservaNumeroNFCe(tb, 1, 88, nullptr);
              EXPECT_EQ(seguinte, depois == antes ? c.esperado : 4);
            },
        .maxWrites = 400,
    });
    EXPECT_GT(n, 1);
    // At least one trial must end in a kill.
    EXPECT_GT(mortos, 0);
  }
}

// Two stations draw from one pool; every seventh generation fails and gives
// its number back. No number reaches two orders, no code repeats, and every
// number given back is used again.
TEST_F(ReservaNFCe, TwoProcessesShareThePoolAndReuseWhatIsGivenBack) {
  // The fixture's table is closed so only the two stations use it during the run.
  tb.Close();
  const std::string dir = inst.dir.path() + "/";
  const std::string tabela = pasta + "/TbNFCE.db";
  // Builds a station's job: its own session with a private folder and 500 orders from
  // primeiroPedido. It gives back every seventh number (i = 6, 13, ...) and logs an R or D line
  // per number. Any failed call makes the job return false.
  auto trabalho = [&](const std::string& nome, int primeiroPedido) {
    return [=] {
      rtl::ForceDirectories(dir + nome);
      bde::TSession sessao;
      sessao.SetPrivateDir(dir + nome);
      sessao.Open();
      bde::TTable t(&sessao);
      t.TableName = tabela;
      t.Open();
      std::ofstream saida(dir + nome + ".txt");
      for (int i = 0; i < 500; ++i) {
        const int pedido = primeiroPedido + i;
        std::string erro;
        const int n = ReservaNumeroNFCe(t, 1, pedido, &erro);
        if (n <= 0) {
          std::fprintf(stderr, "%s: %s\n", nome.c_str(), erro.c_str());
          return false;
        }
        if (i % 7 == 6) {
          if (!DevolveNumeroNFCe(t, n, pedido, &erro)) return false;
          saida << "D " << n << " " << pedido << "\n";
        } else {
          saida << "R " << n << " " << pedido << "\n";
        }
      }
      return true;
    };
  };
  // Station a runs in a forked child that leaves through _exit, so the parent's exit handlers
  // don't run there, and reports through its exit status. Station b runs through RunInChild
  // meanwhile.
  const pid_t a = fork();
  if (a == 0) {
    bool ok = false;
    try {
      ok = trabalho("a", 1)();
    } catch (...) {
    }
    _exit(ok ? 0 : 1);
  }
  const int rc = rtl_test::RunInChild(trabalho("b", 100001));
  int status = 0;
  waitpid(a, &status, 0);
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::map<int, int> guardados;  // number -> order that kept it
  std::set<int> devolvidos;
  for (const char* nome : {"a.txt", "b.txt"}) {
    std::ifstream in(dir + nome);
    std::string k;
    for (int n, p; in >> k >> n >> p;) {
      if (k == "D") {
        devolvidos.insert(n);
        continue;
      }
      EXPECT_TRUE(guardados.emplace(n, p).second) << "number " << n << " went to two orders";
    }
  }
  // Each station gives back 71 of its 500 (i = 6 up to 496), so 1000 - 142 = 858 numbers are kept.
  EXPECT_EQ(guardados.size(), 1000u - 2 * (500 / 7));
  tb.Open();
  const auto t = Tabela();
  std::set<int> codigos;
  int disponiveis = 0;
  for (const auto& [n, linha] : t) {
    EXPECT_TRUE(codigos.insert(std::get<2>(linha)).second);
    if (std::get<1>(linha) == kNFCeDisponivel) {
      ++disponiveis;
    } else {
      EXPECT_EQ(std::get<0>(linha), guardados.at(n));
    }
  }
  // What was given back before the last reservations was taken again.
  EXPECT_LE(disponiveis, 2);
  // A number given back and still available was never kept by an order.
  for (int n : devolvidos) {
    if (std::get<1>(t.at(n)) == kNFCeDisponivel) {
      EXPECT_EQ(guardados.count(n), 0u);
    }
  }
  // Every row is either kept by its order or available.
  EXPECT_EQ(static_cast<int>(t.size()), static_cast<int>(guardados.size()) + disponiveis);
}

}  // namespace
