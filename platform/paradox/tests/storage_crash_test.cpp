// Crash safety of the journal: the writer dies at its N-th write (SIGKILL, page cache kept), or
// its N-th write fails, or the disk fills up there, or the machine loses power after it (FaultEnv,
// unsynced data dropped), for every N until the operation completes. After recovery every file
// holds exactly the old or exactly the new state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal_state.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/env_fault.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/paradox/tests/other_machine_env.h"
#include "platform/paradox/tests/storage_fixture.h"
#include "platform/rtl/tests/temp_dir.h"

using namespace storage_test;
using kill_sweep::KilledAt;
using paradox::Env;

namespace {

std::string Describe(const Snapshot& s) {
  std::string out;
  for (auto& [p, c] : s) out += p + "=" + (c ? std::to_string(c->size()) + "B" : "absent") + " ";
  return out;
}

constexpr long kMaxSweep = 400;  // far above the writes of one operation

// Every fault, and a disk that goes bad at a sync: what the sync covered can then be neither
// confirmed nor taken back, and the operation must say its outcome is unknown, never that it failed.
const std::vector<fault_sweep::Fault> kFaults = [] {
  auto f = fault_sweep::kEveryFault;
  f.push_back(fault_sweep::Fault::SyncThenAll);
  return f;
}();

}  // namespace

// Every test runs with writes applied at once and with writes held back until commit.
class StorageCrash : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Writes, StorageCrash, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Deferred" : "Immediate"; });

TEST_P(StorageCrash, KilledSingleTableWriteRecoversOldOrNew) {
  const bool defer = GetParam();
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  const Table t(tmp.path(), "Vendas");
  MakeOld(env, t);
  const Snapshot oldState = Take(env, t.files());
  StandaloneWrite(env, t, 'N');
  const Snapshot newState = Take(env, t.files());
  ASSERT_FALSE(oldState == newState);

  int sawOld = 0, sawNew = 0;
  const long last = kill_sweep::Run({
      .prepare = [&] { MakeOld(env, t); },
      .op = [&] { StandaloneWrite(env, t, 'N', defer); },
      .check =
          [&](long n, bool killed) {
            // A second crash, inside the recovery of the first, must not hurt either.
            // not a sweep: one point of the recovery for each third point of the sweep
            if (killed && n % 3 == 0) KilledAt(n / 3, [&] { Recover(env, t); });
            Recover(env, t);
            const Snapshot now = Take(env, t.files());
            ASSERT_TRUE(now == oldState || now == newState) << "kill at write " << n << ": " << Describe(now);
            ASSERT_TRUE(killed || now == newState) << "the completed write is there";
            ASSERT_FALSE(LiveJournal(env, t)) << n;
            (now == oldState ? sawOld : sawNew)++;
          },
      .maxWrites = kMaxSweep,
  });
  ASSERT_GT(last, 0);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 1);  // killed after the files held the change, before the journal was spent
}

TEST_P(StorageCrash, KilledTransactionOverTwoFoldersCommitsAllOrNothing) {
  const bool defer = GetParam();
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  tmp.write("loja/x", "");
  tmp.write("pdv/x", "");
  const Table t1(tmp / "loja", "Produtos"), t2(tmp / "pdv", "TbVenPdv");
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  auto makeOld = [&] {
    MakeOld(env, t1);
    MakeOld(env, t2);
  };
  makeOld();
  const Snapshot oldState = Take(env, files);
  TwoTableTransaction(env, t1, t2, 'T');
  const Snapshot newState = Take(env, files);
  ASSERT_FALSE(oldState == newState);

  int sawOld = 0, sawNew = 0;
  const long last = kill_sweep::Run({
      .prepare = makeOld,
      .op = [&] { TwoTableTransaction(env, t1, t2, 'T', defer); },
      .check =
          [&](long n, bool killed) {
            // not a sweep: a second crash, in the recovery, at every fourth point
            if (killed && n % 4 == 0) KilledAt(n / 4, [&] { Recover(env, t2); });
            // Either table may be the first one a station opens afterwards.
            if (n % 2) {
              Recover(env, t1);
              Recover(env, t2);
            } else {
              Recover(env, t2);
              Recover(env, t1);
            }
            const Snapshot now = Take(env, files);
            ASSERT_TRUE(now == oldState || now == newState) << "kill at write " << n << ": " << Describe(now);
            ASSERT_TRUE(killed || now == newState) << "the committed transaction is there";
            ASSERT_FALSE(LiveJournal(env, t1)) << n;
            ASSERT_FALSE(LiveJournal(env, t2)) << n;
            (now == oldState ? sawOld : sawNew)++;
          },
      .maxWrites = kMaxSweep,
  });
  ASSERT_GT(last, 0);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 1);  // killed past the commit point, while deleting the table journals
  // Super-journals left by kills before any table journal existed went with a later transaction.
  EXPECT_TRUE(Leftovers(env, t1.dir, ".vozsuper").empty());
}

