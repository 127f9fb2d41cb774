// The pick list's "Selec. Tudo" over 1 000 and 100 000 generated rows whose
// bookmarks are as long as a product row's: the rows per second should stay
// about the same at both sizes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <string>

#include "bench/bench_setup.h"
#include "platform/bde/dataset.h"
#include "roredez/forms/UniSelec.h"

namespace {

// Rows made on demand; a bookmark is a row's number padded to 200 bytes.
class Rows : public bde::TDataSet {
 public:
  explicit Rows(int64_t n) : n_(n) {}

 protected:
  void InternalOpen() override { AddField("N", bde::TFieldType::ftInteger); }
  void InternalClose() override {}
  int64_t InternalRecordCount() override { return n_; }
  void InternalReadRow(int64_t pos, bde::Row& out) override { out = {bde::Variant{pos + 1}}; }
  bde::TBookmark InternalBookmark(int64_t pos, const bde::Row&) override {
    std::string b = std::to_string(pos);
    b.resize(200, ' ');
    return b;
  }
  int64_t InternalFindBookmark(const bde::TBookmark& b) override { return std::stoll(b); }
  int64_t InternalInsert(bde::Row&) override { return 0; }
  int64_t InternalUpdate(int64_t pos, const bde::Row&, bde::Row&) override { return pos; }
  void InternalDelete(int64_t, const bde::Row&) override {}

 private:
  int64_t n_;
};

void BM_SelecionaTudo(benchmark::State& state) {
  Rows ds(state.range(0));
  ds.Open();
  roredez::TForSelec form;
  form.VariasLinhas = true;
  form.Grade->SetDataSet(&ds);
  for (auto _ : state) {
    form.BtSelec3Click();
    form.BtSelec4Click();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));  // rows per second
}
BENCHMARK(BM_SelecionaTudo)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelecionaTudo)->Arg(voz_bench::BenchRows(100000))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
