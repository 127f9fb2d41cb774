// The table engine against its peers, each pair taken in alternate rounds of one run:
//   sequential scan, table opened in the measured part: pxlib / engine (goal >= 10)
//   sequential scan, both kept open: engine / SQLite (goal < 1.3)
//   (both scans at 10 000 and 100 000 rows too, on tables of their own)
//   keyed look-up: engine / SQLite's indexed look-up (goal < 1.5)
//   one durable insert into an empty table and into a table holding a shop's
//   year (keys between existing keys) / one fdatasync (goal < 3, one sync)
//   insert + Table::flush() on the big table / one fdatasync (judged by its four
//   syncs: the table files current and durable before the journal is spent)
//   Table::flush() with nothing written since the last one (no sync)
// Rows: VOZ_BENCH_ROWS (default 1 000 000). The big files are built once and
// kept in VOZ_BENCH_DIR, else in VOZ_BENCH_CACHE keyed by size; the insert
// runs on a copy in a new /tmp folder.
extern "C" {
#include <paradox.h>
}
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"

using namespace paradox;

namespace {

std::string Name(uint32_t i) { return "Produto " + std::to_string(i * 2654435761u % 100000000u); }

TableDef ProductDef() {
  TableDef def;
  def.fields = {{"Codigo", FieldType::Long, 4},
                {"Descricao", FieldType::Alpha, 20},
                {"Preco", FieldType::Number, 8},
                {"Cadastro", FieldType::Date, 4}};
  def.keyFields = 1;
  return def;
}

// The scanned table of `rows` products and the same rows in SQLite, made once.
void BuildScanTables(const std::string& table, const std::string& sqliteDb, uint32_t rows, sqlite3** out) {
  if (!Table::Exists(table)) {
    Table::Create(table, ProductDef());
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
  sqlite3* db = nullptr;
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
  *out = db;
}

struct Fixture {
  std::string dir, work;
  std::string table, bigInsertTable, sqliteDb, insertTable, syncFile;
  uint32_t rows = 0;
  std::unique_ptr<Table> t;
  sqlite3* db = nullptr;

  Fixture() {
    rows = voz_bench::BenchRows(1000000u);
    dir = std::getenv("VOZ_BENCH_DIR") ? voz_bench::BenchDir("paradox") : voz_bench::CacheDir("paradox2", rows);
    std::string tmpl = "/tmp/voz-bench-paradox-work-XXXXXX";
    work = ::mkdtemp(tmpl.data());
    table = dir + "/PRODUTO.DB";
    sqliteDb = dir + "/produto.sqlite";
    insertTable = work + "/VENDA.DB";
    bigInsertTable = work + "/PRODUTO.DB";
    syncFile = work + "/sync.bin";
    Build();
    // The big insert table is a copy of the scan table: keys 0, 3, 6, ...
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().stem() == "PRODUTO") std::filesystem::copy_file(e.path(), work + "/" + e.path().filename().string());
  }
  ~Fixture() {
    t.reset();
    if (db) sqlite3_close(db);
    std::filesystem::remove_all(work);
  }

  void Build() {
    BuildScanTables(table, sqliteDb, rows, &db);
    t = Table::Open(table, OpenMode::ReadOnly);
    if (!Table::Exists(insertTable)) Table::Create(insertTable, ProductDef());
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Rows a read brings, as the dataset layer reads a table in sequence: the batch's
// records are filled again by every read after the first.
constexpr uint32_t kBatch = 256;

bool ScanEngine(Table& t, uint32_t expected) {
  std::vector<Record> rows;
  std::string text;  // each row's text read into the same buffer
  int64_t sum = 0;
  size_t chars = 0;
  double total = 0;
  const uint32_t n = t.recordCount();
  for (uint32_t from = 0; from < n; from += kBatch) {
    t.readRows(0, from, kBatch, rows);
    for (const Record& r : rows) {
      sum += r.getInt(0) + r.getDate(3);
      r.getString(1, text);
      chars += text.size();
      total += r.getDouble(2);
    }
  }
  benchmark::DoNotOptimize(sum + int64_t(chars) + int64_t(total));
  return n == expected;
}

// pxlib opens its file on every scan, so the engine's side does too.
bool ScanEngineFresh(const std::string& table, uint32_t expected) {
  auto t = Table::Open(table, OpenMode::ReadOnly);
  return ScanEngine(*t, expected);
}

void BM_ScanEngine(benchmark::State& state) {
  for (auto _ : state)
    if (!ScanEngineFresh(F().table, F().rows)) state.SkipWithError("scan failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * F().rows);
}

void PxQuiet(pxdoc_t*, int, const char*, void*) {}

bool ScanPxlib(const std::string& path, uint32_t expected) {
  {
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
    return n == int(expected);
  }
}

void BM_ScanPxlib(benchmark::State& state) {
  for (auto _ : state)
    if (!ScanPxlib(F().table, F().rows)) state.SkipWithError("scan failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * F().rows);
}

// SQLite keeps its connection and statement open, so the engine keeps its table open.
bool ScanSqlite(sqlite3_stmt* st) {
  {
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
  return true;
}

sqlite3_stmt* ScanStatement(sqlite3* db) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT codigo, descricao, preco, cadastro FROM produto", -1, &st, nullptr);
  return st;
}

void BM_ScanSqlite(benchmark::State& state) {
  sqlite3_stmt* st = ScanStatement(F().db);
  for (auto _ : state) ScanSqlite(st);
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

// One sale's row: durable when insert returns. Keys on the big table fall
// between existing ones (they are multiples of 3), spread as a shop's are.
bool InsertOne(Table& t, int64_t key, bool flush) {
  Record r = t.newRecord();
  r.setInt(0, key);
  r.setString(1, "venda");
  r.setDouble(2, 9.99);
  r.setDate(3, DaysFromCivil(2025, 1, 1));
  try {
    t.insert(r);
    if (flush) t.flush();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "insert of %lld: %s\n", static_cast<long long>(key), e.what());
    return false;
  }
  return true;
}

int64_t NextEmptyKey() {
  static int64_t next = 0;
  return next++;
}

int64_t NextBigKey() {
  static std::mt19937 rng(7);
  static std::vector<bool> used;
  if (used.empty()) used.assign(size_t(F().rows) * 2, false);
  for (;;) {  // 1 or 2 after a multiple of 3, never twice
    const uint32_t slot = rng() % uint32_t(used.size());
    if (!used[slot]) {
      used[slot] = true;
      return int64_t(slot / 2) * 3 + 1 + slot % 2;
    }
  }
}

void BM_InsertWithFlush(benchmark::State& state) {
  auto t = Table::Open(F().insertTable);
  for (auto _ : state)
    if (!InsertOne(*t, NextEmptyKey(), false)) state.SkipWithError("insert failed");
}

void BM_InsertBig(benchmark::State& state) {
  auto t = Table::Open(F().bigInsertTable);
  for (auto _ : state)
    if (!InsertOne(*t, NextBigKey(), false)) state.SkipWithError("insert failed");
}

struct Yardstick {
  int fd = ::open(F().syncFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  Yardstick() = default;
  Yardstick(const Yardstick&) = delete;
  Yardstick& operator=(const Yardstick&) = delete;
  ~Yardstick() { ::close(fd); }
  bool operator()() const {
    char buf[512] = {1};
    return ::pwrite(fd, buf, sizeof buf, 0) == ssize_t(sizeof buf) && ::fdatasync(fd) == 0;
  }
};

void BM_Fdatasync(benchmark::State& state) {
  Yardstick y;
  for (auto _ : state)
    if (!y()) state.SkipWithError("write failed");
}

BENCHMARK(BM_ScanEngine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanPxlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LookupEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertWithFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertBig)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);

using voz_bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PX_boot();
  F();  // build the fixture outside the measured runs
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // The table: each pair in alternate rounds, the median of per-round ratios.
  const int rounds = voz_bench::Rounds(11);
  const std::string n = std::to_string(F().rows);
  std::printf("\nrows: %u, rounds: %d\n", F().rows, rounds);
  using voz_bench::Interleave;
  using voz_bench::Row;
  // The scans at a small shop's sizes too: their goals hold at every size up to the fixture's.
  std::vector<uint32_t> sizes;
  for (uint32_t size : {10000u, 100000u})
    if (size < F().rows) sizes.push_back(size);
  sizes.push_back(F().rows);
  for (uint32_t size : sizes) {
    std::string table = F().table;
    sqlite3* db = F().db;
    std::unique_ptr<Table> open;
    if (size != F().rows) {
      const std::string dir = voz_bench::CacheDir("paradox-scan", size);
      table = dir + "/PRODUTO.DB";
      BuildScanTables(table, dir + "/produto.sqlite", size, &db);
      open = Table::Open(table, OpenMode::ReadOnly);
    }
    Table& kept = open ? *open : *F().t;
    const std::string rows = std::to_string(size);
    // pxlib first: the ratio is the speed-up. Its scan of a million rows
    // takes seconds a round: three of them outside the long mode.
    auto p = Interleave(
        size > 100000 ? voz_bench::SlowRounds(rounds, 3) : rounds, 1, [&] { return ScanPxlib(table, size); },
        [&] { return ScanEngineFresh(table, size); });
    Row("scan " + rows + " rows, opened each time: engine vs pxlib (speed-up)", voz_bench::Duration(p.anchor_ns),
        voz_bench::Duration(p.project_ns), p.ratio, ">= 10");
    sqlite3_stmt* st = ScanStatement(db);
    Row("scan " + rows + " rows, kept open: engine / SQLite",
        Interleave(
            rounds, 1, [&] { return ScanEngine(kept, size); }, [st] { return ScanSqlite(st); }),
        "< 1.3");
    sqlite3_finalize(st);
    if (db != F().db) sqlite3_close(db);
  }
  {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(F().db, "SELECT descricao FROM produto WHERE codigo = ?", -1, &st, nullptr);
    std::mt19937 r1(3), r2(3);
    Record key = F().t->newRecord();
    Row("keyed look-up in " + n + " rows: engine / SQLite",
        Interleave(
            rounds, 2000,
            [&] {
              key.setInt(0, int64_t(r1() % F().rows) * 3);
              Record r;
              return F().t->seekRecord(0, key, 1, SeekMode::Exact, &r) >= 0;
            },
            [&] {
              sqlite3_bind_int64(st, 1, int64_t(r2() % F().rows) * 3);
              const bool ok = sqlite3_step(st) == SQLITE_ROW;
              sqlite3_reset(st);
              return ok;
            }),
        "< 1.5");
    sqlite3_finalize(st);
  }
  {
    Yardstick y;
    auto empty = Table::Open(F().insertTable);
    auto big = Table::Open(F().bigInsertTable);
    Row("durable insert, empty table / fdatasync",
        Interleave(
            rounds, 5, [&] { return InsertOne(*empty, NextEmptyKey(), false); }, std::ref(y)),
        "< 3", 1);
    Row("durable insert, " + n + "-row table, key between keys / fdatasync",
        Interleave(
            rounds, 5, [&] { return InsertOne(*big, NextBigKey(), false); }, std::ref(y)),
        "< 3", 1);
    // The durable inserts above leave their logs to the background checkpoint: settled here, both
    // tables', so the row counts what one insert + flush costs, not the rows before it.
    empty->flush();
    big->flush();
    Row("insert + flush, " + n + "-row table / fdatasync",
        Interleave(
            rounds, 5, [&] { return InsertOne(*big, NextBigKey(), true); }, std::ref(y)),
        // Four syncs are this design's floor (table files current and durable
        // before the journal is spent), so the row is judged by its count.
        "", 4);
    Row("flush with nothing written since the last, " + n + "-row table / fdatasync",
        Interleave(
            rounds, 5,
            [&] {
              try {
                big->flush();
                return true;
              } catch (const std::exception& e) {
                std::fprintf(stderr, "flush: %s\n", e.what());
                return false;
              }
            },
            std::ref(y)),
        "", 0);
  }
  PX_shutdown();
  return 0;
}
