// The product form's browse grid under the filter a save leaves: the work of
// one Down key (next product, MostraProduto with its footer) on 1 000 and on
// 100 000 products, printed as milliseconds per product and as the ratio of
// the two (goal < 3). An include's save at both sizes is printed beside it,
// for information. VOZ_BENCH_ROWS changes the larger count.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/products/UniIte.h"
#include "pdv/products/ganchos_produto.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "roredez/grid/DBGrid3D.h"

namespace {

// Builds the product code both TbIte and TbSit rows use, so each stock row matches its product:
// "001." plus a four-digit block (1 + i / 50000) and a five-digit position (1 + i % 50000); i = 0
// gives "001.000100001", i = 50000 gives "001.000200001".
std::string Codigo(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "001.%04u%05u", 1 + i / 50000, 1 + i % 50000);
  return buf;
}

// One installation of `rows` products, each with its stock row, all in one
// central company folder, and the form on it.
struct Loja {
  std::string dir;
  uint32_t rows;
  std::vector<std::unique_ptr<bde::TTable>> tabelas;
  produtos::TabelasProduto t;
  std::unique_ptr<produtos::TForIte> form;

  // Each table goes through cria: it is made from the dictionary and bulk-filled only when its .db
  // file is absent, so a file already present is opened as it stands, unfilled.
  explicit Loja(uint32_t n) : rows(n) {
    dir = voz_bench::BenchDir("produtos-" + std::to_string(n));
    auto cria = [&](const char* nome, const std::function<void(paradox::Record&, uint32_t)>& fill, uint32_t linhas) {
      const std::string path = dir + "/" + nome + ".db";
      if (!paradox::Table::Exists(path)) {
        core_test::CriaDoDicionario(nome, dir, "", false);
        // A count of zero leaves the table as the dictionary creates it, with no exclusive open.
        if (linhas) {
          auto tab = paradox::Table::Open(path, paradox::OpenMode::Exclusive);
          std::vector<paradox::Record> recs;
          for (uint32_t i = 0; i < linhas; ++i) {
            recs.push_back(tab->newRecord());
            fill(recs.back(), i);
          }
          // All the generated rows go to the table in one bulk write rather than one insert each.
          paradox::ReplaceRows(*tab, std::move(recs));
        }
      }
      auto tab = std::make_unique<bde::TTable>();
      tab->DatabaseName = dir;
      tab->TableName = nome;
      tab->Open();
      // tabelas owns every opened table; t and the form hold raw pointers into it, which is why
      // the destructor drops the form before clearing tabelas.
      tabelas.push_back(std::move(tab));
      return tabelas.back().get();
    };
    auto sem = [](paradox::Record&, uint32_t) {};
    t.TbIte = cria(
        "TbIte",
        [](paradox::Record& r, uint32_t i) {
          r.setString(0, Codigo(i));
          r.setString(1, std::to_string(i + 1));
          r.setString(2, voz_bench::BarCode(i));
          r.setString(3, "PRODUTO " + std::to_string(i));
          r.setString(15, i % 50 == 0 ? "3" : "1");  // tip_ite: a service now and then
        },
        rows);
    t.TbSit = cria(
        "TbSit",
        [](paradox::Record& r, uint32_t i) {
          r.setString(0, Codigo(i));
          r.setDouble(3, 10);
          r.setDouble(6, 12.5);
        },
        rows);
    // Three groups, "001.0000" to "001.0002", from the loop index printed with four digits.
    t.TbGru = cria(
        "TbGru",
        [](paradox::Record& r, uint32_t i) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "001.%04u", i);
          r.setString(0, buf);
          r.setString(1, "GRUPO " + std::to_string(i));
        },
        3);
    t.TbTit = cria("TbTit", sem, 0);
    t.TbCustos = cria("TbCustos", sem, 0);
    t.TbCla = cria("TbCla", sem, 0);
    t.TbRif = cria("TbRif", sem, 0);
    t.TbFor = cria("TbFor", sem, 0);
    t.TbCit = cria("TbCit", sem, 0);
    t.TbMte = cria("TbMte", sem, 0);
    t.TbNat = cria("TbNat", sem, 0);
    t.PastaEmpresa = t.PastaCentral = t.PastaPadroes = dir;
    // The hook points at t only while the form is built and is cleared right after.
    produtos::GanchosProduto.Tabelas = &t;
    form = std::make_unique<produtos::TForIte>();
    produtos::GanchosProduto.Tabelas = nullptr;
    form->FormActivate();
    // The filter a save leaves.
    t.TbIte->SetFilter("tip_ite = '1'or tip_ite = '2'");
    t.TbIte->SetFiltered(true);
    t.TbIte->First();
  }
  ~Loja() {
    form.reset();
    tabelas.clear();
    voz_bench::RemoveBenchDir(dir);
  }
  // The Down key of the browse grid.
  void Desce() {
    int tecla = Qt::Key_Down;
    // Goes back to the first product at the end or on the last record, so repeated iterations keep
    // moving down instead of running off the end; this rewind is part of the measured work.
    if (t.TbIte->Eof() || t.TbIte->RecNo() + 1 >= t.TbIte->RecordCount()) t.TbIte->First();
    form->DBGrid1->OnKeyDown(tecla, Qt::NoModifier);
  }
  // Times only GravaProduto: filling the fields before it and BtIte7Click after it stay outside
  // the clock. The code "X" plus the row count, e.g. "X1000", cannot clash with the generated
  // "001." codes.
  double Inclusao() {
    using namespace std::chrono;
    form->Modo = produtos::TModo::Inclusao;
    form->LimpaCampos(true);
    form->Ed_Grupo->setText("1");
    form->Ed_Sub->setText("1");
    form->Ed_Codigo->setText(QString::fromStdString("X" + std::to_string(rows)));
    form->Ed_Nome->setText("NOVO");
    const auto t0 = steady_clock::now();
    form->GravaProduto();
    const double ms = duration<double, std::milli>(steady_clock::now() - t0).count();
    form->BtIte7Click();
    return ms;
  }
};