// Every write of the operation fails in turn, once or from there on, or the disk fills up there,
// or the power goes after it (FaultEnv drops every write and folder change not synced, or keeps a
// different part of it for each restart seed), or each sync fails once: after recovery the state
// is new exactly when the operation returned (a power loss may also keep one that failed), in
// this process and after a restart alike.
void AllOrNothingSweep(const std::vector<std::string>& files, const std::function<void(Env&)>& makeOld,
                       const std::vector<Table>& tables, const std::function<void(Env&)>& op) {
  Snapshot oldState, newState;
  {
    paradox::FaultEnv env;
    makeOld(env);
    oldState = Take(env, files);
    op(env);
    newState = Take(env, files);
  }
  ASSERT_FALSE(oldState == newState);
  int sawOld = 0, sawNew = 0;
  fault_sweep::Run({
      .prepare = makeOld,
      .body = op,
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            for (auto& t : tables) Recover(e, t);
            const Snapshot now = Take(e, files);
            ASSERT_TRUE(fault_sweep::OldOrNew(trial, now == oldState, now == newState)) << Describe(now);
            // (One that returned past a write fault may keep its journal as the table's log.)
            if (trial.fault == fault_sweep::Fault::PowerLoss || !trial.returned) {
              for (auto& t : tables) ASSERT_FALSE(LiveJournal(e, t));
            }
            (now == oldState ? sawOld : sawNew)++;
            // A fresh start (nothing unsynced kept) sees what this process saw.
            if (trial.fault != fault_sweep::Fault::PowerLoss) {
              e.restart();
              for (auto& t : tables) Recover(e, t);
              ASSERT_TRUE(Take(e, files) == now) << "after a restart: " << Describe(Take(e, files));
            }
          },
      .faults = kFaults,
      // Seed 0 drops everything unsynced; the others keep a different part of it each.
      .seeds = {0, 1, 2, 3, 4, 5},
      .maxWrites = kMaxSweep,
  });
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST_P(StorageCrash, PowerLossDuringSingleTableWrite) {
  const Table t("/dados", "Vendas");
  AllOrNothingSweep(
      t.files(), [&](Env& e) { MakeOld(e, t); }, {t}, [&](Env& e) { StandaloneWrite(e, t, 'N', GetParam()); });
}

TEST_P(StorageCrash, PowerLossDuringTransactionOverTwoFolders) {
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  AllOrNothingSweep(
      files,
      [&](Env& e) {
        MakeOld(e, t1);
        MakeOld(e, t2);
      },
      {t1, t2}, [&](Env& e) { TwoTableTransaction(e, t1, t2, 'T', GetParam()); });
}

// Small writes one after another go to the table's log and their files are synced later: a kill
// or a power loss at any point keeps every write that returned, and after recovery the files hold
// the state after some whole number of writes.
namespace {

constexpr int kLogWrites = 3;

void LogOfSmallWrites(Env& env, const Table& t, bool defer) {
  for (int k = 1; k <= kLogWrites; ++k) SmallWrite(env, t, k, defer);
}

// The state after each number of writes, with the log the writes leave behind.
std::vector<Snapshot> LogStates(Env& env, const Table& t, bool defer) {
  std::vector<Snapshot> states;
  MakeOld(env, t);
  states.push_back(Take(env, t.files()));
  for (int k = 1; k <= kLogWrites; ++k) {
    SmallWrite(env, t, k, defer);
    states.push_back(Take(env, t.files()));
    // (On the real file system a background checkpoint may spend the log at any moment.)
    if (&env != Env::Default()) {
      EXPECT_EQ(LiveJournal(env, t), k < 3) << "a small write is kept in the log, its files not yet synced";
    }
    auto locks = paradox::TableLockFile::Open(env, t.db);
    EXPECT_FALSE(paradox::JournalNeedsRecovery(env, *locks)) << "the files hold the log";
  }
  return states;
}

size_t Which(const std::vector<Snapshot>& states, const Snapshot& now) {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i] == now) return i;
  return states.size();
}

}  // namespace

