// Dataset layer against SQLite on the same rows, each pair in alternate rounds of one run:
//   join of two 100 000-row tables through TQuery, every row returned and read,
//   / the same join on plain SQLite tables: a program's first run (each side in
//   a new process) and warm runs (goal: < 2 both)
//   Locate of a bar code on an indexed field of a 100 000-row table / SQLite's indexed look-up (goal: < 2)
// VOZ_BENCH_ROWS changes the row count; the files are kept in VOZ_BENCH_DIR,
// else in VOZ_BENCH_CACHE keyed by size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/storage/env.h"

namespace {

using paradox::FieldType;
using paradox::Record;
using paradox::Table;

using voz_bench::BarCode;

struct Fixture {
  std::string dir;
  uint32_t rows = 100000;
  sqlite3* db = nullptr;
  bde::TTable products;

  Fixture() {
    rows = voz_bench::BenchRows(rows);
    dir = std::getenv("VOZ_BENCH_DIR") ? voz_bench::BenchDir("bde") : voz_bench::CacheDir("bde", rows);
    Build();
    products.DatabaseName = dir;
    products.TableName = "PRODUTO";
    products.Open();
  }
  ~Fixture() {
    products.Close();
    if (db) sqlite3_close(db);
  }

  // Creates one Paradox table and fills it, unless a file already sits at the path, in which case
  // the table is left as it stands. Every record is built in memory first and bulk-loaded with
  // ReplaceRows, and the secondary index is added after the load. keyFields = 1 makes the first
  // field the primary key.
  void Make(const std::string& name, std::vector<paradox::FieldDef> fields,
            const std::function<void(Record&, uint32_t)>& fill, int indexField = -1) {
    std::string path = dir + "/" + name + ".DB";
    if (Table::Exists(path)) return;
    paradox::TableDef def;
    def.fields = std::move(fields);
    def.keyFields = 1;
    Table::Create(path, def);
    auto t = Table::Open(path, paradox::OpenMode::Exclusive);
    std::vector<Record> recs;
    recs.reserve(rows);
    for (uint32_t i = 0; i < rows; ++i) {
      Record r = t->newRecord();
      fill(r, i);
      recs.push_back(std::move(r));
    }
    paradox::ReplaceRows(*t, std::move(recs));
    if (indexField >= 0) {
      paradox::IndexDef idx;
      idx.fields = {indexField};
      t->addIndex(idx);
    }
  }

  void Exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

