// Recording a sale against one fdatasync of a small file on the same disk,
// in alternate rounds of one run:
//   recording of a 50-item sale (header, items with their taxes, three
//   receivables, the client's credit, then the stock write-off; both steps
//   made durable) / fdatasync (goal: < 20)
//   gift-list recording of the same sale, its 50 lines given to 5 couples
//   (bonus, list quantities, gifts outside the lists joining them, the
//   deliveries) / the recording of the sale (goal: < 1)
// The sale and its tables are those of the recording's tests, with 50 lines.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/venda_bench.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"

namespace {

constexpr int kItens = 50;
constexpr int kNoivos = 5;

// The recording tests' fixture, outside a test run.
class Venda : public gravacao_test::Gravacao {
 public:
  void TestBody() override {}
};

struct Fixture {
  Venda venda;
  std::string dir;
  int fd = -1;

  Fixture() {
    dir = voz_bench::BenchDir("gravacao");
    venda.SetUp();
    // Fifty lines of the two goods, each with its taxes to compute.
    venda.w.Venda.Total = voz_bench::LinhasDeVenda(venda.TbTmp, kItens, [](bde::TTable& tmp, int i) {
      tmp.FieldByName(venda::kCampoReserva)->SetAsFloat(0);
      // Each couple's gifts: on its list (every other one delivered at
      // once) or outside it.
      tmp.FieldByName("NOI_TMP")->SetAsInteger(1 + i % kNoivos);
      tmp.FieldByName("SIN_TMP")->SetAsString(i % 4 == 3 ? "S" : "N");
      tmp.FieldByName("ENT_TMP")->SetAsString(i % 2 ? "S" : "N");
    });
    venda.CriaListasPresentes(kNoivos);
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    venda.TearDown();
    voz_bench::RemoveBenchDir(dir);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

bool GravaVenda() {
  Fixture& f = F();
  gravacao_test::ImpressaoDupla impressao;
  gravacao_test::SempreSim dialogos;
  return recording::GravaVendaPedido(f.venda.t, f.venda.w, f.venda.ctx, impressao);
}

// The transfer empties the point of sale's tables after every sale.
void EsvaziaPdv() {
  Fixture& f = F();
  for (bde::TTable* t : {&f.venda.TbVen, &f.venda.TbMsp, &f.venda.TbLan}) {
    t->Refresh();
    t->First();
    while (!t->IsEmpty()) t->Delete();
  }
}

void BM_RecordSale50Items(benchmark::State& state) {
  for (auto _ : state) {
    if (!GravaVenda()) state.SkipWithError("recording failed");
    state.PauseTiming();
    EsvaziaPdv();
    state.ResumeTiming();
  }
}

void BM_Fdatasync(benchmark::State& state) { voz_bench::SyncYardstick(state, F().fd, "1;10/03/2025;30,00;D\n"); }

// After the recordings the tables' logs are still checkpointed in the background: the yardstick
// waits for that, so that it does not measure the disk busy with it.
void BM_FdatasyncQuiet(benchmark::State& state) {
  static const bool waited = [] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return true;
  }();
  (void)waited;
  BM_Fdatasync(state);
}

// Console timings; the table's ratio comes from the alternate rounds in main.
BENCHMARK(BM_Fdatasync)->Name("BM_FdatasyncBefore")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordSale50Items)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FdatasyncQuiet)->Name("BM_FdatasyncAfter")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paradox::crashtest::setSkipSync(false);
  F();  // the tables are built outside the measured runs
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto gravaNs = [] {
    voz_bench::Stopwatch w;
    const bool ok = GravaVenda();
    const double ns = w.ns();
    EsvaziaPdv();
    return ok ? ns : -1.0;
  };
  std::printf("\nsale of %d items\n", kItens);
  voz_bench::Row("recording of a " + std::to_string(kItens) + "-item sale / fdatasync",
                 voz_bench::Alternate(voz_bench::Rounds(11), gravaNs, [] { return voz_bench::SyncNs(F().fd, 5); }),
                 "< 20");
  std::printf("\ngift-list sale of %d lines over %d couples\n", kItens, kNoivos);
  voz_bench::Row("gift-list recording of a " + std::to_string(kItens) + "-line sale / its recording",
                 voz_bench::Alternate(
                     voz_bench::Rounds(11),
                     [] {
                       bde::TTable& entregas = F().venda.TbEntD;
                       entregas.Refresh();
                       const int antes = entregas.RecordCount();
                       const auto t0 = std::chrono::steady_clock::now();
                       gravacao_test::SempreSim dialogos;
                       const bool ok = recording::GravaPresentesVenda(F().venda.presentes, rtl::Date());
                       const double ns =
                           std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
                       entregas.Refresh();
                       // Written: every other line delivered at once.
                       return ok && entregas.RecordCount() == antes + kItens / 2 ? ns : -1.0;
                     },
                     gravaNs),
                 "< 1");
  return 0;
}