namespace {

// Runs ops one after another with every fault of the sweep at each write in turn (keeping a
// different part of what was not synced for each restart seed): after recovery the files hold the
// state after some whole number of operations: those that returned, and after a power loss
// perhaps the one it met.
// processEnds: what the process drops when it ends (before every restart). every: a sampled sweep
// strikes every `every`-th write (each in the long run).
void FaultsOverOperations(
    const std::vector<Table>& tables, const std::function<void(Env&)>& makeOld,
    const std::vector<std::function<void(Env&)>>& ops, const std::function<void()>& processEnds = [] {},
    long every = 1) {
  std::vector<std::string> files;
  for (auto& t : tables)
    for (auto& f : t.files()) files.push_back(f);
  auto recover = [&](Env& e) {
    for (auto& t : tables) Recover(e, t);
  };
  std::vector<Snapshot> states;
  {
    paradox::FaultEnv env;
    makeOld(env);
    states.push_back(Take(env, files));
    for (auto& op : ops) {
      op(env);
      states.push_back(Take(env, files));
    }
    processEnds();
    env.restart();
    recover(env);
    ASSERT_EQ(Which(states, Take(env, files)), ops.size()) << "what returned survives";
  }
  std::vector<int> seen(states.size() + 1);
  size_t returned = 0;
  fault_sweep::Run({
      .prepare = makeOld,
      .body =
          [&](paradox::FaultEnv& e) {
            returned = 0;
            try {
              for (auto& op : ops) {
                op(e);
                if (!e.powerLost()) ++returned;  // one that met the loss at its very end may go
              }
            } catch (...) {
              processEnds();
              throw;
            }
            processEnds();
          },
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            recover(e);
            const size_t at = Which(states, Take(e, files));
            ASSERT_LT(at, states.size());
            ASSERT_TRUE(fault_sweep::WholeOperations(trial, at, returned))
                << at << " operations stand, " << returned << " returned";
            if (trial.fault == fault_sweep::Fault::PowerLoss) {
              for (auto& t : tables) ASSERT_FALSE(LiveJournal(e, t));
            } else {
              // A fresh start (nothing unsynced kept) sees what this process saw.
              e.restart();
              recover(e);
              ASSERT_EQ(Which(states, Take(e, files)), at) << "after a restart";
            }
            seen[at]++;
          },
      .faults = kFaults,
      .seeds = {0, 1, 2, 3},
      .maxWrites = kMaxSweep,
      .every = every,
  });
  for (size_t k = 0; k < states.size(); ++k) EXPECT_GT(seen[k], 0) << k;
}

}  // namespace

TEST_P(StorageCrash, PowerLossDuringALogOfSmallWrites) {
  const Table t("/dados", "Itens");
  {
    // Each small write stays in the log, its files unsynced, and the files are said to hold it.
    paradox::FaultEnv env;
    LogStates(env, t, GetParam());
  }
  std::vector<std::function<void(Env&)>> ops;
  for (int k = 1; k <= kLogWrites; ++k) ops.push_back([&, k](Env& e) { SmallWrite(e, t, k, GetParam()); });
  FaultsOverOperations(
      {t}, [&](Env& e) { MakeOld(e, t); }, ops);
}

TEST_P(StorageCrash, KilledDuringALogOfSmallWrites) {
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  const Table t(tmp.path(), "Itens");
  const std::vector<Snapshot> states = LogStates(env, t, GetParam());
  // Kept open through the sweep: what this process remembers of the journal between reads must
  // not hide a dead writer's.
  const auto held = paradox::TableLockFile::Open(env, t.db);
  std::vector<int> seen(states.size() + 1);
  const long last = kill_sweep::Run({
      .prepare =
          [&] {
            MakeOld(env, t);
            // A log of an earlier run the new one goes on from.
            Recover(env, t);
          },
      .op = [&] { LogOfSmallWrites(env, t, GetParam()); },
      .check =
          [&](long n, bool killed) {
            Recover(env, t);
            const size_t at = Which(states, Take(env, t.files()));
            ASSERT_LT(at, states.size()) << "kill at write " << n;
            ASSERT_TRUE(killed || at == size_t(kLogWrites));
            seen[at]++;
          },
      .maxWrites = kMaxSweep,
  });
  ASSERT_GT(last, 0);
  for (int k = 0; k <= kLogWrites; ++k) EXPECT_GT(seen[k], 0) << k;
}

