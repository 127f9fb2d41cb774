// WriteTx and Transaction in one process: commit, rollback, and every injected I/O fault leave the
// table files exactly old or exactly new, with no journal behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal_recovery.h"
#include "platform/paradox/storage/journal_state.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/env_fault.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/storage_fixture.h"
#include "platform/rtl/tests/temp_dir.h"

using namespace storage_test;
using paradox::EIOError;
using paradox::Env;
using paradox::FaultEnv;

namespace {

struct JournalTest : ::testing::Test {
  FaultEnv env;
  Table t{"/dados", "Vendas"};
  Snapshot oldState, newState;
  void SetUp() override {
    MakeOld(env, t);
    oldState = Take(env, t.files());
    FaultEnv ref;
    MakeOld(ref, t);
    StandaloneWrite(ref, t, 'N');
    newState = Take(ref, t.files());
  }
  bool clean() { return !LiveJournal(env, t); }
};

}  // namespace

TEST_F(JournalTest, CommitRollbackAndAbandonedWrite) {
  enum End { Commit, Rollback, Abandon };
  for (End end : {Commit, Rollback, Abandon}) {
    MakeOld(env, t);
    {
      auto locks = paradox::TableLockFile::Open(env, t.db);
      paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
      ChangeTable(w, t, 'N');
      EXPECT_TRUE(LiveJournal(env, t));
      EXPECT_TRUE(Take(env, t.files()) == newState) << "changes are applied in place";
      if (end == Commit) w.commit();
      if (end == Rollback) w.rollback();
    }
    EXPECT_TRUE(Take(env, t.files()) == (end == Commit ? newState : oldState)) << end;
    EXPECT_TRUE(clean()) << end;
  }
}

// The last step of a write, clearing the journal's mark, is not synced: the check the journal
// carries decides after a power loss. Matching files keep the write; a file that lost any of it
// (here: one range torn) rolls the whole write back.
TEST_F(JournalTest, JournalCheckDecidesAfterPowerLossWhetherTheWriteStands) {
  for (bool torn : {false, true}) {
    for (bool defer : {false, true}) {
      MakeOld(env, t);
      StandaloneWrite(env, t, 'N', defer);
      EXPECT_TRUE(clean());
      env.restart();  // drops what was not synced: only the cleared mark
      EXPECT_TRUE(LiveJournal(env, t)) << "the cleared mark was not synced";
      EXPECT_TRUE(Take(env, t.files()) == newState);
      if (torn) {
        std::string db = env.contents(t.db);
        db[4096 + 10] = 'a';  // a piece of the write that never reached the disk
        env.setContents(t.db, db);
      }
      Recover(env, t);
      EXPECT_TRUE(Take(env, t.files()) == (torn ? oldState : newState)) << torn << defer;
      EXPECT_TRUE(clean());
    }
  }
}

// A long journal (a rebuild's) is cut off once spent, so the lock file does not stay as large as
// the table; the cut is not synced either, and a power loss right after it still keeps the write.
TEST_F(JournalTest, LongJournalIsCutOffWhenSpent) {
  const std::string big(paradox::kKeptJournal + (1 << 20), 'R');
  WriteAll(env, t.db, big);
  {
    paradox::WriteTx w(env, paradox::TableLockFile::Open(env, t.db), t.db, paradox::NewLockOwner());
    w.deferWrites();
    const std::string changed(big.size(), 'S');
    w.write(t.db, 0, changed.data(), changed.size());
    w.commit();
  }
  const std::string lockPath = paradox::JournalPathFor(t.db);
  EXPECT_LE(env.contents(lockPath).size(), paradox::kJournalOffset);
  env.restart();
  EXPECT_GT(env.contents(lockPath).size(), big.size()) << "the cut was not synced";
  Recover(env, t);
  EXPECT_EQ(env.contents(t.db), std::string(big.size(), 'S'));
  EXPECT_TRUE(clean());
  EXPECT_LE(env.contents(lockPath).size(), paradox::kJournalOffset) << "cut off by the recovery too";
}

