// Recalling an order of 50 items into the sale of mode "caixa" (the order
// read by its number, each item looked up, written as a row of the
// terminal's temporary table and shown as a line), per item, against one
// fdatasync of a small file on the same disk, in alternate rounds of one run
// (goal: < 3). The sale screen and its tables are those of the sale tests.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "pdv/sale/UniPedido.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/bde/field.h"
#include "platform/paradox/env.h"

namespace {

constexpr int kItens = 50;
constexpr int kPedido = 10;

// The sale tests' screen, outside a test run, with one order of 50 items.
class Tela : public venda_test::Venda {
 public:
  void TestBody() override {}
  void Monta() {
    SetUp();
    for (auto [t, nome] : {std::pair{&TbMspPdv, "TbMspPDV"}, {&TbLanRecPdv, "TbLanRecPDV"}, {&TbLcp, "TbLcp"}}) {
      core_test::CriaDoDicionario(nome, pasta, "", false);
      t->TableName = pasta + "/" + nome + ".db";
      t->Open();
    }
    Linhas(TbVenPdv, {{"ped_msa=" + std::to_string(kPedido), "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
    for (int i = 0; i < kItens; ++i)
      Linhas(TbMspPdv, {{"num_msp=" + std::to_string(i + 1), "ped_msp=" + std::to_string(kPedido),
                         "cod_msp=00000" + std::to_string(1 + i % 5), "vlr_msp=" + std::to_string(10 + i),
                         "qtd_msp=2", "des_msp=" + std::to_string(i % 3 * 5)}});
    tabelas.TbMspPdv = &TbMspPdv;
    tabelas.TbLanRecPdv = &TbLanRecPdv;
    tabelas.TbLcp = &TbLcp;
    venda::DefineTabelas(&tabelas);
    Prepara("modo=caixa\r\n", 4);
    w().CodigoDialogo = 12;
    pedido = std::make_unique<venda::TForPedido>(*form);
  }
  // The recalled rows and lines taken away, as an abandoned sale leaves them.
  void Limpa() {
    TbTmpPdv.EmptyTable();
    form->LMDListBox1->clear();
    w().Venda.Total = 0;
  }
  bde::TTable TbMspPdv, TbLanRecPdv, TbLcp;
  std::unique_ptr<venda::TForPedido> pedido;
};

struct Fixture {
  std::string dir;
  Tela tela;
  int fd = -1;
  Fixture() {
    dir = voz_bench::BenchDir("pedido");
    tela.Monta();
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    tela.pedido.reset();
    tela.TearDown();
    voz_bench::RemoveBenchDir(dir);
  }
  // One recall; ns per item, -1 when it did not bring the 50 items.
  double Recupera() {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = tela.pedido->RecuperaPedido(kPedido);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    const bool todos = ok && tela.form->LinhasItens() == kItens;
    tela.Limpa();
    return todos ? ns / kItens : -1;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_RecallOrder50Items(benchmark::State& state) {
  for (auto _ : state)
    if (F().Recupera() < 0) state.SkipWithError("recall failed");
}
void BM_Fdatasync(benchmark::State& state) { voz_bench::SyncYardstick(state, F().fd, "8;000001;10,00;2\n"); }

BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecallOrder50Items)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  paradox::crashtest::setSkipSync(false);
  F();  // the tables and the screen are made outside the measured runs
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\norder of %d items\n", kItens);
  voz_bench::Row("recall of a " + std::to_string(kItens) + "-item order, per item / fdatasync",
                 voz_bench::Alternate(voz_bench::Rounds(11), [] { return F().Recupera(); },
                                      [] { return voz_bench::SyncNs(F().fd, 5); }),
                 "< 3");
  return 0;
}