TEST_P(StorageCrash, AFailedWriteOnTheLogUndoesOnlyItself) {
  const Table t("/dados", "Itens");
  std::vector<Snapshot> states;
  {
    paradox::FaultEnv env;
    states = LogStates(env, t, GetParam());
  }
  using fault_sweep::Fault;
  fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            MakeOld(e, t);
            SmallWrite(e, t, 1, GetParam());
          },
      .body = [&](paradox::FaultEnv& e) { SmallWrite(e, t, 2, GetParam()); },
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            // A rollback that could not write either is finished by the next opener.
            if (trial.fault != Fault::TransientWrite) Recover(e, t);
            const size_t at = Which(states, Take(e, t.files()));
            ASSERT_TRUE(fault_sweep::WholeOperations(trial, at, trial.returned ? 2 : 1)) << at;
            // Whatever was left unsynced, the first write survives a power loss after the failed one.
            e.restart();
            Recover(e, t);
            ASSERT_EQ(Which(states, Take(e, t.files())), at);
          },
      .faults = {Fault::TransientWrite, Fault::PersistentWrite, Fault::DiskFull, Fault::FailedSync},
      .maxWrites = kMaxSweep,
  });
}

// One transaction object commits one transaction after another through the super-journals it keeps
// (one per folder a transaction starts in), with standalone writes between them: a power loss
// anywhere keeps what returned, and the tables show the state after some whole number of operations.
TEST_P(StorageCrash, PowerLossDuringTransactionsThroughKeptSuperJournals) {
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  const bool defer = GetParam();
  std::unique_ptr<paradox::Transaction> tx;
  auto kept = [&](Env& e) -> paradox::Transaction* {
    if (!tx) tx = std::make_unique<paradox::Transaction>(e);
    return tx.get();
  };
  FaultsOverOperations(
      {t1, t2},
      [&](Env& e) {
        MakeOld(e, t1);
        MakeOld(e, t2);
      },
      {
          [&](Env& e) { SmallTransaction(e, t1, t2, 1, defer, kept(e)); },
          [&](Env& e) { SmallTransaction(e, t2, t1, 2, defer, kept(e)); },
          [&](Env& e) { SmallWrite(e, t1, 3, defer); },
          [&](Env& e) { SmallTransaction(e, t1, t2, 4, defer, kept(e)); },
          [&](Env& e) { SmallTransaction(e, t2, t1, 5, defer, kept(e)); },
          [&](Env& e) { SmallTransaction(e, t1, t2, 6, defer, kept(e)); },
      },
      [&] { tx.reset(); });
}

// Small transactions of one transaction object over two and three tables in two folders commit
// through the super-journal's log: the first names the log in each table's journal, the next ones
// only write and sync the log. A standalone write between them goes on the end of one table's log
// and names the log again there, from the next transaction on (or from the open one, which has not
// joined that table yet), which then writes nothing in that table's journal.
namespace {

// Begins tx unless one is open already.
void SmallTransactionOver(Env& env, const std::vector<const Table*>& tables, int k, bool defer,
                          paradox::Transaction& tx) {
  if (!tx.active()) tx.begin();
  const std::string rec(40, static_cast<char>('a' + k)), head(8, static_cast<char>('K' + k));
  for (const Table* t : tables) {
    paradox::TableWrite w(env, paradox::TableLockFile::Open(env, t->db), t->db, paradox::NewLockOwner(), &tx);
    w->deferWrites(defer);
    w->write(t->db, 2048 + 40 * k, rec.data(), rec.size());
    w->write(t->db, 0, head.data(), head.size());
    w->write(t->px, 100 * k, head.data(), head.size());
    w.commit();
  }
  tx.commit();
}

struct ThroughTheLog {
  Table t1{"/dados/loja", "Produtos"}, t2{"/dados/pdv", "TbVenPdv"}, t3{"/dados/pdv", "Clientes"};
  std::vector<Table> tables() const { return {t1, t2, t3}; }
  void makeOld(Env& e) const {
    for (auto& t : tables()) MakeOld(e, t);
  }
  std::vector<std::function<void(Env&)>> ops(bool defer, const std::function<paradox::Transaction&(Env&)>& tx) const {
    return {
        [=, this](Env& e) {
          SmallTransactionOver(e, {&t1, &t2, &t3}, 1, defer, tx(e));
        },
        [=, this](Env& e) {
          SmallTransactionOver(e, {&t2, &t1}, 2, defer, tx(e));
        },
        [=, this](Env& e) {
          SmallTransactionOver(e, {&t1, &t2, &t3}, 3, defer, tx(e));
        },
        [=, this](Env& e) { SmallWrite(e, t3, 4, defer); },
        [=, this](Env& e) {
          SmallTransactionOver(e, {&t3, &t1}, 5, defer, tx(e));
        },
        [=, this](Env& e) {
          paradox::Transaction& open = tx(e);
          open.begin();
          open.join(paradox::TableLockFile::Open(e, t2.db), t2.db);
          SmallWrite(e, t3, 6, defer);
        },
        [=, this](Env& e) {
          SmallTransactionOver(e, {&t2, &t3}, 7, defer, tx(e));
        },
    };
  }
};

}  // namespace

