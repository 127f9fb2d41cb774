// Dataset layer against SQLite on the same rows, printed as ratios:
//   join of two 100 000-row tables through TQuery / the same join on plain SQLite tables (goal: <= 3)
//   Locate of a bar code on an indexed field of a 100 000-row table / SQLite's indexed look-up (goal: <= 2)
// VOZ_BENCH_ROWS changes the row count; VOZ_BENCH_DIR keeps the files between runs.
#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/paradox/env.h"
#include "platform/paradox/table.h"
#include "platform/paradox/utility.h"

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
    dir = voz_bench::BenchDir("bde");
    Build();
    products.DatabaseName = dir;
    products.TableName = "PRODUTO";
    products.Open();
  }
  ~Fixture() {
    products.Close();
    if (db) sqlite3_close(db);
    voz_bench::RemoveBenchDir(dir);
  }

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
           r.setInt(1, (i * 7919u) % rows);
           r.setDouble(2, i * 0.5);
         });
    Make("ITEM", {{"ID", FieldType::Long, 4}, {"NOME", FieldType::Alpha, 20}}, [&](Record& r, uint32_t i) {
      r.setInt(0, i);
      r.setString(1, "Item " + std::to_string(i));
    });
    Make("PRODUTO", {{"COD", FieldType::Long, 4}, {"CDB", FieldType::Alpha, 13}, {"NOME", FieldType::Alpha, 20}},
         [&](Record& r, uint32_t i) {
           r.setInt(0, i);
           r.setString(1, BarCode(i));
           r.setString(2, "Produto " + std::to_string(i));
         },
         1);
    sqlite3_open((dir + "/plain.sqlite").c_str(), &db);
    Exec("PRAGMA journal_mode=WAL");
    Exec("CREATE TABLE IF NOT EXISTS venda(id INTEGER PRIMARY KEY, ite INTEGER, val REAL)");
    Exec("CREATE TABLE IF NOT EXISTS item(id INTEGER PRIMARY KEY, nome TEXT)");
    Exec("CREATE TABLE IF NOT EXISTS produto(cod INTEGER PRIMARY KEY, cdb TEXT, nome TEXT)");
    Exec("CREATE INDEX IF NOT EXISTS produto_cdb ON produto(cdb)");
    sqlite3_stmt* cnt;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM produto", -1, &cnt, nullptr);
    sqlite3_step(cnt);
    bool filled = sqlite3_column_int64(cnt, 0) == rows;
    sqlite3_finalize(cnt);
    if (filled) return;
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

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_JoinTQuery(benchmark::State& state) {
  bde::TQuery q;
  q.DatabaseName = F().dir;
  q.SQL.Add("SELECT COUNT(*), SUM(V.VAL) FROM VENDA V JOIN ITEM I ON I.ID = V.ITE WHERE I.NOME <> ''");
  for (auto _ : state) {
    q.Open();
    benchmark::DoNotOptimize(q.Fields(1)->AsFloat());
    q.Close();
  }
}

void BM_JoinSqlite(benchmark::State& state) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(F().db,
                     "SELECT COUNT(*), SUM(v.val) FROM venda v JOIN item i ON i.id = v.ite WHERE i.nome <> ''", -1,
                     &st, nullptr);
  for (auto _ : state) {
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

void BM_LocateTTable(benchmark::State& state) {
  bde::TTable& t = F().products;
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i + 7919) % F().rows;
    if (!t.Locate("CDB", std::string(BarCode(i)))) state.SkipWithError("not found");
    benchmark::DoNotOptimize(t.Fields(2)->AsString());
  }
}

void BM_LocateSqlite(benchmark::State& state) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(F().db, "SELECT cod, cdb, nome FROM produto WHERE cdb = ?", -1, &st, nullptr);
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i + 7919) % F().rows;
    std::string code = BarCode(i);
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
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto ratio = [&](const char* a, const char* b) {
    double x = rep.ns[a], y = rep.ns[b];
    return x > 0 && y > 0 ? x / y : -1.0;
  };
  std::printf("\nrows: %u\n", F().rows);
  std::printf("join: TQuery / sqlite        = %.2f  (goal <= 3)\n", ratio("BM_JoinTQuery", "BM_JoinSqlite"));
  std::printf("locate: TTable / sqlite      = %.2f  (goal <= 2)\n", ratio("BM_LocateTTable", "BM_LocateSqlite"));
  return 0;
}
