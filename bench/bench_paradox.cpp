// The table engine against its peers, measured side by side in one run:
//   sequential scan        engine vs pxlib reading the same file (goal: engine >= 3x faster)
//                          engine vs SQLite scanning the same rows (goal: within 2x)
//   keyed look-up          engine vs SQLite's indexed look-up (goal: within 1.5x)
//   insert with its flush  engine vs one fdatasync on the same disk (goal: under 3x)
// Rows: VOZ_BENCH_ROWS (default 1 000 000); folder: VOZ_BENCH_DIR (default a new /tmp folder).
extern "C" {
#include <paradox.h>
}
#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/paradox/fields.h"
#include "platform/paradox/table.h"
#include "platform/paradox/utility.h"

using namespace paradox;

namespace {

struct Fixture {
  std::string dir;
  std::string table, sqliteDb, insertTable, syncFile;
  uint32_t rows = 0;
  std::unique_ptr<Table> t;
  sqlite3* db = nullptr;

  Fixture() {
    rows = voz_bench::BenchRows(1000000u);
    dir = voz_bench::BenchDir("paradox");
    table = dir + "/PRODUTO.DB";
    sqliteDb = dir + "/produto.sqlite";
    insertTable = dir + "/VENDA.DB";
    syncFile = dir + "/sync.bin";
    Build();
  }
  ~Fixture() {
    t.reset();
    if (db) sqlite3_close(db);
    voz_bench::RemoveBenchDir(dir);
  }

  static std::string Name(uint32_t i) { return "Produto " + std::to_string(i * 2654435761u % 100000000u); }