TEST_P(StorageCrash, FaultsDuringTransactionsThroughTheSuperJournalsLog) {
  const ThroughTheLog s;
  std::unique_ptr<paradox::Transaction> tx;
  FaultsOverOperations(
      s.tables(), [&](Env& e) { s.makeOld(e); },
      s.ops(GetParam(),
            [&](Env& e) -> paradox::Transaction& {
              if (!tx) tx = std::make_unique<paradox::Transaction>(e);
              return *tx;
            }),
      [&] { tx.reset(); });
}

// The same operations on the real disk, the writer killed at every third of its writes (each in the
// long run): after recovery the tables show some whole number of them.
TEST_P(StorageCrash, KilledAtSampledWritesOfTransactionsThroughTheSuperJournalsLog) {
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  tmp.write("loja/x", "");
  tmp.write("pdv/x", "");
  ThroughTheLog s;
  s.t1 = Table(tmp / "loja", "Produtos");
  s.t2 = Table(tmp / "pdv", "TbVenPdv");
  s.t3 = Table(tmp / "pdv", "Clientes");
  std::vector<std::string> files;
  for (auto& t : s.tables())
    for (auto& f : t.files()) files.push_back(f);
  std::unique_ptr<paradox::Transaction> tx;
  const auto ops = s.ops(GetParam(), [&](Env& e) -> paradox::Transaction& {
    if (!tx) tx = std::make_unique<paradox::Transaction>(e);
    return *tx;
  });
  auto run = [&] {
    for (auto& op : ops) op(env);
    tx.reset();
  };
  // Each run starts from the old files with no journal or super-journal of an earlier run (whose
  // logs a killed run leaves for a checkpoint that never came).
  auto fresh = [&] {
    for (auto& t : s.tables()) {
      const std::string lock = paradox::JournalPathFor(t.db);
      if (env.exists(lock)) env.remove(lock);
    }
    for (auto* dir : {&s.t1.dir, &s.t2.dir})
      for (auto& name : Leftovers(env, *dir, ".vozsuper")) env.remove(*dir + "/" + name);
    s.makeOld(env);
  };
  std::vector<Snapshot> states;
  fresh();
  states.push_back(Take(env, files));
  for (auto& op : ops) {
    op(env);
    states.push_back(Take(env, files));
  }
  tx.reset();
  std::vector<int> seen(states.size());
  const long last = kill_sweep::Run({
      .prepare = fresh,
      .op = run,
      .check =
          [&](long n, bool killed) {
            // Any table may be the first one a station opens afterwards.
            auto order = s.tables();
            std::rotate(order.begin(), order.begin() + n % 3, order.end());
            for (auto& t : order) Recover(env, t);
            const Snapshot now = Take(env, files);
            size_t at = 0;
            while (at < states.size() && !(states[at] == now)) ++at;
            ASSERT_LT(at, states.size()) << "kill at write " << n << ": " << Describe(now);
            ASSERT_TRUE(killed || at + 1 == states.size()) << "every committed transaction is there";
            for (auto& t : s.tables()) {
              auto locks = paradox::TableLockFile::Open(env, t.db);
              ASSERT_FALSE(paradox::JournalNeedsRecovery(env, *locks)) << n;
            }
            seen[at]++;
          },
      .maxWrites = kMaxSweep * 3,
      .every = 3,
  });
  ASSERT_GT(last, 0);
  for (size_t k = 0; k < states.size(); ++k) EXPECT_GT(seen[k], 0) << k;
  // A finished run leaves no super-journal: its tables were checkpointed when it went.
  EXPECT_TRUE(Leftovers(env, s.t1.dir, ".vozsuper").empty());
  EXPECT_TRUE(Leftovers(env, s.t2.dir, ".vozsuper").empty());
}

