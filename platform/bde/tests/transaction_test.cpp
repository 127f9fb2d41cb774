// Number allocation between processes and transactions across folders,
// including a writer killed, or meeting a write fault, at each of its writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/bde/errors.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/paradox/tests/other_machine_env.h"
#include "table_fixture.h"

namespace bde {
namespace {

using paradox::FieldType;

std::unique_ptr<TTable> OpenTable(const std::string& folder, const std::string& name, TSession* session = nullptr) {
  auto t = std::make_unique<TTable>(session);
  t->DatabaseName = folder;
  t->TableName = name;
  t->Open();
  return t;
}

TEST(NumberAllocation, TwoProcessesNeverDuplicateNorSkip) {
  rtl_test::TempDir dir;
  testing::MakeTable(dir / "TbNum.db", {{"NUM", FieldType::Long, 4}, {"PID", FieldType::Long, 4}}, 1);
  const int kEach = 1000;
  const std::string folder = dir.path();
  std::vector<pid_t> kids;
  for (int k = 0; k < 2; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        const paradox::crashtest::SkipSyncScope skipSync;  // durability is not what this measures
        auto t = OpenTable(folder, "TbNum");
        for (int i = 0; i < kEach; ++i) {
          t->Append();
          int64_t n = t->NextNumber("NUM");
          t->FieldByName("NUM")->SetAsInteger(n);
          t->FieldByName("PID")->SetAsInteger(getpid());
          t->Post();
        }
      } catch (...) {
        rc = 1;
      }
      _exit(rc);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto t = OpenTable(folder, "TbNum");
  EXPECT_EQ(t->RecordCount(), 2 * kEach);
  t->Last();
  EXPECT_EQ(t->FieldByName("NUM")->AsInteger(), 2 * kEach);  // keys are unique, so 1..2000 with no gap
  std::set<int64_t> writers;
  for (t->First(); !t->Eof(); t->Next()) writers.insert(t->FieldByName("PID")->AsInteger());
  EXPECT_EQ(writers.size(), 2u);
}

TEST(NumberAllocation, LockIsReleasedByCancel) {
  rtl_test::TempDir dir;
  testing::MakeTable(dir / "TbNum.db", {{"NUM", FieldType::Long, 4}, {"PID", FieldType::Long, 4}}, 1);
  auto a = OpenTable(dir.path(), "TbNum");
  auto b = OpenTable(dir.path(), "TbNum");
  a->Append();
  EXPECT_EQ(a->NextNumber("NUM"), 1);
  a->Cancel();
  b->Append();
  EXPECT_EQ(b->NextNumber("NUM"), 1);  // would wait and fail if a still held it
  b->FieldByName("NUM")->SetAsInteger(1);
  b->Post();
  a->Append();
  EXPECT_EQ(a->NextNumber("NUM"), 2);
  a->Cancel();
}

class TwoFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    pdv = a.path();
    central = b.path();
    MakeTables();
  }

  // Both folders emptied and the tables made again, as before a sweep's try.
  void MakeTablesAfresh() {
    for (const auto& dir : {pdv, central})
      for (const auto& f : std::filesystem::directory_iterator(dir)) std::filesystem::remove(f.path());
    MakeTables();
  }

  void MakeTables() {
    testing::MakeTable(pdv + "/TbVenPdv.db", {{"PED", FieldType::Long, 4}, {"TOT", FieldType::Money, 8}}, 1);
    testing::MakeTable(pdv + "/TbMspPdv.db",
                       {{"PED", FieldType::Long, 4}, {"ITE", FieldType::Long, 4}, {"QTD", FieldType::Number, 8}}, 2);
    testing::MakeTable(central + "/TbCxp.db", {{"NUM", FieldType::Long, 4}, {"PED", FieldType::Long, 4}}, 1);
  }