TEST_F(JournalTest, HeldBackWritesAreReadBackAndReachTheFilesAtCommit) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
  w.deferWrites();
  w.write(t.db, 100, "XYZ", 3);
  w.write(t.db, 101, "q", 1);
  w.write(t.db, 7000, "END", 3);  // past the end: the gap reads as zeros
  char buf[8] = {};
  ASSERT_EQ(w.read(t.db, 99, buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "aXqZa");
  EXPECT_EQ(w.size(t.db), 7003u);
  ASSERT_EQ(w.read(t.db, 6140, buf, 8), 8u);
  EXPECT_EQ(std::string(buf, 8), std::string("cccc\0\0\0\0", 8));
  EXPECT_TRUE(Take(env, t.files()) == oldState) << "nothing reached the table yet";
  w.commit();
  const std::string db = env.contents(t.db);
  EXPECT_EQ(db.substr(100, 3), "XqZ");
  EXPECT_EQ(db.size(), 7003u);
  EXPECT_EQ(db.substr(7000), "END");
}

// A cut held back with the writes: read back, and landed at commit, exactly as one made at once.
TEST_F(JournalTest, HeldBackCutsReadAndLandAsImmediateOnes) {
  struct Op {
    char kind;  // 'w'rite or 't'runcate
    uint64_t off;
    size_t n;
  };
  const std::vector<std::vector<Op>> cases = {
      {{'t', 1000, 0}},                                 // cut only
      {{'w', 900, 300}, {'t', 1000, 0}},                // a write straddling the cut is cut with it
      {{'t', 500, 0}, {'w', 800, 50}},                  // a write past the cut: the gap is zeros
      {{'t', 500, 0}, {'t', 3000, 0}, {'w', 100, 10}},  // cut, then grown back
      {{'w', 7000, 20}, {'t', 7010, 0}, {'t', 200, 0}, {'w', 150, 100}},
      {{'t', 0, 0}, {'w', 0, 10}},
  };
  const std::string data(400, 'W');
  for (size_t c = 0; c < cases.size(); ++c) {
    std::string seen[2], final[2];
    for (bool defer : {false, true}) {
      MakeOld(env, t);
      auto locks = paradox::TableLockFile::Open(env, t.db);
      paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
      w.deferWrites(defer);
      for (const Op& op : cases[c]) {
        if (op.kind == 'w')
          w.write(t.db, op.off, data.data(), op.n);
        else
          w.truncate(t.db, op.off);
        std::string all(w.size(t.db), '\0');
        all.resize(w.read(t.db, 0, all.data(), all.size()));
        seen[defer] += all + "|";
      }
      if (defer) {
        EXPECT_TRUE(Take(env, t.files()) == oldState) << "case " << c << ": nothing reached the table yet";
      }
      w.commit();
      final[defer] = env.contents(t.db);
    }
    EXPECT_EQ(seen[1], seen[0]) << "case " << c;
    EXPECT_EQ(final[1], final[0]) << "case " << c;
  }
}

TEST_F(JournalTest, OneFileUnderTwoSpellingsRollsBackToItsFirstState) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
  ChangeTable(w, t, 'N');
  w.write("/dados/VENDAS.DB", 0, "QQQQ", 4);
  w.truncate("/DADOS/vendas.px", 10);
  w.rollback();
  EXPECT_TRUE(Take(env, t.files()) == oldState);
}