// Transactions and standalone writes over two folders, each going on the end of the logs the
// earlier ones left: a power loss anywhere keeps what returned, and the tables show the state after
// some whole number of operations. Every third write (each in the long run).
TEST_P(StorageCrash, PowerLossAtSampledWritesOfTransactionsAndWritesOnTheirLogs) {
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  const bool defer = GetParam();
  FaultsOverOperations(
      {t1, t2},
      [&](Env& e) {
        MakeOld(e, t1);
        MakeOld(e, t2);
      },
      {
          [&](Env& e) { SmallTransaction(e, t1, t2, 1, defer); },
          [&](Env& e) { SmallWrite(e, t1, 2, defer); },
          // Creates a file in both tables: synced in place, on the end of both logs.
          [&](Env& e) { TwoTableTransaction(e, t1, t2, 'T', defer); },
          [&](Env& e) { SmallWrite(e, t2, 3, defer); },
          // Too large for after-images: synced in place, on the end of the log.
          [&](Env& e) {
            auto locks = paradox::TableLockFile::Open(e, t1.db);
            paradox::WriteTx w(e, locks, t1.db, paradox::NewLockOwner());
            w.deferWrites(defer);
            const std::string big(300 * 1024, 'G');
            w.write(t1.db, 1024, big.data(), big.size());
            w.commit();
          },
      },
      [] {}, 3);
}

// Each station has a folder of its own that no other station reaches, beside the shared folder.
// Station A runs transactions that start at a table of its own folder and write a table of the
// shared folder, and dies at each of their writes (or finishes, its table files behind its logs);
// station B, on another machine, opens the shared table without A's folder. B must find exactly
// the transactions A committed, and A, back, the same ones in its own table. A's writes are held
// back until commit, as the table layer's are.
namespace {

// Station A's own folder and the shared one, each with its table.
struct StationFolders {
  rtl_test::TempDir tmp;
  const std::string own = Made(tmp, "pdvA"), sharedDir = Made(tmp, "dados");
  const Table mine{own, "TbVenPdv"}, shared{sharedDir, "TbVenda"};
  static std::string Made(rtl_test::TempDir& tmp, const std::string& dir) {
    tmp.write(dir + "/x", "");
    return tmp / dir;
  }
};

// The old tables, with no journal or super-journal of an earlier run.
void Afresh(Env& env, const std::vector<const Table*>& tables) {
  for (const Table* t : tables) {
    const std::string lock = paradox::JournalPathFor(t->db);
    if (env.exists(lock)) env.remove(lock);
    for (auto& name : Leftovers(env, t->dir, ".vozsuper")) env.remove(t->dir + "/" + name);
    MakeOld(env, *t);
  }
}

// A transaction too large for the log: its first table's 300 KiB are synced in place at commit.
void LargeTransaction(Env& env, const Table& first, const Table& second, paradox::Transaction& tx) {
  tx.begin();
  const std::string big(300 * 1024, 'L'), rec(40, 'l');
  auto& w1 = tx.join(paradox::TableLockFile::Open(env, first.db), first.db);
  w1.deferWrites();
  w1.write(first.db, 1024, big.data(), big.size());
  w1.commit();
  auto& w2 = tx.join(paradox::TableLockFile::Open(env, second.db), second.db);
  w2.deferWrites();
  w2.write(second.db, 2048, rec.data(), rec.size());
  w2.commit();
  tx.commit();
}

}  // namespace

