// Reserving an NFC-e number in a company's pool of 100 000 issued numbers,
// against one fdatasync of a small file on the same disk, in alternate rounds
// of one run (goal: < 10 each):
//   (a) the proposal current (the number after the last one);
//   (b) the proposal 10 000 behind (a library that does not move nm4_emp);
//   (c) one free number among the issued ones.
// Each reservation is the short transaction the sale's document takes, made
// durable; the pool is the dictionary's TbNFCE.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/sale/recording/nfce.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/paths.h"

namespace {

constexpr uint32_t kEmitidas = 100000;
constexpr int kLivre = 50000;  // the number given back in case (c)

struct Fixture {
  std::string dir;
  bde::TTable tb;
  int ultimo = 0;  // the highest number in the pool
  int pedido = 0;  // a new order for every reservation
  int fd = -1;

  Fixture() {
    dir = voz_bench::BenchDir("nfce");
    const std::string pasta = dir + "/Tabelas/001";
    rtl::ForceDirectories(pasta);
    core_test::CriaDoDicionario("TbNFCE", pasta, "", false);
    {
      auto t = paradox::Table::Open(pasta + "/TbNFCE.db", paradox::OpenMode::Exclusive);
      voz_bench::CarregaLinhas(*t, voz_bench::BenchRows(kEmitidas), [](paradox::Record& r, uint32_t i) {
        r.setInt(0, i + 1);
        r.setInt(1, i + 1);
        r.setInt(2, i + 1);
        r.setInt(3, 1);
        r.setString(4, recording::kNFCeEmitida);
      });
    }
    ultimo = static_cast<int>(voz_bench::BenchRows(kEmitidas));
    pedido = ultimo;
    tb.DatabaseName = pasta;
    tb.TableName = "TbNFCE";
    tb.Open();
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    tb.Close();
    voz_bench::RemoveBenchDir(dir);
  }

  // One reservation from `proposto`; false unless it gave `esperado`.
  bool Reserva(int proposto, int esperado) {
    const int n = recording::ReservaNumeroNFCe(tb, proposto, ++pedido);
    if (n > ultimo) ultimo = n;
    return n == esperado;
  }
  // Number kLivre back in the pool, as a failed generation leaves it.
  void Libera() {
    tb.SetIndexFieldNames("NUM_NFCE");
    if (!tb.FindKey({bde::Variant(int64_t{kLivre})})) return;
    tb.Edit();
    tb.FieldByName("STA_NFCE")->SetAsString(recording::kNFCeDisponivel);
    tb.FieldByName("PED_NFCE")->SetAsInteger(0);
    tb.FieldByName("COS_NFCE")->SetAsInteger(0);
    tb.Post();
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

double Cronometra(const std::function<bool()>& antes, const std::function<bool()>& medido) {
  if (antes && !antes()) return -1;
  voz_bench::Stopwatch w;
  const bool ok = medido();
  const double ns = w.ns();
  return ok ? ns : -1;
}

void BM_ReservaAtual(benchmark::State& state) {
  for (auto _ : state) {
    Fixture& f = F();
    if (!f.Reserva(f.ultimo + 1, f.ultimo + 1)) state.SkipWithError("wrong number");
  }
}
void BM_Fdatasync(benchmark::State& state) { voz_bench::SyncYardstick(state, F().fd, "1;10/03/2025;30,00;D\n"); }

BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReservaAtual)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paradox::crashtest::setSkipSync(false);
  Fixture& f = F();  // the pool is built outside the measured runs
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const int rounds = voz_bench::Rounds(15);
  auto sync = [&] { return voz_bench::SyncNs(f.fd, 3); };
  std::printf("\nNFC-e pool of %u issued numbers\n", voz_bench::BenchRows(kEmitidas));
  voz_bench::Row(
      "NFC-e reservation, proposal current / fdatasync",
      voz_bench::Alternate(
          rounds, [&] { return Cronometra(nullptr, [&] { return f.Reserva(f.ultimo + 1, f.ultimo + 1); }); }, sync),
      "< 10");
  voz_bench::Row(
      "NFC-e reservation, proposal 10 000 behind / fdatasync",
      voz_bench::Alternate(
          rounds, [&] { return Cronometra(nullptr, [&] { return f.Reserva(f.ultimo - 10000, f.ultimo + 1); }); }, sync),
      "< 10");
  voz_bench::Row("NFC-e reservation, one free number among them / fdatasync",
                 voz_bench::Alternate(
                     rounds,
                     [&] {
                       return Cronometra(
                           [&] {
                             f.Libera();
                             return true;
                           },
                           [&] { return f.Reserva(f.ultimo + 1, kLivre); });
                     },
                     sync),
                 "< 10");
  return 0;
}
