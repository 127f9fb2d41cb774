// Item entry and the closing with the fiscal printer in use, printed as
// ratios in the same run, in alternate rounds:
//   the item sent to the simulated printer through the fiscal library
//   (library path, the printer's files on the same disk) and its row written
//   to the terminal's temporary sale table / the same row without a printer
//   (goal: < 3);
//   the closing of a 50-item sale with the printer (total and payment on the
//   coupon, the recording's two steps, the close between them and the
//   VOZ.INI notes) / the recording of the same sale without a printer, as
//   bench_gravacao records it (goal: <= 2, and its syncs, the process's
//   every one but the background checkpoints', within those of the
//   recording without a printer and the notes' four).
// VOZ_BENCH_DIR keeps the files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/venda_bench.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/format/table.h"
#include "platform/vcl/dialogs.h"

namespace {

using paradox::FieldType;
using paradox::Table;

struct Fixture {
  std::string dir;
  bde::TTable tmp;
  core::TWinPdv w;
  int itens = 0;

  Fixture() {
    dir = voz_bench::BenchDir("ecf");
    ecfsim::test::UseFolder(dir);
    ecfsim::test::Reset("MP20FI32");
    ecfsim::test::PreloadRates("MP20FI32", {{'T', 1700}});
    core::DefinePastaPrograma(VOZ_PASTA_BIBLIOTECAS);
    core::ParamGerais.usar_ecf = "sim";
    core::ParamGerais.porta_ecf = "com2";
    core::WinPdv = &w;
    w.Ecf.Modelo = core::tiBematech_II;
    if (!fiscal::CarregaECF() || !fiscal::Impressora().InicializaECF(true)) std::abort();
    const std::string tmpPath = dir + "/TBTMPPDV.DB";
    if (Table::Exists(tmpPath)) Table::Drop(tmpPath);
    paradox::TableDef def;
    def.fields = {{"STA_TMP", FieldType::Short, 2},
                  {"ITE_TMP", FieldType::Alpha, 13},
                  {"VUN_TMP", FieldType::Number, 8},
                  {"QTD_TMP", FieldType::Number, 8},
                  {"NIC_TMP", FieldType::Long, 4}};
    Table::Create(tmpPath, def);
    tmp.DatabaseName = dir;
    tmp.TableName = "TBTMPPDV";
    tmp.Open();
  }
  ~Fixture() {
    tmp.Close();
    fiscal::LiberaECF();
    core::WinPdv = nullptr;
    voz_bench::RemoveBenchDir(dir);
  }
  void Linha(int numero) {
    tmp.Append();
    tmp.FieldByName("STA_TMP")->SetAsInteger(5);
    tmp.FieldByName("ITE_TMP")->SetAsString("001.000100001");
    tmp.FieldByName("VUN_TMP")->SetAsFloat(2.35);
    tmp.FieldByName("QTD_TMP")->SetAsFloat(1.5);
    tmp.FieldByName("NIC_TMP")->SetAsInteger(numero);
    tmp.Post();
    tmp.FlushBuffers();
  }
  // A shop's coupon holds a few dozen items: a new one every 50.
  void Cupom() {
    auto& p = fiscal::Impressora();
    if (itens > 0) {
      p.TotalizaCupomECF(0);
      p.AbortaCupomECF();
    }
    if (!p.AbreCupomECF()) std::abort();
    itens = 0;
  }
};

// A box during the run would be a fault.
struct SemCaixas : vcl::DialogService {
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    std::fprintf(stderr, "unexpected box: %s\n", c.text.c_str());
    std::abort();
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// The recording tests' fixture, outside a test run, with a 50-item sale.
class VendaGravada : public gravacao_test::Gravacao {
 public:
  void TestBody() override {}
};

constexpr int kItens = 50;

// The process's syncs but the background checkpoints' that fell inside: those
// are earlier writes' work.
long Proprias(const voz_bench::Cost& c) { return c.syncs - (c.engineSyncs - c.ownSyncs); }

// "6 (9 times), 7 (2 times)".
std::string Contagens(const std::map<long, int>& m) {
  std::string r;
  for (const auto& [syncs, vezes] : m)
    r += (r.empty() ? "" : ", ") + std::to_string(syncs) + " (" + std::to_string(vezes) +
         (vezes == 1 ? " time)" : " times)");
  return r;
}

struct Fechamento {
  VendaGravada venda;
  std::string ini;
  Fechamento() {
    // The item rounds' coupon is left open: aborted first.
    if (F().itens > 0 && !fiscal::Impressora().AbortaCupomECF()) std::abort();
    F().itens = 0;
    venda.SetUp();
    ini = F().dir + "/VOZ.INI";
    venda.w.Venda.Total = voz_bench::LinhasDeVenda(
        venda.TbTmp, kItens, [](bde::TTable& tmp, int i) { tmp.FieldByName("NIC_TMP")->SetAsInteger(i + 1); });
    venda.w.Ecf.Modelo = core::tiBematech_II;
  }
  // The transfer empties the point of sale's tables after every sale.
  void EsvaziaPdv() {
    for (bde::TTable* t : {&venda.TbVen, &venda.TbMsp, &venda.TbLan}) {
      t->Refresh();
      t->First();
      while (!t->IsEmpty()) t->Delete();
    }
  }
  // As the sale screen notes the coupon: one replace of VOZ.INI.
  void Anota(const char* estado) {
    ini::TIniFile(ini).WriteStrings({{"salvo", "cupom_ecf", *estado ? "1" : ""}, {"salvo", "estado_ecf", estado}});
  }
  // The closing with the printer: its coupon opened and its items sent
  // first, not timed. Nanoseconds, or -1 when it failed.
  double ComImpressora() {
    auto& p = fiscal::Impressora();
    core::WinPdv = &venda.w;
    if (!p.AbreCupomECF()) return -1;
    for (int i = 0; i < kItens; ++i)
      if (!p.VendeItemECF({i % 2 ? "002" : "001", "ITEM", "17,00", "UN", 1, 10.0 + i, 10.0 + i, 0})) return -1;
    Anota("A");
    const double total = venda.w.Venda.Total;
    recording::CupomVenda cupom;
    cupom.numero = p.NumeroCupomECF();
    cupom.paga = [&] { return p.TotalizaCupomECF(total) && p.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, total); };
    bool fechado = false;
    cupom.fecha = [&] {
      Anota("F");
      fechado = p.FechaCupomECF();
    };
    gravacao_test::ImpressaoDupla impressao;
    voz_bench::Stopwatch relogio;
    const voz_bench::Mark inicio;
    const bool ok = recording::GravaVendaPedido(venda.t, venda.w, venda.ctx, impressao, &cupom);
    if (fechado) Anota("");
    const double ns = relogio.ns();
    ++porFechamento[Proprias(voz_bench::Mark().cost - inicio.cost)];
    core::WinPdv = &F().w;
    EsvaziaPdv();
    return ok && fechado ? ns : -1;
  }
  double SemImpressora() {
    gravacao_test::ImpressaoDupla impressao;
    gravacao_test::SempreSim dialogos;
    const voz_bench::Mark inicio;
    const bool ok = recording::GravaVendaPedido(venda.t, venda.w, venda.ctx, impressao);
    const voz_bench::Mark fim;
    const double ns = std::chrono::duration<double, std::nano>(fim.t - inicio.t).count();
    const long proprias = Proprias(fim.cost - inicio.cost);
    syncsSem += proprias;
    ++porGravacao[proprias];
    ++gravacoesSem;
    EsvaziaPdv();
    return ok ? ns : -1;
  }
  void EsqueceSyncs() {
    syncsSem = gravacoesSem = 0;
    porFechamento.clear();
    porGravacao.clear();
  }
  // How many closes (recordings without a printer) made each count of syncs.
  std::map<long, int> porFechamento, porGravacao;
  // The syncs of a recording without a printer, each, its own.
  double SyncsSem() const { return gravacoesSem ? double(syncsSem) / gravacoesSem : -1; }