  // One sale: header, two items and the cash row, in one transaction of the session.
  void RecordSale(int ped, TSession* session = nullptr) {
    TSession& s = session ? *session : Session();
    auto ven = OpenTable(pdv, "TbVenPdv", &s), msp = OpenTable(pdv, "TbMspPdv", &s),
         cxp = OpenTable(central, "TbCxp", &s);
    s.StartTransaction();
    try {
      ven->Append();
      ven->FieldByName("PED")->SetAsInteger(ped);
      ven->FieldByName("TOT")->SetAsFloat(10.5);
      ven->Post();
      for (int i = 1; i <= 2; ++i) {
        msp->Append();
        msp->FieldByName("PED")->SetAsInteger(ped);
        msp->FieldByName("ITE")->SetAsInteger(i);
        msp->FieldByName("QTD")->SetAsFloat(i);
        msp->Post();
      }
      cxp->Append();
      cxp->FieldByName("NUM")->SetAsInteger(cxp->NextNumber("NUM"));
      cxp->FieldByName("PED")->SetAsInteger(ped);
      cxp->Post();
      s.Commit();
    } catch (...) {
      for (auto* t : {ven.get(), msp.get(), cxp.get()}) t->Cancel();
      if (s.InTransaction()) s.Rollback();
      throw;
    }
  }

  std::vector<int> Counts(TSession* session = nullptr) {
    auto ven = OpenTable(pdv, "TbVenPdv", session), msp = OpenTable(pdv, "TbMspPdv", session),
         cxp = OpenTable(central, "TbCxp", session);
    return {ven->RecordCount(), msp->RecordCount(), cxp->RecordCount()};
  }

  rtl_test::TempDir a, b;
  std::string pdv, central;
};

TEST_F(TwoFolders, RollbackLeavesNoRowAndCommitKeepsAll) {
  auto ven = OpenTable(pdv, "TbVenPdv");
  Session().StartTransaction();
  ven->Append();
  ven->FieldByName("PED")->SetAsInteger(1);
  ven->Post();
  Session().Rollback();
  EXPECT_EQ(ven->RecordCount(), 0);
  EXPECT_TRUE(ven->IsEmpty());
  ven->Close();
  RecordSale(7);
  EXPECT_EQ(Counts(), (std::vector<int>{1, 2, 1}));
  EXPECT_THROW(Session().Commit(), EDatabaseError);
}

TEST_F(TwoFolders, LocksTakenInATransactionLastUntilItEnds) {
  paradox::SetLockWait(std::chrono::milliseconds(50));
  RecordSale(1);
  // Cursors of one session share its transaction's locks; another session's do not.
  TSession second;
  auto openIn = [&](const std::string& folder, const char* name) {
    auto t = std::make_unique<TTable>(&second);
    t->DatabaseName = folder;
    t->TableName = name;
    t->Open();
    return t;
  };
  auto ven = OpenTable(pdv, "TbVenPdv"), other = openIn(pdv, "TbVenPdv");
  auto cxp = OpenTable(central, "TbCxp"), cxp2 = openIn(central, "TbCxp");
  Session().StartTransaction();
  ven->Edit();
  ven->FieldByName("TOT")->SetAsFloat(99);
  ven->Post();
  cxp->Append();
  cxp->FieldByName("NUM")->SetAsInteger(cxp->NextNumber("NUM"));
  cxp->Post();
  EXPECT_THROW(other->Edit(), ERecordLocked);  // posted, but the transaction still holds the row
  cxp2->Append();
  EXPECT_THROW(cxp2->NextNumber("NUM"), ETableLocked);  // the allocation lock too
  cxp2->Cancel();
  Session().Commit();
  other->Refresh();
  other->Edit();
  EXPECT_EQ(other->FieldByName("TOT")->AsFloat(), 99);
  other->Cancel();
  cxp2->Append();
  EXPECT_EQ(cxp2->NextNumber("NUM"), 3);
  cxp2->Cancel();
  paradox::SetLockWait(paradox::kDefaultLockWait);
}

// A row deleted in a transaction stays locked to any other holder until the transaction ends;
// rolled back, it is there again and free.
TEST_F(TwoFolders, ARowDeletedInATransactionStaysLockedUntilItEnds) {
  RecordSale(1);
  auto ven = OpenTable(pdv, "TbVenPdv");
  auto other = paradox::Table::Open(pdv + "/TbVenPdv.db");
  paradox::Record row = other->newRecord();
  row.setInt(0, 1);
  Session().StartTransaction();
  ven->Delete();
  EXPECT_TRUE(other->isRecordLocked(row));
  Session().Rollback();
  EXPECT_FALSE(other->isRecordLocked(row));
  ven->Refresh();
  EXPECT_EQ(ven->RecordCount(), 1);
}