  void Build() {
    TableDef def;
    def.fields = {{"Codigo", FieldType::Long, 4},
                  {"Descricao", FieldType::Alpha, 20},
                  {"Preco", FieldType::Number, 8},
                  {"Cadastro", FieldType::Date, 4}};
    def.keyFields = 1;
    if (!Table::Exists(table)) {
      Table::Create(table, def);
      auto ex = Table::Open(table, OpenMode::Exclusive);
      std::vector<Record> recs;
      recs.reserve(rows);
      for (uint32_t i = 0; i < rows; ++i) {
        Record r = ex->newRecord();
        r.setInt(0, int64_t(i) * 3);
        r.setString(1, Name(i));
        r.setDouble(2, i * 0.25);
        r.setDate(3, DaysFromCivil(2020, 1, 1) + int32_t(i % 3000));
        recs.push_back(std::move(r));
      }
      ReplaceRows(*ex, std::move(recs));
    }
    t = Table::Open(table, OpenMode::ReadOnly);
    sqlite3_open(sqliteDb.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS produto(codigo INTEGER PRIMARY KEY, descricao TEXT, preco REAL, "
                 "cadastro INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* cnt;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM produto", -1, &cnt, nullptr);
    sqlite3_step(cnt);
    bool filled = sqlite3_column_int64(cnt, 0) == rows;
    sqlite3_finalize(cnt);
    if (!filled) {
      sqlite3_exec(db, "DELETE FROM produto; BEGIN", nullptr, nullptr, nullptr);
      sqlite3_stmt* ins;
      sqlite3_prepare_v2(db, "INSERT INTO produto VALUES(?,?,?,?)", -1, &ins, nullptr);
      for (uint32_t i = 0; i < rows; ++i) {
        std::string nm = Name(i);
        sqlite3_bind_int64(ins, 1, int64_t(i) * 3);
        sqlite3_bind_text(ins, 2, nm.c_str(), int(nm.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, i * 0.25);
        sqlite3_bind_int64(ins, 4, DaysFromCivil(2020, 1, 1) + int32_t(i % 3000));
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (!Table::Exists(insertTable)) Table::Create(insertTable, def);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ScanEngine(benchmark::State& state) {
  Table& t = *F().t;
  std::vector<Record> rows;
  for (auto _ : state) {
    int64_t sum = 0;
    size_t chars = 0;
    double total = 0;
    const uint32_t n = t.recordCount();
    for (uint32_t from = 0; from < n; from += 4096) {
      t.readRows(0, from, 4096, rows);
      for (const Record& r : rows) {
        sum += r.getInt(0) + r.getDate(3);
        chars += r.getString(1).size();
        total += r.getDouble(2);
      }
    }
    benchmark::DoNotOptimize(sum + int64_t(chars) + int64_t(total));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * F().rows);
}

void PxQuiet(pxdoc_t*, int, const char*, void*) {}

void BM_ScanPxlib(benchmark::State& state) {
  const std::string path = F().table;
  for (auto _ : state) {
    pxdoc_t* doc = PX_new2(PxQuiet, nullptr, nullptr, nullptr);
    PX_open_file(doc, path.c_str());
    int n = PX_get_num_records(doc);
    pxfield_t* f = PX_get_fields(doc);
    std::string rec(size_t(PX_get_recordsize(doc)), '\0');
    int64_t sum = 0;
    size_t chars = 0;
    double total = 0;
    for (int i = 0; i < n; ++i) {
      PX_get_record(doc, i, rec.data());
      char* p = rec.data();
      long v;
      if (PX_get_data_long(doc, p, 4, &v) > 0) sum += v;
      p += f[0].px_flen;
      char* s = nullptr;
      if (PX_get_data_alpha(doc, p, f[1].px_flen, &s) > 0 && s) {
        chars += std::strlen(s);
        doc->free(doc, s);
      }
      p += f[1].px_flen;
      double d;
      if (PX_get_data_double(doc, p, 8, &d) > 0) total += d;
      p += f[2].px_flen;
      if (PX_get_data_long(doc, p, 4, &v) > 0) sum += v;
    }
    PX_close(doc);
    PX_delete(doc);
    benchmark::DoNotOptimize(sum + int64_t(chars) + int64_t(total));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * F().rows);
}

void BM_ScanSqlite(benchmark::State& state) {
  sqlite3* db = F().db;
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT codigo, descricao, preco, cadastro FROM produto", -1, &st, nullptr);
  for (auto _ : state) {
    int64_t sum = 0;
    size_t chars = 0;
    double total = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 3);
      const unsigned char* s = sqlite3_column_text(st, 1);
      chars += std::string(reinterpret_cast<const char*>(s)).size();
      total += sqlite3_column_double(st, 2);
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(sum + int64_t(chars) + int64_t(total));
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(int64_t(state.iterations()) * F().rows);
}

void BM_LookupEngine(benchmark::State& state) {
  Table& t = *F().t;
  std::mt19937 rng(1);
  Record key = t.newRecord();
  size_t found = 0;
  for (auto _ : state) {
    key.setInt(0, int64_t(rng() % F().rows) * 3);
    Record r;
    if (t.seekRecord(0, key, 1, SeekMode::Exact, &r) >= 0) found += r.getString(1).size();
  }
  benchmark::DoNotOptimize(found);
}

void BM_LookupSqlite(benchmark::State& state) {
  sqlite3* db = F().db;
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT descricao FROM produto WHERE codigo = ?", -1, &st, nullptr);
  std::mt19937 rng(1);
  size_t found = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, int64_t(rng() % F().rows) * 3);
    if (sqlite3_step(st) == SQLITE_ROW)
      found += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).size();
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(found);
}

void BM_InsertWithFlush(benchmark::State& state) {
  auto t = Table::Open(F().insertTable);
  static int64_t next = 0;
  for (auto _ : state) {
    Record r = t->newRecord();
    r.setInt(0, next++);
    r.setString(1, "venda");
    r.setDouble(2, 9.99);
    r.setDate(3, DaysFromCivil(2025, 1, 1));
    t->insert(r);  // journaled and synced before it returns
  }
}

void BM_Fdatasync(benchmark::State& state) {
  int fd = ::open(F().syncFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  char buf[512] = {1};
  for (auto _ : state) {
    if (::pwrite(fd, buf, sizeof buf, 0) != ssize_t(sizeof buf)) state.SkipWithError("write failed");
    ::fdatasync(fd);
  }
  ::close(fd);
}

BENCHMARK(BM_ScanEngine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanPxlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LookupEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertWithFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);

using voz_bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PX_boot();
  F();  // build the fixture outside the measured runs
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto time = [&](const std::string& name) {
    for (auto& [k, v] : rep.ns)
      if (k == name || k.rfind(name + "/", 0) == 0) return v;
    return 0.0;
  };
  auto ratio = [&](const char* a, const char* b) {
    double x = time(a), y = time(b);
    return x > 0 && y > 0 ? x / y : -1.0;
  };
  std::printf("\nrows: %u\n", F().rows);
  std::printf("scan: pxlib / engine      = %.2f  (goal >= 3)\n", 1.0 / ratio("BM_ScanEngine", "BM_ScanPxlib"));
  std::printf("scan: engine / sqlite     = %.2f  (goal <= 2)\n", ratio("BM_ScanEngine", "BM_ScanSqlite"));
  std::printf("look-up: engine / sqlite  = %.2f  (goal <= 1.5)\n", ratio("BM_LookupEngine", "BM_LookupSqlite"));
  std::printf("insert+flush / fdatasync  = %.2f  (goal < 3)\n", ratio("BM_InsertWithFlush", "BM_Fdatasync"));
  PX_shutdown();
  return 0;
}