// Every write of the operation fails in turn, once or from there on, or the disk fills up there,
// or the power goes; every sync fails once in turn. The error is the fault's, and after recovery
// the files hold the old content, or the new once the write returned.
TEST_F(JournalTest, FailedWriteOrSyncLeavesOldContent) {
  using fault_sweep::Fault;
  const auto tallies = fault_sweep::Run({
      .prepare = [&](FaultEnv& e) { MakeOld(e, t); },
      .body = [&](FaultEnv& e) { StandaloneWrite(e, t, 'N'); },
      .check =
          [&](FaultEnv& e, const fault_sweep::Trial& trial) {
            if (!trial.returned && trial.fault != Fault::PowerLoss) {
              EXPECT_EQ(trial.sysError, trial.fault == Fault::DiskFull ? ENOSPC : EIO);
            }
            // A failed rollback leaves its journal for the next opener.
            Recover(e, t);
            const Snapshot now = Take(e, t.files());
            EXPECT_TRUE(fault_sweep::OldOrNew(trial, now == oldState, now == newState));
            EXPECT_FALSE(LiveJournal(e, t));
          },
      .faults = {Fault::TransientWrite, Fault::PersistentWrite, Fault::DiskFull, Fault::PowerLoss, Fault::FailedSync},
  });
  for (const auto& [fault, tally] : tallies) EXPECT_GT(tally.failed, 3) << fault_sweep::Name(fault);
}

TEST_F(JournalTest, FullDiskAndReadOnlyFolderAreTypedErrorsAndChangeNothing) {
  MakeOld(env, t);
  env.setCapacity(static_cast<long long>(oldState.at(t.db)->size() + oldState.at(t.px)->size()) + 64 + 3000);
  try {
    StandaloneWrite(env, t, 'N');
    FAIL() << "the disk had no room";
  } catch (const EIOError& e) {
    EXPECT_EQ(e.sysError(), ENOSPC);
  }
  EXPECT_TRUE(Take(env, t.files()) == oldState);
  EXPECT_TRUE(clean());
  env.setCapacity(-1);

  env.setReadOnlyDir(t.dir, true);
  try {
    StandaloneWrite(env, t, 'N');
    FAIL() << "the folder is read-only";
  } catch (const EIOError& e) {
    EXPECT_EQ(e.sysError(), EACCES);
  }
  env.setReadOnlyDir(t.dir, false);
  EXPECT_TRUE(Take(env, t.files()) == oldState);
  StandaloneWrite(env, t, 'N');
  EXPECT_TRUE(Take(env, t.files()) == newState);
}

TEST_F(JournalTest, LiveWritersJournalIsNotHot) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
  ChangeTable(w, t, 'N');
  // A reader of this process meanwhile must not take the journal for a dead writer's.
  EXPECT_FALSE(paradox::RecoverIfHot(env, *locks, t.db));
  { paradox::ReadGuard g(env, *locks, t.db); }
  EXPECT_TRUE(Take(env, t.files()) == newState);
  w.commit();
  EXPECT_TRUE(Take(env, t.files()) == newState);
}