// Built on first use and reset at the end of main while the QApplication still exists.
std::unique_ptr<Loja> lojaPequena, lojaGrande;
Loja& Pequena() {
  if (!lojaPequena) lojaPequena = std::make_unique<Loja>(1000);
  return *lojaPequena;
}
Loja& Grande() {
  // The larger count comes from BenchRows with 100 000 as its default.
  if (!lojaGrande) lojaGrande = std::make_unique<Loja>(voz_bench::BenchRows(100000));
  return *lojaGrande;
}

void BM_Desce1000(benchmark::State& state) {
  for (auto _ : state) Pequena().Desce();
}
void BM_DesceGrande(benchmark::State& state) {
  for (auto _ : state) Grande().Desce();
}
// Interleaved, so both sizes meet the same machine load.
BENCHMARK(BM_Desce1000)->Unit(benchmark::kMillisecond);
// Each size is registered twice, in the order small, large, small, large.
BENCHMARK(BM_DesceGrande)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Desce1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesceGrande)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Real disk syncs stay on, so the saves and grid moves pay for them as the program would.
  paradox::crashtest::setSkipSync(false);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Both installations are built here, so table generation and form start-up fall outside every
  // measured run.
  Pequena();
  Grande();
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nproducts: 1000 and %u\n", Grande().rows);
  voz_bench::Row("next product shown in the browse grid, " + std::to_string(Grande().rows) + " / 1 000 products",
                 voz_bench::Interleave(
                     voz_bench::Rounds(11), 20,
                     [] {
                       // The lambdas report success unconditionally; the row's ratio is the large
                       // store's time over the small one's.
                       Grande().Desce();
                       return true;
                     },
                     [] {
                       Pequena().Desce();
                       return true;
                     }),
                 "< 3");
  std::printf("include save: %.1f ms (1 000), %.1f ms (%u), for information\n", Pequena().Inclusao(),
              Grande().Inclusao(), Grande().rows);
  // The forms go before the application object.
  lojaPequena.reset();
  lojaGrande.reset();
  return 0;
}