TEST_F(TwoFolders, TheAllocationLockAloneLastsUntilTheTransactionEnds) {
  paradox::SetLockWait(std::chrono::milliseconds(50));
  TSession second;
  auto cxp = OpenTable(central, "TbCxp");
  auto cxp2 = std::make_unique<TTable>(&second);
  cxp2->DatabaseName = central;
  cxp2->TableName = "TbCxp";
  cxp2->Open();
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    Session().StartTransaction();
    cxp->LockAllocation();
    EXPECT_THROW(cxp2->LockAllocation(), ETableLocked);
    cxp2->Append();
    EXPECT_THROW(cxp2->NextNumber("NUM"), ETableLocked);
    cxp2->Cancel();
    EXPECT_EQ(cxp->NextNumber("NUM"), 1);  // the holder itself goes on
    if (commit)
      Session().Commit();
    else
      Session().Rollback();
    cxp2->Append();
    EXPECT_EQ(cxp2->NextNumber("NUM"), 1);
    cxp2->Cancel();
  }
  // Outside a transaction it is held until the row is posted or cancelled.
  cxp->Append();
  cxp->LockAllocation();
  EXPECT_THROW(cxp2->LockAllocation(), ETableLocked);
  cxp->Cancel();
  cxp2->Append();
  cxp2->LockAllocation();
  cxp2->Cancel();
  paradox::SetLockWait(paradox::kDefaultLockWait);
}

TEST_F(TwoFolders, AWriterKilledAtEachWriteLeavesAllOrNone) {
  const std::vector<int> one{1, 2, 1}, two{2, 4, 2};
  int killedBefore = 0;
  const long last = kill_sweep::Run({
      .prepare =
          [&] {
            // The tables with the first sale, afresh.
            MakeTablesAfresh();
            RecordSale(1);
          },
      .op = [&] { RecordSale(2); },
      .check =
          [&](long n, bool killed) {
            const std::vector<int> c = Counts();  // opening recovers what the killed writer left
            ASSERT_TRUE(c == one || c == two) << "killed at write " << n;
            ASSERT_TRUE(killed || c == two);
            if (c == one) ++killedBefore;
          },
      .maxWrites = 400,
  });
  EXPECT_GT(last, 0);
  EXPECT_GT(killedBefore, 5);
}

// The first folder is this station's own; the session's network folder, the second, is reached by
// every station. A station killed at each write of a sale that starts at its own tables: another
// station, on another machine and without the first one's folder, opens the shared table and finds
// exactly the sales the first one finds in its own tables when it is back.
TEST_F(TwoFolders, AnotherStationWithoutThisOnesFolderFindsTheSameSales) {
  const std::string away = pdv + "-longe";
  int sawOne = 0;
  const long last = kill_sweep::Run({
      .prepare =
          [&] {
            MakeTablesAfresh();
            TSession first;  // every sale of the station goes through its network folder
            first.SetNetFileDir(central);
            RecordSale(1, &first);
          },
      .op =
          [&] {
            TSession station;
            station.SetNetFileDir(central);
            RecordSale(2, &station);
          },
      .check =
          [&](long n, bool killed) {
            std::filesystem::rename(pdv, away);
            kill_sweep::KilledAt(0, [&] {
              static paradox::OtherMachineEnv other;
              TSession b;
              b.SetEnv(&other);
              OpenTable(central, "TbCxp", &b);  // opening settles what the killed station left
            });
            const int shared = OpenTable(central, "TbCxp")->RecordCount();
            std::filesystem::rename(away, pdv);
            const std::vector<int> c = Counts();
            ASSERT_EQ(c[2], shared) << "killed at write " << n;
            ASSERT_EQ(c[0], shared) << "killed at write " << n;
            ASSERT_TRUE(killed || shared == 2);
            sawOne += shared == 1;
          },
      .maxWrites = 400,
  });
  EXPECT_GT(last, 0);
  EXPECT_GT(sawOne, 5);
}