TEST(StorageStations, AnotherStationFindsWhatATransactionFromAStationsOwnFolderCommitted) {
  const StationFolders f;
  const std::string& own = f.own;
  const std::string away = own + "-longe";
  const Table &mine = f.mine, &shared = f.shared;
  Env& env = *Env::Default();
  auto fresh = [&] { Afresh(env, {&mine, &shared}); };
  // Transactions of one transaction object, as the program's transfers after each sale: too large
  // for the log, then through the log.
  const std::vector<std::function<void(paradox::Transaction&)>> ops = {
      [&](paradox::Transaction& tx) { LargeTransaction(env, mine, shared, tx); },
      [&](paradox::Transaction& tx) { SmallTransaction(env, mine, shared, 2, true, &tx); },
      [&](paradox::Transaction& tx) { SmallTransaction(env, mine, shared, 3, true, &tx); },
  };
  auto stationA = [&](const std::function<void()>& after) {
    paradox::Transaction tx(env);
    tx.setSharedFolder(shared.dir);
    for (auto& op : ops) {
      op(tx);
      after();
    }
  };
  std::vector<Snapshot> mineStates, sharedStates;
  auto take = [&] {
    mineStates.push_back(Take(env, mine.files()));
    sharedStates.push_back(Take(env, shared.files()));
  };
  fresh();
  take();
  stationA(take);
  std::vector<int> seen(sharedStates.size());
  const long last = kill_sweep::Run({
      .prepare = fresh,
      .op = [&] { stationA([] {}); },
      .check =
          [&](long n, bool killed) {
            std::filesystem::rename(own, away);
            // Station B settles the shared table as it opens it. Every other time its machine is
            // installed alike: a folder of its own where A's is, with a table of the same name.
            const bool alike = n % 2;
            kill_sweep::KilledAt(0, [&] {
              static paradox::OtherMachineEnv other;
              if (alike) {
                std::filesystem::create_directory(own);
                MakeOld(other, mine);
                Recover(other, mine);
              }
              Recover(other, shared);
            });
            const Snapshot sharedSeen = Take(env, shared.files());
            if (alike) std::filesystem::remove_all(own);
            std::filesystem::rename(away, own);
            // Station A starts again and opens its own table, then the shared one.
            Recover(env, mine);
            Recover(env, shared);
            const size_t at = Which(sharedStates, sharedSeen);
            ASSERT_LT(at, sharedStates.size()) << "kill at write " << n << ": " << Describe(sharedSeen);
            EXPECT_EQ(Which(mineStates, Take(env, mine.files())), at) << "kill at write " << n;
            EXPECT_TRUE(Take(env, shared.files()) == sharedSeen) << "kill at write " << n;
            ASSERT_TRUE(killed || at + 1 == sharedStates.size()) << "every one committed";
            seen[at]++;
          },
      .maxWrites = kMaxSweep,
  });
  ASSERT_GT(last, 0);
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_GT(seen[k], 0) << k;
}

// The reverse: a station's own table committed through the log of a super-journal in the shared
// folder, its files behind that log when the power went, and the station starts again while the
// shared folder is out of reach. Opening its table must not settle the journal as if that log were
// gone (its committed rows lost for good): it fails, naming the folder, and changes nothing; with
// the folder back the open finds every committed row.
namespace {

// The same machine after a restart: no log is vouched for by the files any more.
class RestartedEnv : public paradox::OtherMachineEnv {
 public:
  std::string machineName() override { return Env::Default()->machineName(); }
};

}  // namespace

