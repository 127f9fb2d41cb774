// Item entry of the sale screen, against one fdatasync of a small file on the
// same disk in alternate rounds of one run (goal: < 3):
//   bar code look-up (code, stock row), the stock check under the row's lock,
//   then the item's row in the terminal's temporary sale table and its stock
//   reservation written together in one transaction, as the screen does
// among 100 000 products and in a new shop's catalogue of 100, and the
// engine's raw Locate of the bar code beside it.
// VOZ_BENCH_ROWS changes the product count; VOZ_BENCH_DIR keeps the files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "pdv/sale/localiza.h"
#include "pdv/sale/reservas.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/table.h"

namespace {

using paradox::FieldType;
using paradox::Record;
using paradox::Table;

using voz_bench::BarCode;

std::string Codigo(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "001.%09u", i);
  return buf;
}

struct Fixture {
  std::string dir;
  uint32_t rows;
  bde::TTable ite, sit, tmp;
  venda::TabelasVenda tabelas;
  int fd = -1;

  explicit Fixture(uint32_t produtos) : rows(produtos) {
    dir = std::getenv("VOZ_BENCH_DIR") ? voz_bench::BenchDir("sale") + "/" + std::to_string(rows)
                                       : voz_bench::CacheDir("sale3", rows);
    std::filesystem::create_directories(dir);
    Make("TBITE",
         {{"CDI_ITE", FieldType::Alpha, 13},
          {"CDR_ITE", FieldType::Alpha, 6},
          {"CDB_ITE", FieldType::Alpha, 13},
          {"NOM_ITE", FieldType::Alpha, 40}},
         [&](Record& r, uint32_t i) {
           r.setString(0, Codigo(i));
           r.setString(1, std::to_string(i + 1));
           r.setString(2, BarCode(i));
           r.setString(3, "PRODUTO " + std::to_string(i));
         },
         {1, 2, 3});
    Make("TBSIT",
         {{"ITE_SIT", FieldType::Alpha, 13}, {"SFI_SIT", FieldType::Number, 8}, {"SRE_SIT", FieldType::Number, 8}},
         [&](Record& r, uint32_t i) {
           r.setString(0, Codigo(i));
           r.setDouble(1, 1e9);
           r.setDouble(2, 0);
         },
         {});
    const std::string tmpPath = dir + "/TBTMPPDV.DB";
    if (Table::Exists(tmpPath)) Table::Drop(tmpPath);
    paradox::TableDef def;
    def.fields = {{"STA_TMP", FieldType::Short, 2},
                  {"ITE_TMP", FieldType::Alpha, 13},
                  {"VUN_TMP", FieldType::Number, 8},
                  {"QTD_TMP", FieldType::Number, 8},
                  {venda::kCampoReserva, FieldType::Number, 8}};
    Table::Create(tmpPath, def);
    for (auto [t, nome] : {std::pair{&ite, "TBITE"}, std::pair{&sit, "TBSIT"}, std::pair{&tmp, "TBTMPPDV"}}) {
      t->DatabaseName = dir;
      t->TableName = nome;
      t->Open();
    }
    tabelas.TbIte = &ite;
    tabelas.TbSit = &sit;
    tabelas.TbTmpPdv = &tmp;
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    venda::DefineTabelas(nullptr);
    if (fd >= 0) ::close(fd);
    for (bde::TTable* t : {&ite, &sit, &tmp}) t->Close();
  }

  void Make(const std::string& name, std::vector<paradox::FieldDef> fields,
            const std::function<void(Record&, uint32_t)>& fill, const std::vector<int>& indices) {
    voz_bench::CriaTabela(dir + "/" + name + ".DB", std::move(fields), rows, fill, indices);
  }
};

Fixture& F() {
  static Fixture f(voz_bench::BenchRows(100000));
  return f;
}

// A new shop: few products, everything it writes starts empty.
Fixture& Nova() {
  static Fixture f(100);
  return f;
}

// What Enter on a bar code costs the screen beyond its widgets: the look-up
// through the registry order, the stock check under the row's lock (short
// stock the operator accepted), then the line's row and its reservation in
// one transaction, one durable write.
bool ItemBarCode(Fixture& f) {
  venda::DefineTabelas(&f.tabelas);
  static uint32_t i = 0;
  i = (i + 7919) % f.rows;
  bool estoque = false;
  if (!venda::LocalizaProduto(BarCode(i), false, estoque) || !estoque) return false;
  const std::string codigo = f.ite.FieldByName("CDI_ITE")->AsString();
  if (!f.sit.Locate("ITE_SIT", bde::Variant(codigo))) return false;
  f.sit.Edit();
  const bool cabe = f.sit.FieldByName("SRE_SIT")->AsFloat() + 1 <= f.sit.FieldByName("SFI_SIT")->AsFloat();
  f.sit.Cancel();
  benchmark::DoNotOptimize(cabe);
  bde::TSession& sessao = bde::Session();
  sessao.StartTransaction();
  try {
    f.tmp.Append();
    f.tmp.FieldByName("STA_TMP")->SetAsInteger(5);
    f.tmp.FieldByName("ITE_TMP")->SetAsString(codigo);
    f.tmp.FieldByName("VUN_TMP")->SetAsFloat(5.5);
    f.tmp.FieldByName("QTD_TMP")->SetAsFloat(1);
    f.tmp.FieldByName(venda::kCampoReserva)->SetAsFloat(1);
    f.tmp.Post();
    if (!venda::ReservaEstoque(f.sit, codigo, 1)) throw std::runtime_error("no stock row");
    sessao.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "item entry: %s\n", e.what());
    if (f.tmp.State() != bde::TDataSetState::dsBrowse) f.tmp.Cancel();
    if (sessao.InTransaction()) sessao.Rollback();
    return false;
  }
  return true;
}

void BM_ItemBarCode(benchmark::State& state) {
  for (auto _ : state)
    if (!ItemBarCode(F())) state.SkipWithError("not found");
}

void BM_EngineLocate(benchmark::State& state) {
  Fixture& f = F();
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i + 7919) % f.rows;
    if (!f.ite.Locate("CDB_ITE", bde::Variant(BarCode(i)))) state.SkipWithError("not found");
    benchmark::DoNotOptimize(f.ite.FieldByName("NOM_ITE")->AsString());
  }
}

void BM_Fdatasync(benchmark::State& state) { voz_bench::SyncYardstick(state, F().fd, "5;001.000000001;5.50;1\n"); }

BENCHMARK(BM_ItemBarCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineLocate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  F();  // build the fixtures outside the measured runs
  Nova();
  voz_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nproducts: %u\n", F().rows);
  for (Fixture* f : {&Nova(), &F()}) {
    voz_bench::Row("item by bar code with stock reservation, " + std::to_string(f->rows) + " products / fdatasync",
                   voz_bench::Interleave(
                       voz_bench::Rounds(11), 20, [f] { return ItemBarCode(*f); },
                       [f] {
                         static const char linha[64] = "5;001.000000001;5.50;1\n";
                         return ::write(f->fd, linha, sizeof linha) == sizeof linha && ::fdatasync(f->fd) == 0;
                       }),
                   "< 3");
  }
  if (rep.ns.count("BM_EngineLocate"))
    std::printf("engine Locate of the bar code: %.1f us\n", rep.ns["BM_EngineLocate"] / 1e3);
  return 0;
}