  void Build() {
    Make("VENDA", {{"ID", FieldType::Long, 4}, {"ITE", FieldType::Long, 4}, {"VAL", FieldType::Number, 8}},
         [&](Record& r, uint32_t i) {
           r.setInt(0, i);
           // ITE is always in 0..rows-1, so every VENDA row matches exactly one ITEM id, and the
           // join returns exactly `rows` rows. For example, with 100 000 rows, i = 13 gives 102947
           // % 100000 = 2947.
           r.setInt(1, (i * 7919u) % rows);
           r.setDouble(2, i * 0.5);
         });
    // Every NOME is "Item N", never empty, so the join's `I.NOME <> ''` filter keeps all rows.
    Make("ITEM", {{"ID", FieldType::Long, 4}, {"NOME", FieldType::Alpha, 20}}, [&](Record& r, uint32_t i) {
      r.setInt(0, i);
      r.setString(1, "Item " + std::to_string(i));
    });
    Make(
        "PRODUTO", {{"COD", FieldType::Long, 4}, {"CDB", FieldType::Alpha, 13}, {"NOME", FieldType::Alpha, 20}},
        [&](Record& r, uint32_t i) {
          r.setInt(0, i);
          r.setString(1, BarCode(i));
          r.setString(2, "Produto " + std::to_string(i));
        },
        1);
    // The SQLite copy lives in the same directory, so it is cached together with the Paradox
    // files.
    sqlite3_open((dir + "/plain.sqlite").c_str(), &db);
    Exec("PRAGMA journal_mode=WAL");
    Exec("CREATE TABLE IF NOT EXISTS venda(id INTEGER PRIMARY KEY, ite INTEGER, val REAL)");
    Exec("CREATE TABLE IF NOT EXISTS item(id INTEGER PRIMARY KEY, nome TEXT)");
    Exec("CREATE TABLE IF NOT EXISTS produto(cod INTEGER PRIMARY KEY, cdb TEXT, nome TEXT)");
    Exec("CREATE INDEX IF NOT EXISTS produto_cdb ON produto(cdb)");
    sqlite3_stmt* cnt;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM produto", -1, &cnt, nullptr);
    sqlite3_step(cnt);
    // Only produto is counted. When its count is not `rows`, all three SQLite tables are emptied
    // and refilled.
    bool filled = sqlite3_column_int64(cnt, 0) == rows;
    sqlite3_finalize(cnt);
    if (filled) return;
    // The trailing BEGIN opens one transaction, so all 3 × rows inserts are committed once, at the
    // COMMIT below.
    Exec("DELETE FROM venda; DELETE FROM item; DELETE FROM produto; BEGIN");
    for (uint32_t i = 0; i < rows; ++i) {
      char sql[256];
      std::snprintf(sql, sizeof sql, "INSERT INTO venda VALUES(%u,%u,%f)", i, (i * 7919u) % rows, i * 0.5);
      Exec(sql);
      std::snprintf(sql, sizeof sql, "INSERT INTO item VALUES(%u,'Item %u')", i, i);
      Exec(sql);
      std::snprintf(sql, sizeof sql, "INSERT INTO produto VALUES(%u,'%s','Produto %u')", i, BarCode(i).c_str(), i);
      Exec(sql);
    }
    Exec("COMMIT");
  }
};

// The fixture is built on the first call and destroyed at program exit, and every benchmark and
// main share this one instance.
Fixture& F() {
  static Fixture f;
  return f;
}

// The join a listing makes: every row comes back and is read.
const char* const kJoin = "SELECT V.ID, V.VAL, I.NOME FROM VENDA V JOIN ITEM I ON I.ID = V.ITE WHERE I.NOME <> ''";

// Runs kJoin through the dataset layer and reads all three fields of each row. It returns true
// only when the row count equals the fixture's `rows`.
bool JoinTQuery() {
  bde::TQuery q;
  q.DatabaseName = F().dir;
  q.SQL.Add(kJoin);
  q.Open();
  int64_t n = 0, ids = 0;
  size_t chars = 0;
  double total = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    ids += q.Fields(0)->AsInteger();
    total += q.Fields(1)->AsFloat();
    chars += q.Fields(2)->AsString().size();
    ++n;
  }
  q.Close();
  // Keeps the sums alive, so the field reads are not optimised away.
  benchmark::DoNotOptimize(ids + int64_t(chars) + int64_t(total));
  return n == F().rows;
}

// Runs the same join on the connection it is given. It returns false if the statement does not
// prepare, and true only when every row came back.
bool JoinSqlite(sqlite3* db) {
  sqlite3_stmt* st;
  if (sqlite3_prepare_v2(db, kJoin, -1, &st, nullptr) != SQLITE_OK) return false;
  int64_t n = 0, ids = 0;
  size_t chars = 0;
  double total = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ids += sqlite3_column_int64(st, 0);
    total += sqlite3_column_double(st, 1);
    chars += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).size();
    ++n;
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(ids + int64_t(chars) + int64_t(total));
  return n == F().rows;
}

// A program's first query opens its own connection.
bool JoinSqliteFirst() {
  sqlite3* db = nullptr;
  // The join runs only if the open succeeded. A connection is opened and closed on every call, so
  // its setup cost is part of the measured time.
  const bool ok = sqlite3_open((F().dir + "/plain.sqlite").c_str(), &db) == SQLITE_OK && JoinSqlite(db);
  sqlite3_close(db);
  return ok;
}

