// Table::flush leaves the table files holding every committed write, synced, for whoever copies
// or replaces them next. With nothing changed by this process since the files were last synced
// whole (a flush, a checkpoint, a recovery) and no journal left, it syncs nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/errors.h"
#include "platform/paradox/lockfile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/env_fault.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

TableDef Def() {
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 20}, {"Obs", FieldType::Memo, 10}};
  d.keyFields = 1;
  return d;
}

void Insert(Table& t, int key) {
  Record r = t.newRecord();
  r.setInt(0, key);
  r.setString(1, "item " + std::to_string(key));
  r.setString(2, std::string(300, char('a' + key % 26)));  // past the leader: the .MB holds it
  t.insert(r);
}

std::vector<int> Keys(Table& t) {
  std::vector<int> keys;
  const uint32_t n = t.recordCount();
  for (uint32_t k = 0; k < n; ++k) keys.push_back(int(t.readRow(0, k).getInt(0)));
  return keys;
}

// Syncs the engine made, by any thread (a background checkpoint too), while `f` ran.
long Syncs(const std::function<void()>& f) {
  const long before = crashtest::syncsSoFar();
  f();
  return crashtest::syncsSoFar() - before;
}

using FlushTest = TableTest;

TEST_F(FlushTest, SyncsOnlyWhenThisProcessChangedTheTableSinceItsFilesWereLastSynced) {
  struct Case {
    const char* name;
    std::function<void(Table&)> before;
    bool syncs;
  };
  const std::vector<Case> cases = {
      {"after an insert", [](Table& t) { Insert(t, 10); }, true},
      {"after an insert and a flush", [](Table& t) { Insert(t, 10), t.flush(); }, false},
      {"after a flush of nothing", [](Table& t) { t.flush(); }, false},
      {"of a table only read", [](Table& t) { Keys(t); }, false},
      {"after another object of this process inserted",
       [](Table& t) {
         auto other = Table::Open(t.path());
         Insert(*other, 10);
       },
       true},
      {"after another object of this process inserted and flushed",
       [](Table& t) {
         auto other = Table::Open(t.path());
         Insert(*other, 10);
         other->flush();
       },
       false},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("T" + std::to_string(made++) + ".db");
    Table::Create(p, Def());
    {
      auto t = Table::Open(p);
      for (int k = 1; k <= 3; ++k) Insert(*t, k);
      t->flush();
    }
    auto t = Table::Open(p);
    c.before(*t);
    // Counted by every thread: a background checkpoint of the log that came first syncs what the
    // flush would have.
    const long n = Syncs([&] { t->flush(); });
    EXPECT_EQ(n > 0, c.syncs) << n << " syncs";
    // Whatever it did, a flush right after it has nothing left to sync.
    EXPECT_EQ(Syncs([&] { t->flush(); }), 0);
  }
}

// The power goes at every change of an insert and its flush (or a write or a sync fails there):
// an insert that returned stands after the restart, a flush after recovery finds nothing to sync,
// and once a flush returned the table files alone hold what the table held, through a second
// power loss.
TEST(FlushSweep, WhatAFlushReturnedWithSurvivesAPowerLoss) {
  const std::string p = "/dados/VENDAS.DB";
  const std::vector<int> oldKeys = {1, 2, 3}, newKeys = {1, 2, 3, 10};
  std::unique_ptr<Table> held;  // the body's table object, while its process lives
  bool inserted = false;
  int recoveredThenFlushed = 0;
  fault_sweep::Run({
      .prepare =
          [&](FaultEnv& e) {
            Table::Create(p, Def(), &e);
            auto t = Table::Open(p, OpenMode::Shared, &e);
            for (int k = 1; k <= 3; ++k) Insert(*t, k);
            t->flush();
          },
      .body =
          [&](FaultEnv& e) {
            inserted = false;
            held = Table::Open(p, OpenMode::Shared, &e);
            Insert(*held, 10);
            inserted = !e.powerLost();  // one that met the loss at its very last change may go
            held->flush();
            held->flush();
          },
      .processDies = [&] { held.reset(); },
      .check =
          [&](FaultEnv& e, const fault_sweep::Trial& trial) {
            // Opened afresh after a restart (or when the body's open failed), the table was recovered
            // as it opened: its files synced and its journal spent.
            const bool reopened = !held;
            if (reopened) held = Table::Open(p, OpenMode::Shared, &e);
            const std::vector<int> keys = Keys(*held);
            ASSERT_TRUE(keys == oldKeys || keys == newKeys) << keys.size() << " rows";
            ASSERT_TRUE(!inserted || keys == newKeys) << "an insert that returned is durable";
            const long before = e.mutations();
            // A process that lived through the fault flushes what it left.
            held->flush();
            if (reopened) {
              ASSERT_EQ(e.mutations(), before) << "a flush after recovery changes and syncs nothing";
              if (trial.fault == fault_sweep::Fault::PowerLoss) ++recoveredThenFlushed;
            }
            held.reset();
            // Nothing unsynced is kept, and the table files go on their own (a copy, say): the
            // journal stays behind with the lock file.
            e.restart();
            e.remove(TableLockFile::PathFor(p));
            auto again = Table::Open(p, OpenMode::Shared, &e);
            ASSERT_EQ(Keys(*again), keys) << "the table files hold what the table held when the flush returned";
          },
      .seeds = {0, 1, 2, 3},
  });
  EXPECT_GT(recoveredThenFlushed, 0);
}

}  // namespace
