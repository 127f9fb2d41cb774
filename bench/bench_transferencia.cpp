// The transfer of a day's orders to the back office, printed as a ratio:
//   transfer of one order (header, two items, three receivables, the client's
//   credit; every row made durable) / one fdatasync of a small file on the
//   same disk (goal: < 10)
// The day is 1 000 orders (VOZ_BENCH_ROWS changes it); each run transfers a
// fresh copy of the day's point-of-sale and back-office folders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/tests/transferencia_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/paradox/journal.h"

namespace {

namespace fs = std::filesystem;
using transferencia_test::Tabelas;

struct Fixture {
  std::string dir;
  uint32_t pedidos = 1000;
  int fd = -1;

  Fixture() {
    pedidos = voz_bench::BenchRows(pedidos);
    dir = voz_bench::BenchDir("transferencia");
    fs::remove_all(modelo());
    for (const char* p : {"pdv", "emp", "pad"}) fs::create_directories(modelo() + "/" + p);
    paradox::crashtest::setSkipSync(true);  // seeding is not measured
    {
      Tabelas tb(modelo() + "/pdv", modelo() + "/emp", modelo() + "/pad");
      tb.Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=100000"}});
      std::vector<transferencia_test::Linha> clientes;
      for (int c = 1; c <= 50; ++c)
        clientes.push_back({"COD_CLI=" + std::to_string(c), "LCM_CLI=100000", "LCU_CLI=0"});
      tb.Insere("TbCli", clientes);
      int item = 1, lanc = 1;
      for (uint32_t p = 1; p <= pedidos; ++p) {
        const std::string ped = std::to_string(p), cli = std::to_string(1 + p % 50);
        tb.Insere("TbVenPdv", {{"PED_MSA=" + ped, "FLG_MSA=1", "STA_MSA=L", "CLI_MSA=" + cli, "TOT_MSA=90",
                                "DAT_MSA=10/03/2025", "NAT_MSA=5.102"}});
        for (int i = 0; i < 2; ++i)
          tb.Insere("TbMspPdv", {{"NUM_MSP=" + std::to_string(item++), "PED_MSP=" + ped, "COD_MSP=ITEM" + ped,
                                  "QTD_MSP=1", "VLR_MSP=45", "ICM_MSP=17", "VIC_MSP=7,65", "BIC_MSP=45",
                                  "RSV_MSP=S"}});
        for (int d : {30, 60, 90})
          tb.Insere("TbLanRecPdv", {{"NUM_LAN=" + std::to_string(lanc++), "PED_LAN=" + ped, "CCF_LAN=" + cli,
                                     "VAL_LAN=30", "D_C_LAN=D", "BAI_LAN=N", "DUP_LAN=" + std::to_string(d),
                                     p % 2 ? "ASS_OPR=65535" : "ASS_OPR=0"}});
      }
    }
    paradox::crashtest::setSkipSync(false);
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    voz_bench::RemoveBenchDir(dir);
  }
  std::string modelo() const { return dir + "/modelo"; }
  std::string copia() const { return dir + "/copia"; }
  std::unique_ptr<Tabelas> NovaCopia() {
    fs::remove_all(copia());
    fs::copy(modelo(), copia(), fs::copy_options::recursive);
    return std::make_unique<Tabelas>(copia() + "/pdv", copia() + "/emp", copia() + "/pad", nullptr, false);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// One iteration is the whole day; the ratio divides by the order count.
void BM_TransferDay(benchmark::State& state) {
  Fixture& f = F();
  core::TWinPdv w;
  w.Modo = 3;
  for (auto _ : state) {
    state.PauseTiming();
    auto tb = f.NovaCopia();
    state.ResumeTiming();
    if (!recording::TransfereRetaguarda(w, tb->t)) state.SkipWithError("transfer failed");
    state.PauseTiming();
    if (tb->t.TbVenda->RecordCount() != static_cast<int>(f.pedidos)) state.SkipWithError("orders missing");
    tb.reset();
    state.ResumeTiming();
  }
}

void BM_Fdatasync(benchmark::State& state) { voz_bench::SyncYardstick(state, F().fd, "1;10/03/2025;30,00;D\n"); }

BENCHMARK(BM_TransferDay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  F();  // the day's folders are built outside the measured runs
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const double porPedido = rep.ns["BM_TransferDay/iterations:3"] / F().pedidos;
  const double sync = rep.ns["BM_Fdatasync"];
  std::printf("\norders: %u\n", F().pedidos);
  std::printf("transfer per order / fdatasync = %.2f  (goal < 10)\n",
              porPedido > 0 && sync > 0 ? porPedido / sync : -1.0);
  return 0;
}