// A fault at any write of a transaction (a table joining it included) takes back that transaction
// only: the one committed before it keeps its rows, and no lock of the failed one outlives it, so
// the next sale records at once. The tables stay open throughout, as in a program. (A power loss
// may strike past the commit point: then the sale stands whole; and a disk gone bad at the commit's
// sync may leave it either way, said as unknown, never as failed.) A fresh start sees the same.
TEST_F(TwoFolders, AWriteFaultAtAnyWriteUndoesOnlyThatTransaction) {
  paradox::SetLockWait(std::chrono::milliseconds(100));
  std::map<std::string, std::string> disk = fault_sweep::ReadTree(pdv);
  disk.merge(fault_sweep::ReadTree(central));
  const std::vector<int> one{1, 2, 1}, two{2, 4, 2}, three{3, 6, 3};
  std::unique_ptr<TSession> session;
  std::vector<std::unique_ptr<TTable>> open;
  auto ends = [&] {
    open.clear();
    session.reset();
  };
  bool unknown = false;
  int unknowns = 0;
  const auto tallies = fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            fault_sweep::Load(e, disk);
            session = std::make_unique<TSession>();
            session->SetEnv(&e);
            for (auto [folder, name] : {std::pair{pdv, "TbVenPdv"}, {pdv, "TbMspPdv"}, {central, "TbCxp"}})
              open.push_back(OpenTable(folder, name, session.get()));
            RecordSale(1, session.get());
          },
      .body =
          [&](paradox::FaultEnv&) {
            unknown = false;
            try {
              RecordSale(2, session.get());
            } catch (const EOutcomeUnknown&) {
              unknown = true;
              throw;
            }
          },
      .processDies = ends,
      .check =
          [&](paradox::FaultEnv& e, fault_sweep::Trial trial) {
            trial.unknown = unknown;
            unknowns += unknown;
            if (!session) {
              session = std::make_unique<TSession>();
              session->SetEnv(&e);
            }
            ASSERT_FALSE(session->InTransaction());
            const std::vector<int> c = Counts(session.get());
            ASSERT_TRUE(fault_sweep::OldOrNew(trial, c == one, c == two)) << c[0] << " sales";
            ASSERT_NO_THROW(RecordSale(3, session.get()));
            ASSERT_EQ(Counts(session.get()), c == one ? two : three);
            if (trial.fault != fault_sweep::Fault::PowerLoss) {
              ends();
              e.restart();
              session = std::make_unique<TSession>();
              session->SetEnv(&e);
              ASSERT_EQ(Counts(session.get()), c == one ? two : three) << "after a restart";
            }
            ends();
          },
      .faults = {fault_sweep::Fault::TransientWrite, fault_sweep::Fault::PersistentWrite, fault_sweep::Fault::DiskFull,
                 fault_sweep::Fault::FailedSync, fault_sweep::Fault::PowerLoss, fault_sweep::Fault::SyncThenAll},
      // Counted as the crash switch counts them: writes, truncations, removals and renames.
      .everyChange = true,
  });
  ends();
  paradox::SetLockWait(paradox::kDefaultLockWait);
  EXPECT_GT(unknowns, 0) << "a disk gone bad at the commit's sync";
  // (The sale fits in the blocks the first one took: a full disk does not fail it.)
  for (auto fault :
       {fault_sweep::Fault::TransientWrite, fault_sweep::Fault::PersistentWrite, fault_sweep::Fault::PowerLoss})
    EXPECT_GT(tallies.at(fault).failed, 5) << fault_sweep::Name(fault);
  EXPECT_GT(tallies.at(fault_sweep::Fault::DiskFull).trials, 5);
}