 private:
  long syncsSem = 0;
  int gravacoesSem = 0;
};

const venda::ItemFiscal kItem{"001.000100001", "ARROZ BRANCO TIPO 1", "17,00", "UN", 1.5, 2.35, 3.53, 0};

// `n` items on the open coupon (a new one, not timed, every 50), ns per item.
double ItensComImpressora(int n) {
  Fixture& f = F();
  double ns = 0;
  for (int i = 0; i < n; ++i) {
    if (f.itens == 0 || f.itens >= 50) f.Cupom();
    const auto t0 = std::chrono::steady_clock::now();
    if (!fiscal::Impressora().VendeItemECF(kItem)) return -1;
    f.Linha(++f.itens);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  return ns / n;
}

void BM_ItemComImpressora(benchmark::State& state) {
  Fixture& f = F();
  const venda::ItemFiscal& item = kItem;
  for (auto _ : state) {
    if (f.itens == 0 || f.itens >= 50) {
      state.PauseTiming();
      f.Cupom();
      state.ResumeTiming();
    }
    if (!fiscal::Impressora().VendeItemECF(item)) state.SkipWithError("item refused");
    f.Linha(++f.itens);
  }
}

void BM_ItemSemImpressora(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) f.Linha(0);
}

// The two interleaved, so both see the same disk.
BENCHMARK(BM_ItemSemImpressora)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemComImpressora)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemSemImpressora)->Unit(benchmark::kMicrosecond)->Name("BM_ItemSemImpressora/depois");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SemCaixas caixas;
  vcl::setDialogs(&caixas);
  F();
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  voz_bench::Row("item with the fiscal printer / the same item without",
                 voz_bench::Alternate(
                     voz_bench::Rounds(11), [] { return ItensComImpressora(20); },
                     [] {
                       const auto t0 = std::chrono::steady_clock::now();
                       for (int i = 0; i < 20; ++i) F().Linha(0);
                       return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                              20;
                     }),
                 "< 3");
  Fechamento fechamento;
  std::printf("\nclosing of a %d-item sale\n", kItens);
  // Its syncs: the recording's without a printer (its two steps, the order
  // finished after the coupon's close), and the VOZ.INI notes "F" and ""
  // (the file's and its folder's each); the background checkpoints' said
  // beside.
  // A first closing of each kind, not counted: it makes what the next ones
  // find made (lock files, the journals' first checkpoint), once a run.
  if (fechamento.ComImpressora() < 0 || fechamento.SemImpressora() < 0) std::fprintf(stderr, "warm-up close failed\n");
  fechamento.EsqueceSyncs();
  const voz_bench::Pair p = voz_bench::Alternate(
      voz_bench::Rounds(11), [&] { return fechamento.ComImpressora(); }, [&] { return fechamento.SemImpressora(); });
  std::printf("the recording without a printer: %.2f syncs of its own\n", fechamento.SyncsSem());
  std::printf(
      "syncs of each close with the printer but the background checkpoints': %s; of each recording without: %s\n",
      Contagens(fechamento.porFechamento).c_str(), Contagens(fechamento.porGravacao).c_str());
  voz_bench::Row("closing of a " + std::to_string(kItens) + "-item sale with the printer / its recording without", p,
                 "<= 2", fechamento.SyncsSem() + 4);
  fechamento.venda.TearDown();
  return 0;
}