TEST(JournalTransaction, RollbackCommitAndFailedStatement) {
  FaultEnv env;
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  MakeOld(env, t1);
  MakeOld(env, t2);
  const Snapshot oldState = Take(env, files);
  auto supers = [&] { return Leftovers(env, t1.dir, ".vozsuper").size() + Leftovers(env, t2.dir, ".vozsuper").size(); };
  auto journals = [&] { return size_t(LiveJournal(env, t1)) + size_t(LiveJournal(env, t2)); };
  auto l1 = paradox::TableLockFile::Open(env, t1.db), l2 = paradox::TableLockFile::Open(env, t2.db);

  {
    paradox::Transaction tx(env);
    tx.begin();
    paradox::WriteTx& w1 = tx.join(l1, t1.db);
    EXPECT_EQ(&w1, &tx.join(l1, t1.db));
    ChangeTable(w1, t1, 'A');
    ChangeTable(tx.join(l2, t2.db), t2, 'B');
    EXPECT_EQ(paradox::DirName(tx.superJournalPath()), t1.dir) << "kept beside the first table";
    tx.rollback();
    EXPECT_FALSE(tx.active());
  }
  EXPECT_TRUE(Take(env, files) == oldState);
  EXPECT_EQ(supers() + journals(), 0u);

  {
    // A statement that fails half-way takes the whole transaction back.
    paradox::Transaction tx(env);
    tx.begin();
    {
      paradox::TableWrite w(env, l1, t1.db, paradox::NewLockOwner(), &tx);
      w->deferWrites();
      ChangeTable(*w, t1, 'A');
      w.commit();
      EXPECT_EQ(env.contents(t1.mb).size(), 1500u) << "the statement's held-back writes reached the file";
    }
    {
      paradox::TableWrite w(env, l2, t2.db, paradox::NewLockOwner(), &tx);
      w->write(t2.db, 0, "x", 1);
    }
    EXPECT_FALSE(tx.active());
  }
  EXPECT_TRUE(Take(env, files) == oldState);
  EXPECT_EQ(supers() + journals(), 0u);

  Snapshot committed;
  {
    paradox::Transaction tx(env);
    tx.begin();
    ChangeTable(tx.join(l1, t1.db), t1, 'A');
    ChangeTable(tx.join(l2, t2.db), t2, 'B');
    const std::string super = tx.superJournalPath();
    tx.commit();
    EXPECT_FALSE(Take(env, files) == oldState);
    EXPECT_EQ(journals(), 0u);
    EXPECT_EQ(supers(), 1u) << "kept for the next transaction";
    // The next transaction starting in the same folder goes through the same super-journal.
    tx.begin();
    ChangeTable(tx.join(l1, t1.db), t1, 'C');
    ChangeTable(tx.join(l2, t2.db), t2, 'D');
    EXPECT_EQ(tx.superJournalPath(), super);
    tx.commit();
    committed = Take(env, files);
  }
  EXPECT_EQ(supers(), 0u);
  l1.reset();
  l2.reset();
  env.restart();  // committed means durable (the second one's tables are on their logs)
  Recover(env, t1);
  Recover(env, t2);
  EXPECT_TRUE(Take(env, files) == committed);
  EXPECT_EQ(journals(), 0u);
}

TEST(JournalTransaction, OrphanSuperJournalsGoButALivingOneStays) {
  FaultEnv env;
  const Table t1("/dados", "Produtos"), t2("/dados", "Clientes");
  MakeOld(env, t1);
  MakeOld(env, t2);
  // Left by a transaction killed before its first table journal, and one whose journal remains.
  env.setContents("/dados/voz-1-1-1.vozsuper", "VOZSUPER1\nProdutos.vozlock\n");
  env.setContents("/dados/voz-1-1-2.vozsuper", "");
  env.setContents("/dados/voz-1-1-3.vozsuper", "VOZSUPER1\nClientes.vozlock\n");
  // One of a transaction committing now in another process: it holds its lock.
  env.setContents("/dados/voz-1-1-4.vozsuper", "VOZSUPER1\n");
  auto committing = env.open("/dados/voz-1-1-4.vozsuper", false, false);
  ASSERT_TRUE(committing->tryLock(uint64_t(1) << 40, 1, true));
  // Clientes keeps a live journal of the transaction of voz-1-1-3 (its mark and super-journal name).
  paradox::TableLockFile::Open(env, t2.db);
  const std::string super3 = "voz-1-1-3.vozsuper";
  std::string head = std::string("VOZJRNL3") + std::string(8, '\x5A') + std::string(1, char(super3.size())) +
                     std::string(3, '\0') + super3;
  env.open(paradox::JournalPathFor(t2.db), false, false)->write(paradox::kJournalOffset, head.data(), head.size());
  ASSERT_TRUE(paradox::JournalIsLive(env, paradox::JournalPathFor(t2.db), "/dados/" + super3));
  auto a = std::make_unique<paradox::Transaction>(env);
  a->begin();
  paradox::WriteTx& wa = a->join(paradox::TableLockFile::Open(env, t1.db), t1.db);
  const std::string living = a->superJournalPath();  // made at commit
  EXPECT_EQ(Leftovers(env, "/dados", ".vozsuper"),
            (std::vector<std::string>{"voz-1-1-3.vozsuper", "voz-1-1-4.vozsuper"}));

  env.open(paradox::JournalPathFor(t2.db), false, false)->write(paradox::kJournalOffset, "\0\0\0\0", 4);
  committing.reset();
  {
    paradox::Transaction b(env);
    b.begin();
    b.join(paradox::TableLockFile::Open(env, t2.db), t2.db);
    EXPECT_FALSE(env.exists("/dados/voz-1-1-3.vozsuper"));
    EXPECT_FALSE(env.exists("/dados/voz-1-1-4.vozsuper"));
    b.commit();
  }
  ChangeTable(wa, t1, 'A');
  a->commit();
  EXPECT_TRUE(env.exists(living)) << "kept while its transaction object lives";
  a.reset();
  EXPECT_FALSE(env.exists(living));
  EXPECT_TRUE(Leftovers(env, "/dados", ".vozsuper").empty());
}

