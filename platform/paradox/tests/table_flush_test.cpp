// Table::flush leaves the table files holding every committed write, synced, for whoever copies
// or replaces them next. With nothing changed by this process since the files were last synced
// whole (a flush, a checkpoint, a recovery) and no journal left, it syncs nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/env_fault.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/forwarding_env.h"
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

// The disk as it is, but a sync of the background checkpoint (any thread but the test's) takes a
// while, and says when it started and when it ended.
class SlowCheckpointEnv : public ForwardingEnv {
 public:
  std::atomic<bool> started{false}, ended{false};
  std::unique_ptr<File> open(const std::string& p, bool create, bool readOnly) override {
    return std::make_unique<Slow>(base_.open(p, create, readOnly), *this);
  }

 private:
  class Slow : public File {
   public:
    Slow(std::unique_ptr<File> f, SlowCheckpointEnv& env) : f_(std::move(f)), env_(env) { path_ = f_->path(); }
    size_t read(uint64_t off, void* buf, size_t n) override { return f_->read(off, buf, n); }
    void write(uint64_t off, const void* buf, size_t n) override { f_->write(off, buf, n); }
    uint64_t size() override { return f_->size(); }
    void truncate(uint64_t n) override { f_->truncate(n); }
    void sync() override {
      const bool background = std::this_thread::get_id() != env_.main_;
      if (background) env_.started = true;
      if (background) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      f_->sync();
      if (background) env_.ended = true;
    }
    bool tryLock(uint64_t off, uint64_t len, bool exclusive) override { return f_->tryLock(off, len, exclusive); }
    void unlock(uint64_t off, uint64_t len) override { f_->unlock(off, len); }

   private:
    std::unique_ptr<File> f_;
    SlowCheckpointEnv& env_;
  };
  const std::thread::id main_ = std::this_thread::get_id();
};

// A checkpoint in the background holds the table's lock object now and then: a child forked right
// then (a kill sweep's writer, a second station in a test) found it held for good and waited
// forever on the table. A fork waits until the checkpoint under way has ended.
TEST_F(FlushTest, AForkWaitsForTheCheckpointUnderWay) {
  static SlowCheckpointEnv* env = new SlowCheckpointEnv;  // as long as the process: tables keep it
  const std::string p = path("T.db");
  Table::Create(p, Def(), env);
  auto t = Table::Open(p, OpenMode::Shared, env);
  Insert(*t, 1);  // makes the memo file: synced at once
  Insert(*t, 2);  // kept in the log, checkpointed shortly in the background
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!env->started && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(env->started) << "no checkpoint came";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(env->ended ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child began inside the checkpoint";
  EXPECT_EQ(Keys(*t), (std::vector<int>{1, 2}));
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