TEST(StorageStations, AStationsOwnTableWaitsForTheSharedFolderHoldingItsLog) {
  const std::vector<std::pair<std::string, std::function<void(const std::string&, const std::string&)>>> outOfReach = {
      {"folder moved away",
       [](const std::string& dir, const std::string& away) { std::filesystem::rename(dir, away); }},
      {"a file in its place", [](const std::string& dir, const std::string& away) {
         std::filesystem::rename(dir, away);
         WriteAll(*Env::Default(), dir, "no folder here");
       }}};
  for (auto& [how, makeAway] : outOfReach) {
    SCOPED_TRACE(how);
    const StationFolders f;
    const std::string &sharedDir = f.sharedDir, away = sharedDir + "-longe";
    const Table &mine = f.mine, &shared = f.shared;
    Env& env = *Env::Default();
    MakeOld(env, mine);
    MakeOld(env, shared);
    const Snapshot mineOld = Take(env, mine.files());
    // Station A commits two small transactions through the log and dies before any checkpoint.
    kill_sweep::KilledAt(0, [&] {
      auto* tx = new paradox::Transaction(env);  // never ended: its checkpoints never run
      tx->setSharedFolder(sharedDir);
      SmallTransaction(env, mine, shared, 2, true, tx);
      SmallTransaction(env, mine, shared, 3, true, tx);
    });
    const Snapshot mineNew = Take(env, mine.files());
    ASSERT_FALSE(mineNew == mineOld);
    ASSERT_FALSE(Leftovers(env, sharedDir, ".vozsuper").empty()) << "the log is in the shared folder";
    // The power went: the table files lost what was not synced yet.
    for (auto& [path, content] : mineOld)
      if (content) WriteAll(env, path, *content);
    const std::string journal = paradox::JournalPathFor(mine.db);
    auto journalBytes = [&] { return ReadAll(env, journal)->substr(paradox::journal::kStateOffset); };
    const std::string journalBefore = journalBytes();

    makeAway(sharedDir, away);
    RestartedEnv restarted;
    try {
      Recover(restarted, mine);
      ADD_FAILURE() << "settled without the shared folder";
    } catch (const paradox::EParadox& e) {
      EXPECT_EQ(e.code(), paradox::ErrorCode::IO);
      EXPECT_NE(std::string(e.what()).find(sharedDir), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Take(env, mine.files()) == mineOld) << Describe(Take(env, mine.files()));
    EXPECT_TRUE(journalBytes() == journalBefore) << "the journal stays as it is";
    // A reader of the table is refused alike, and a writer.
    EXPECT_THROW(Recover(restarted, mine), paradox::EParadox);
    EXPECT_THROW(SmallWrite(restarted, mine, 4, true), paradox::EParadox);
    EXPECT_TRUE(Take(env, mine.files()) == mineOld);
    EXPECT_TRUE(journalBytes() == journalBefore) << "the journal stays as it is";

    if (!std::filesystem::is_directory(sharedDir)) std::filesystem::remove(sharedDir);
    std::filesystem::rename(away, sharedDir);
    Recover(restarted, mine);
    EXPECT_TRUE(Take(env, mine.files()) == mineNew) << Describe(Take(env, mine.files()));
    EXPECT_FALSE(paradox::JournalNeedsRecovery(restarted, *paradox::TableLockFile::Open(restarted, mine.db)));
  }
}

// The same with a transaction too large for the log, killed at each write: whether it committed is
// in its super-journal in the shared folder, out of reach when the station opens its own table.
TEST(StorageStations, AStationsOwnTableKilledInATransactionWaitsForTheSharedFolder) {
  const StationFolders f;
  const std::string &sharedDir = f.sharedDir, away = sharedDir + "-longe";
  const Table &mine = f.mine, &shared = f.shared;
  Env& env = *Env::Default();
  auto fresh = [&] { Afresh(env, {&mine, &shared}); };
  auto stationA = [&] {
    paradox::Transaction tx(env);
    tx.setSharedFolder(sharedDir);
    LargeTransaction(env, mine, shared, tx);
  };
  fresh();
  const Snapshot mineOld = Take(env, mine.files()), sharedOld = Take(env, shared.files());
  stationA();
  const std::vector<Snapshot> mineAll{mineOld, Take(env, mine.files())},
      sharedAll{sharedOld, Take(env, shared.files())};
  int refused = 0;
  const long last = kill_sweep::Run({
      .prepare = fresh,
      .op = stationA,
      .check =
          [&](long n, bool killed) {
            const Snapshot mineBefore = Take(env, mine.files());
            std::filesystem::rename(sharedDir, away);
            try {
              Recover(env, mine);
            } catch (const paradox::EParadox& e) {
              EXPECT_NE(std::string(e.what()).find(sharedDir), std::string::npos) << e.what();
              EXPECT_TRUE(Take(env, mine.files()) == mineBefore) << "kill at write " << n;
              ++refused;
            }
            std::filesystem::rename(away, sharedDir);
            Recover(env, mine);
            Recover(env, shared);
            const size_t at = Which(sharedAll, Take(env, shared.files()));
            ASSERT_LT(at, sharedAll.size()) << "kill at write " << n;
            EXPECT_EQ(Which(mineAll, Take(env, mine.files())), at) << "kill at write " << n;
            ASSERT_TRUE(killed || at == 1);
          },
      .maxWrites = kMaxSweep,
  });
  ASSERT_GT(last, 0);
  EXPECT_GT(refused, 0);
}

// Counting one thread's changes (a seeded fault that replays whatever a background checkpoint
// does): another thread's changes under the folder neither move the count nor take the fault
// before that thread reaches it, and take the full disk once it has.
TEST(CrashSwitches, OneThreadsCountIgnoresTheOthersUntilTheDiskIsFull) {
  rtl_test::TempDir dir;
  const int fd = ::open((dir.path() + "/f").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  auto escreve = [fd] { return ::write(fd, "x", 1) == 1; };
  auto outra = [&] {
    bool ok = false;
    std::thread t([&] { ok = escreve(); });
    t.join();
    return ok;
  };
  paradox::crashtest::countEveryFileUnder(dir.path());
  paradox::crashtest::countOnlyThisThread(true);
  paradox::crashtest::diskFullAtWrite(2);
  EXPECT_TRUE(outra());
  EXPECT_TRUE(outra());
  EXPECT_EQ(paradox::crashtest::writesSoFar(), 0);
  EXPECT_TRUE(escreve());
  EXPECT_TRUE(outra());
  EXPECT_FALSE(escreve());
  EXPECT_TRUE(paradox::crashtest::diskFullStruck());
  EXPECT_FALSE(outra());
  paradox::crashtest::diskFullAtWrite(0);
  paradox::crashtest::countOnlyThisThread(false);
  EXPECT_TRUE(outra());
  EXPECT_EQ(paradox::crashtest::writesSoFar(), 1);
  paradox::crashtest::countEveryFileUnder("");
  ::close(fd);
}