// A transaction that fails at any write, joining a table included, takes back only itself: the
// transaction committed just before it stands, nothing of the failed one
// is left behind, and no lock it took outlives it.
TEST(JournalTransaction, AFaultAtAnyWriteOfTheNextTransactionUndoesOnlyThatOne) {
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  auto makeCommitted = [&](Env& e) {
    MakeOld(e, t1);
    MakeOld(e, t2);
    TwoTableTransaction(e, t1, t2, 'A');
  };
  Snapshot committed, next;
  {
    FaultEnv ref;
    makeCommitted(ref);
    committed = Take(ref, files);
    TwoTableTransaction(ref, t1, t2, 'K');
    next = Take(ref, files);
  }
  // The lock files stay open through each trial, as in a program.
  std::shared_ptr<paradox::TableLockFile> l1, l2;
  auto leftovers = [&](Env& e) {
    return Leftovers(e, t1.dir, ".vozsuper").size() + Leftovers(e, t2.dir, ".vozsuper").size() +
           size_t(LiveJournal(e, t1)) + size_t(LiveJournal(e, t2));
  };
  const auto wait = paradox::LockWait();
  paradox::SetLockWait(std::chrono::milliseconds(100));
  const auto tallies = fault_sweep::Run({
      .prepare =
          [&](FaultEnv& e) {
            l1 = paradox::TableLockFile::Open(e, t1.db);
            l2 = paradox::TableLockFile::Open(e, t2.db);
            makeCommitted(e);
          },
      .body = [&](FaultEnv& e) { TwoTableTransaction(e, t1, t2, 'K'); },
      .processDies =
          [&] {
            l1.reset();
            l2.reset();
          },
      .check =
          [&](FaultEnv& e, const fault_sweep::Trial& trial) {
            Recover(e, t1);
            Recover(e, t2);
            const Snapshot now = Take(e, files);
            EXPECT_TRUE(fault_sweep::OldOrNew(trial, now == committed, now == next));
            // A failed one leaves nothing behind. (One that returned may keep its journal as the
            // tables' log; a power loss may leave a super-journal for the next transaction.)
            if (!trial.returned && trial.fault != fault_sweep::Fault::PowerLoss) {
              EXPECT_EQ(leftovers(e), 0u);
            }
            // Later writers of both tables get their locks at once.
            EXPECT_NO_THROW(StandaloneWrite(e, t1, 'C'));
            EXPECT_NO_THROW(StandaloneWrite(e, t2, 'C'));
            l1.reset();
            l2.reset();
          },
  });
  paradox::SetLockWait(wait);
  for (const auto& [fault, tally] : tallies) EXPECT_GT(tally.failed, 5) << fault_sweep::Name(fault);
}