void BM_JoinTQuery(benchmark::State& state) {
  for (auto _ : state)
    if (!JoinTQuery()) state.SkipWithError("join failed");
}

void BM_JoinSqlite(benchmark::State& state) {
  for (auto _ : state)
    if (!JoinSqlite(F().db)) state.SkipWithError("join failed");
}

// Steps i by 7919 modulo rows. Because 7919 is prime and shares no factor with 100 000, it visits
// every bar code once in scattered order before repeating: 7919, 15838, 23757, and so on.
void BM_LocateTTable(benchmark::State& state) {
  bde::TTable& t = F().products;
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i + 7919) % F().rows;
    if (!t.Locate("CDB", std::string(BarCode(i)))) state.SkipWithError("not found");
    // Reads NOME from the record Locate positioned on, so the look-up also pays for a field read.
    benchmark::DoNotOptimize(t.Fields(2)->AsString());
  }
}

void BM_LocateSqlite(benchmark::State& state) {
  sqlite3_stmt* st;
  // Prepared once outside the loop. Each pass rebinds the parameter and calls sqlite3_reset, so
  // the statement can run again.
  sqlite3_prepare_v2(F().db, "SELECT cod, cdb, nome FROM produto WHERE cdb = ?", -1, &st, nullptr);
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i + 7919) % F().rows;
    std::string code = BarCode(i);
    // SQLITE_TRANSIENT makes SQLite copy the text, because `code` goes out of scope at the end of
    // each pass.
    sqlite3_bind_text(st, 1, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("not found");
    std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    benchmark::DoNotOptimize(name);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

BENCHMARK(BM_JoinTQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocateSqlite)->Unit(benchmark::kMicrosecond);

using voz_bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  F();  // build the fixture outside the measured runs
  // Default of 11 rounds.
  const int rounds = voz_bench::Rounds(11);
  // Before anything here runs a query: each child is a program's first run.
  const voz_bench::Pair first = voz_bench::InterleaveFirstRuns(rounds, JoinTQuery, JoinSqliteFirst);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const std::string n = std::to_string(F().rows);
  std::printf("\nrows: %u, rounds: %d\n", F().rows, rounds);
  voz_bench::Row("join " + n + " x " + n + " returning its rows, first run: TQuery / SQLite", first, "< 2");
  voz_bench::Row("join " + n + " x " + n + " returning its rows, warm: TQuery / SQLite",
                 voz_bench::Interleave(rounds, 1, JoinTQuery, [] { return JoinSqlite(F().db); }), "< 2");
  sqlite3_stmt* st;
  // One statement is shared by every call of the SQLite lambda below. It is finalized only after
  // the Row is printed.
  sqlite3_prepare_v2(F().db, "SELECT cod, cdb, nome FROM produto WHERE cdb = ?", -1, &st, nullptr);
  bde::TTable& t = F().products;
  // Separate counters that both start at 0, so both sides look up the same sequence of bar codes.
  uint32_t i = 0, k = 0;
  voz_bench::Row("locate a bar code among " + n + " products: TTable / SQLite",
                 voz_bench::Interleave(
                     rounds, 2000,
                     [&] {
                       i = (i + 7919) % F().rows;
                       // Counts as success only when the code is found and the found product has a
                       // non-empty name.
                       return t.Locate("CDB", std::string(BarCode(i))) && !t.Fields(2)->AsString().empty();
                     },
                     [&] {
                       k = (k + 7919) % F().rows;
                       const std::string code = BarCode(k);
                       sqlite3_bind_text(st, 1, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
                       // Success needs a row and a non-empty NOME, matching the TTable side's
                       // check.
                       const bool ok = sqlite3_step(st) == SQLITE_ROW &&
                                       !std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).empty();
                       // Reset on both success and failure, so the next bind starts from a clean
                       // statement.
                       sqlite3_reset(st);
                       return ok;
                     }),
                 "< 2");
  sqlite3_finalize(st);
  return 0;
}