// The rows a transaction posted are read back through its held writes by the tables this process
// keeps open; a later write fails and the disk stays full, so even the undo cannot be written.
// Those tables, read again once the disk is free, show the rows as they stand on disk: none.
TEST_F(TwoFolders, RowsReadThroughATransactionTakenBackOnAFullDiskAreNotServedAgain) {
  const std::map<std::string, std::string> disk = fault_sweep::ReadTree(pdv);
  std::unique_ptr<TSession> session;
  std::unique_ptr<TTable> ven, msp;
  auto ends = [&] {
    ven.reset();
    msp.reset();
    session.reset();
  };
  int failed = 0;
  fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            fault_sweep::Load(e, disk);
            session = std::make_unique<TSession>();
            session->SetEnv(&e);
            ven = OpenTable(pdv, "TbVenPdv", session.get());
            msp = OpenTable(pdv, "TbMspPdv", session.get());
          },
      .body =
          [&](paradox::FaultEnv&) {
            session->StartTransaction();
            try {
              msp->Append();
              msp->FieldByName("PED")->SetAsInteger(1);
              msp->FieldByName("ITE")->SetAsInteger(1);
              msp->Post();
              msp->Refresh();
              if (msp->RecordCount() != 1) throw std::runtime_error("the posted row is not read back");
              ven->Append();
              ven->FieldByName("PED")->SetAsInteger(1);
              ven->Post();
              session->Commit();
            } catch (...) {
              for (auto* t : {ven.get(), msp.get()}) t->Cancel();
              if (session->InTransaction()) session->Rollback();
              throw;
            }
          },
      .processDies = ends,
      .check =
          [&](paradox::FaultEnv&, const fault_sweep::Trial& trial) {
            msp->Refresh();
            ven->Refresh();
            const int rows = msp->RecordCount();
            EXPECT_EQ(rows, ven->RecordCount()) << "half a transaction";
            EXPECT_EQ(rows, trial.returned ? 1 : 0) << trial.error;
            failed += !trial.returned;
            ends();
          },
      .faults = {fault_sweep::Fault::PersistentWrite, fault_sweep::Fault::DiskFull},
      .everyChange = true,
  });
  ends();
  EXPECT_GT(failed, 0);
}

// One Post (its writes held back to its commit) meeting a write fault at any write: the sale stands
// exactly when Post returned, for the table this process keeps open and for a fresh start alike,
// so a caller that posts a failed sale again records it once.
TEST_F(TwoFolders, APostStandsExactlyWhenItReturned) {
  const std::map<std::string, std::string> disk = fault_sweep::ReadTree(pdv);
  std::unique_ptr<TSession> session;
  std::unique_ptr<TTable> ven;
  auto opens = [&](paradox::FaultEnv& e) {
    session = std::make_unique<TSession>();
    session->SetEnv(&e);
    ven = OpenTable(pdv, "TbVenPdv", session.get());
  };
  auto ends = [&] {
    ven.reset();
    session.reset();
  };
  auto post = [&](int ped) {
    ven->Append();
    ven->FieldByName("PED")->SetAsInteger(ped);
    ven->FieldByName("TOT")->SetAsFloat(10.5);
    ven->Post();
  };
  int pastCommit = 0;  // returned though the error struck: past the commit point
  bool nextFailed = false;
  const auto tallies = fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            fault_sweep::Load(e, disk);
            opens(e);
            post(1);
          },
      .body =
          [&](paradox::FaultEnv& e) {
            post(2);
            nextFailed = false;
            if (e.faultStruck()) {
              // What it holds in memory may serve a read; opening the table again goes to the disk.
              try {
                OpenTable(pdv, "TbVenPdv", session.get());
              } catch (const EDatabaseError&) {
                nextFailed = true;
              }
            }
          },
      .processDies = ends,
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            if (!ven) opens(e);
            ven->Cancel();
            if (trial.returned && trial.struck && trial.fault == fault_sweep::Fault::PersistentWrite) {
              ++pastCommit;
              EXPECT_TRUE(nextFailed) << "the next use of the disk meets the error";
            }
            const int n = ven->RecordCount();
            ASSERT_TRUE(fault_sweep::OldOrNew(trial, n == 1, n == 2)) << n << " sales";
            if (n == 1) {
              ASSERT_NO_THROW(post(2));  // the caller records the failed sale again
            }
            ASSERT_EQ(ven->RecordCount(), 2);
            if (trial.fault != fault_sweep::Fault::PowerLoss) {
              ends();
              e.restart();
              opens(e);
              ASSERT_EQ(ven->RecordCount(), 2) << "after a restart";
            }
            ends();
          },
      .everyChange = true,
  });
  ends();
  // (The sale fits in the block the first one took: a full disk does not fail it.)
  for (auto fault :
       {fault_sweep::Fault::TransientWrite, fault_sweep::Fault::PersistentWrite, fault_sweep::Fault::PowerLoss})
    EXPECT_GT(tallies.at(fault).failed, 0) << fault_sweep::Name(fault);
  EXPECT_GT(pastCommit, 0);
}

}  // namespace
}  // namespace bde