// A transaction object's small transactions commit through its super-journal's log: once the
// first has named the log in each table's journal, a transaction syncs only the log, and that sync
// is its commit point.
TEST(JournalTransaction, ATransactionThroughTheLogSyncsOnlyTheLog) {
  FaultEnv env;
  const Table t1("/dados/loja", "Produtos"), t2("/dados/pdv", "TbVenPdv");
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  MakeOld(env, t1);
  MakeOld(env, t2);
  auto tx = std::make_unique<paradox::Transaction>(env);
  SmallTransaction(env, t1, t2, 1, true, tx.get());
  env.failSyncAt(2);
  EXPECT_NO_THROW(SmallTransaction(env, t1, t2, 2, true, tx.get())) << "one sync";
  // One that starts at the other folder's table goes on through the log its tables name.
  env.failSyncAt(2);
  EXPECT_NO_THROW(SmallTransaction(env, t2, t1, 5, true, tx.get())) << "one sync, starting in the other folder";
  env.failSyncAt(0);
  EXPECT_TRUE(Leftovers(env, t2.dir, ".vozsuper").empty()) << "no super-journal of the other folder";
  // A small write on the end of a table's log keeps it naming the log, in its own one sync.
  SmallWrite(env, t1, 6, true);
  env.failSyncAt(2);
  EXPECT_NO_THROW(SmallTransaction(env, t1, t2, 7, true, tx.get())) << "one sync after a small write";
  env.failSyncAt(0);
  const Snapshot second = Take(env, files);

  env.failSyncAt(1);
  EXPECT_THROW(SmallTransaction(env, t1, t2, 3, true, tx.get()), paradox::EParadox);
  env.failSyncAt(0);
  Recover(env, t1);
  Recover(env, t2);
  EXPECT_TRUE(Take(env, files) == second) << "a failed commit point leaves nothing of its transaction";

  // The next one goes through another super-journal, and what committed is durable.
  SmallTransaction(env, t1, t2, 4, true, tx.get());
  const Snapshot fourth = Take(env, files);
  EXPECT_FALSE(fourth == second);
  env.restart();
  tx.reset();
  Recover(env, t1);
  Recover(env, t2);
  EXPECT_TRUE(Take(env, files) == fourth);
  EXPECT_FALSE(LiveJournal(env, t1));
  EXPECT_FALSE(LiveJournal(env, t2));
}

// A table written again soon after its log was checkpointed keeps the new write in its log for a
// while: the files are synced once for many writes, and a power loss meanwhile loses nothing.
TEST(JournalTransaction, ATableWrittenAgainSoonAfterACheckpointKeepsItsLog) {
  FaultEnv env;
  const Table t("/dados", "Itens");
  MakeOld(env, t);
  SmallWrite(env, t, 1);
  for (int i = 0; i < 250 && LiveJournal(env, t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(LiveJournal(env, t)) << "the first write's log is checkpointed a moment after it";
  SmallWrite(env, t, 2);
  const Snapshot second = Take(env, t.files());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(LiveJournal(env, t)) << "not checkpointed again so soon";
  EXPECT_FALSE(paradox::JournalNeedsRecovery(env, *paradox::TableLockFile::Open(env, t.db)));
  // Another table written meanwhile is due long before that one: its log is checkpointed a moment
  // after its write all the same.
  const Table other("/dados", "Outra");
  MakeOld(env, other);
  SmallWrite(env, other, 1);
  for (int i = 0; i < 250 && LiveJournal(env, other); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(LiveJournal(env, other)) << "the other table's log is checkpointed a moment after its write";
  EXPECT_TRUE(LiveJournal(env, t)) << "and this one's still waits";
  env.restart();
  Recover(env, t);
  EXPECT_TRUE(Take(env, t.files()) == second) << "the log holds the write";
}

namespace {

// Two tables on the real disk, a shop's and a station's, in folders of their own.
struct TwoFolders {
  rtl_test::TempDir tmp;
  Table t1, t2;
  explicit TwoFolders(Env& env) : t1(Made(tmp, "loja"), "Produtos"), t2(Made(tmp, "pdv"), "TbVenPdv") {
    MakeOld(env, t1);
    MakeOld(env, t2);
  }
  static std::string Made(rtl_test::TempDir& tmp, const std::string& folder) {
    tmp.write(folder + "/x", "");
    return tmp / folder;
  }
};

}  // namespace

// On the real disks the checkpoint that syncs a table's files some time after a transaction keeps
// its journal naming the living super-journal's log, so that the next transaction through it
// writes nothing in the tables' journals; once the transaction object goes, nothing is left.
TEST(JournalTransaction, ACheckpointKeepsTheTablesNamingALivingLog) {
  Env& env = *Env::Default();
  const TwoFolders folders(env);
  const Table &t1 = folders.t1, &t2 = folders.t2;
  auto files = t1.files();
  for (auto& f : t2.files()) files.push_back(f);
  auto journalRegion = [&](const Table& t) {
    auto f = env.open(paradox::JournalPathFor(t.db), false, true);
    std::string s(1024, '\0');
    s.resize(f->read(paradox::kJournalOffset, s.data(), s.size()));
    return s;
  };
  auto needsRecovery = [&](const Table& t) {
    return paradox::JournalNeedsRecovery(env, *paradox::TableLockFile::Open(env, t.db));
  };
  auto tx = std::make_unique<paradox::Transaction>(env);
  SmallTransaction(env, t1, t2, 1, true, tx.get());
  // The checkpoint comes a moment after the last write; the region changes before it has
  // settled, so wait for its end too.
  const std::string before1 = journalRegion(t1), before2 = journalRegion(t2);
  for (int i = 0; i < 250 && (journalRegion(t1) == before1 || journalRegion(t2) == before2 || needsRecovery(t1) ||
                              needsRecovery(t2));
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(journalRegion(t1), before1) << "checkpointed";
  EXPECT_TRUE(LiveJournal(env, t1) && LiveJournal(env, t2)) << "still naming the log";
  EXPECT_FALSE(needsRecovery(t1) || needsRecovery(t2));
  const std::string named1 = journalRegion(t1), named2 = journalRegion(t2);
  SmallTransaction(env, t1, t2, 2, true, tx.get());
  EXPECT_EQ(journalRegion(t1), named1);
  EXPECT_EQ(journalRegion(t2), named2);
  const Snapshot second = Take(env, files);
  // A station opening the tables now reads the second transaction.
  Recover(env, t1);
  Recover(env, t2);
  EXPECT_TRUE(Take(env, files) == second);
  tx.reset();
  EXPECT_FALSE(LiveJournal(env, t1) || LiveJournal(env, t2));
  EXPECT_TRUE(Leftovers(env, t1.dir, ".vozsuper").empty());
  EXPECT_TRUE(Take(env, files) == second);
}

// A table's log grown long is checkpointed in the background as soon as its writer lets the table
// go, not by the write that made it so: every write syncs its journal alone, and the table keeps
// naming the living super-journal's log, so the next transaction through it syncs that log alone.
TEST(JournalTransaction, ALogGrownLongIsSpentOffTheWritersClock) {
  Env& env = *Env::Default();
  const TwoFolders folders(env);
  const Table &t1 = folders.t1, &t2 = folders.t2;
  auto tx = std::make_unique<paradox::Transaction>(env);
  SmallTransaction(env, t1, t2, 1, true, tx.get());
  // Looked at under the write lock, as a writer would: a checkpoint under way (naming the log
  // again, its state slot not yet written) is waited for, never seen half-way.
  auto logEnd = [&] {
    const auto locks = paradox::TableLockFile::Open(env, t1.db);
    const paradox::LockOwner owner = paradox::NewLockOwner();
    locks->lockWrite(owner);
    const paradox::journal::WriteHeld held{*locks, owner};
    const paradox::journal::LogView v = paradox::journal::ViewLog(env, *locks);
    return v.live && v.applied ? v.end : uint64_t(0);
  };
  // Each write logs its after-image: some 64 KiB a write, past 4 MiB in about 64; a few more after.
  const std::string big(64 * 1024, 'z');
  uint64_t longest = 0;
  for (int k = 0, past = 0; k < 120 && past < 8; ++k, past += longest >= uint64_t(4) << 20) {
    const long before = paradox::crashtest::ownSyncsSoFar();
    auto locks = paradox::TableLockFile::Open(env, t1.db);
    paradox::WriteTx w(env, locks, t1.db, paradox::NewLockOwner());
    w.deferWrites();
    w.write(t1.db, 0, big.data(), big.size() - k);
    w.commit();
    EXPECT_EQ(paradox::crashtest::ownSyncsSoFar() - before, 1) << "write " << k;
    longest = std::max(longest, logEnd());
  }
  ASSERT_GE(longest, uint64_t(4) << 20) << "the log grew long";
  // Spent a moment after the last write, though the table was checkpointed moments ago.
  for (int i = 0; i < 250 && logEnd() > (uint64_t(1) << 20); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(logEnd(), 0u) << "a log still, naming the living one";
  ASSERT_LT(logEnd(), uint64_t(1) << 20) << "spent";
  const long before = paradox::crashtest::ownSyncsSoFar();
  SmallTransaction(env, t1, t2, 2, true, tx.get());
  EXPECT_EQ(paradox::crashtest::ownSyncsSoFar() - before, 1) << "the transaction syncs its log alone";
  const Snapshot second = Take(env, t1.files());
  Recover(env, t1);
  EXPECT_TRUE(Take(env, t1.files()) == second);
  tx.reset();
  EXPECT_FALSE(LiveJournal(env, t1) || LiveJournal(env, t2));
}

// Only file systems known to be on this machine's disks get the local fast paths; network,
// cluster and unknown ones are shared.
TEST(LocalFolders, KnownLocalFileSystemsOnly) {
  struct Case {
    uint64_t type;
    bool local;
  } cases[] = {{0xEF53, true},      {0x58465342, true},  {0x01021994, true},  {0x794C7630, true},  {0x6969, false},
               {0xFF534D42, false}, {0x65735546, false}, {0x00C36400, false}, {0x12345678, false}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(paradox::LocalFileSystemType(c.type), c.local) << std::hex << c.type;
}

// Journals and super-journals name each other by these paths: every station must derive the same
// text from a path however it was written.
TEST(JournalPaths, CleanAndRelativeTextsOfAPath) {
  struct {
    const char* given;
    const char* clean;
  } clean[] = {{"/dados/Tabelas/001", "/dados/Tabelas/001"},
               {"/a/b/../c", "/a/c"},
               {"./x", "x"},
               {"a//b/", "a/b"},
               {"/a/./b/.", "/a/b"},
               {"../a", "../a"},
               {"a/../..", ".."},
               {"/..", "/.."},
               {"/", "/"},
               {"", "."},
               {".", "."}};
  for (const auto& c : clean) EXPECT_EQ(paradox::NormalizePath(c.given), c.clean) << c.given;
  struct {
    const char* from;
    const char* to;
    const char* rel;
  } rel[] = {{"/d/pdv/T/001", "/d/dados/T/001/TbMsp.vozlock", "../../../dados/T/001/TbMsp.vozlock"},
             {"/d/a", "/d/a/x.vozsuper", "x.vozsuper"},
             {"/d/a", "/d/a", "."},
             {"/d/a/", "/d/b/./y", "../b/y"},
             {"/a/b/..", "/a//c", "c"},
             {"/a/b", "/a", ".."},
             {"a", "/b", "/b"},
             {"/a", "b/c", "b/c"},
             {"x/y", "x/z/w", "../z/w"}};
  for (const auto& r : rel) EXPECT_EQ(paradox::RelativePath(r.from, r.to), r.rel) << r.from << " -> " << r.to;
}
