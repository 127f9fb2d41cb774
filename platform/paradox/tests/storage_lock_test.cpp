// Locks between cursors of one process and between processes (forked children), on the real file
// system: record locks fail at once, waits are bounded, a killed holder's locks are gone, and
// readers never see a writer's uncommitted change.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/storage_fixture.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/temp_dir.h"

using namespace storage_test;
using namespace std::chrono_literals;
using paradox::Env;
using paradox::TableLockFile;

namespace {

using Clock = std::chrono::steady_clock;

struct LockTest : ::testing::Test {
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  Table t{tmp.path(), "Clientes"};
  void SetUp() override {
    MakeOld(env, t);
    paradox::SetLockWait(300ms);
  }
  void TearDown() override { paradox::SetLockWait(paradox::kDefaultLockWait); }
  std::shared_ptr<TableLockFile> locks() { return TableLockFile::Open(env, t.db); }
};

// A child that takes its locks, reports, and then stays until killed.
class Holder {
 public:
  explicit Holder(const std::function<void()>& take) {
    if (pipe(ready_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      char ok = 1;
      try {
        take();
      } catch (...) {
        ok = 0;
      }
      (void)!::write(ready_[1], &ok, 1);
      for (;;) pause();
    }
    ::close(ready_[1]);
    char ok = 0;
    ok_ = ::read(ready_[0], &ok, 1) == 1 && ok == 1;
    ::close(ready_[0]);
  }
  ~Holder() { kill(); }
  bool ok() const { return ok_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2];
  bool ok_ = false;
};

// Lock files a holder child keeps until it dies (the last reference closes the descriptor).
std::shared_ptr<TableLockFile> Kept(std::shared_ptr<TableLockFile> l) {
  static auto* kept = new std::vector<std::shared_ptr<TableLockFile>>();
  kept->push_back(l);
  return l;
}

// Runs step in a child process; true when it returned true.
bool InChild(const std::function<bool()>& step) { return rtl_test::RunInChild(step) == 0; }

}  // namespace

TEST_F(LockTest, RecordLockFailsAtOnceForAnotherCursorAndAnotherProcess) {
  auto l = locks();
  const auto a = paradox::NewLockOwner(), b = paradox::NewLockOwner();
  const uint64_t key = paradox::KeyHash("00042", 5), other = paradox::KeyHash("00043", 5);
  l->lockRecord(a, key);
  l->lockRecord(a, key);  // the holder may take it again
  EXPECT_THROW(l->lockRecord(b, key), paradox::ERecordLocked);
  EXPECT_TRUE(l->recordLockedByOther(b, key));
  EXPECT_FALSE(l->recordLockedByOther(a, key));
  EXPECT_TRUE(l->tryLockRecord(b, other));

  const auto start = Clock::now();
  EXPECT_TRUE(InChild([&] {
    // The other station names the table in another case: still the same lock file.
    auto c = TableLockFile::Open(env, tmp / "CLIENTES.DB");
    const auto me = paradox::NewLockOwner();
    return !c->tryLockRecord(me, key) && !c->tryLockRecord(me, other) && c->recordLockedByOther(me, key) &&
           c->tryLockRecord(me, paradox::KeyHash("00044", 5));
  }));
  EXPECT_LT(Clock::now() - start, 250ms) << "a record lock never waits";

  l->unlockRecord(a, key);
  EXPECT_THROW(l->lockRecord(b, key), paradox::ERecordLocked) << "still held once";
  l->unlockRecord(a, key);
  l->releaseAll(b);
  EXPECT_TRUE(InChild([&] {
    auto c = TableLockFile::Open(env, t.db);
    const auto me = paradox::NewLockOwner();
    return c->tryLockRecord(me, key) && c->tryLockRecord(me, other);
  }));
}

TEST_F(LockTest, KilledHolderLeavesNoLockEvenWithAChildProgramRunning) {
  const uint64_t key = paradox::RecordNumberKey(7);
  pid_t grandchild = -1;
  int gc[2];
  ASSERT_EQ(pipe(gc), 0);
  Holder h([&] {
    auto l = Kept(TableLockFile::Open(env, t.db));
    const auto me = paradox::NewLockOwner();
    l->openExclusive(me);
    l->lockRecord(me, key);
    l->lockWrite(me);
    l->lockAllocation(me);
    // A program started by the holder outlives it; it must not keep the locks alive.
    int execd[2];
    if (pipe2(execd, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t p = fork();
    if (p == 0) {
      execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(execd[1]);
    char c;
    (void)!::read(execd[0], &c, 1);  // end of file once the program replaced the child
    (void)!::write(gc[1], &p, sizeof p);
  });
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(::read(gc[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  auto l = locks();
  const auto me = paradox::NewLockOwner();
  EXPECT_FALSE(l->tryLockRecord(me, key));
  EXPECT_FALSE(l->tryLockWrite(me));
  EXPECT_THROW(l->openShared(me), paradox::ETableLocked);

  h.kill();
  EXPECT_TRUE(l->tryLockRecord(me, key));
  EXPECT_TRUE(l->tryLockWrite(me));
  l->lockAllocation(me);
  l->openExclusive(me);
  l->releaseAll(me);
  ::kill(grandchild, SIGKILL);
  waitpid(grandchild, nullptr, 0);
  ::close(gc[0]);
  ::close(gc[1]);
}

// A killed process's descriptors close before its address space is gone, and its parent may reap
// it in between: the table's open must go with the descriptor, not stay with the lock file's
// mapped head. The holder closes its descriptors by hand and keeps its mapping.
TEST_F(LockTest, ATableOpenGoesWithTheDescriptorNotWithTheMappedHead) {
  Holder h([&] {
    auto l = Kept(TableLockFile::Open(env, t.db));
    l->openShared(paradox::NewLockOwner());
    l->changeSequence();
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path(), ec) == std::filesystem::path(l->path()))
        ::close(std::stoi(e.path().filename().string()));
    }
  });
  ASSERT_TRUE(h.ok());
  auto l = locks();
  const auto me = paradox::NewLockOwner();
  EXPECT_NO_THROW(l->openExclusive(me)) << "the holder's open outlived its descriptor";
  l->releaseAll(me);
}

TEST_F(LockTest, ExclusiveOpenRefusedWhileOthersHaveTheTableOpen) {
  auto l = locks();
  const auto a = paradox::NewLockOwner(), b = paradox::NewLockOwner();
  l->openShared(a);
  EXPECT_THROW(l->openExclusive(b), paradox::ETableLocked);
  l->openShared(b);
  l->closeOpen(b);
  {
    Holder h([&] { Kept(TableLockFile::Open(env, t.db))->openShared(paradox::NewLockOwner()); });
    ASSERT_TRUE(h.ok());
    l->closeOpen(a);
    EXPECT_THROW(l->openExclusive(a), paradox::ETableLocked) << "another process has it open";
  }
  l->openExclusive(a);
  EXPECT_THROW(l->openShared(b), paradox::ETableLocked);
  EXPECT_FALSE(InChild([&] {
    TableLockFile::Open(env, t.db)->openShared(paradox::NewLockOwner());
    return true;
  }));
  l->closeOpen(a);
  EXPECT_TRUE(InChild([&] {
    TableLockFile::Open(env, t.db)->openExclusive(paradox::NewLockOwner());
    return true;
  }));
}

TEST_F(LockTest, WriterWaitsUpToTheBoundThenTableLocked) {
  auto l = locks();
  const auto a = paradox::NewLockOwner(), b = paradox::NewLockOwner();
  // Another cursor of this process.
  l->lockWrite(a);
  auto start = Clock::now();
  EXPECT_THROW(l->lockWrite(b), paradox::ETableLocked);
  EXPECT_GE(Clock::now() - start, 250ms);
  l->unlockWrite(a);

  // Another process.
  {
    Holder h([&] { Kept(TableLockFile::Open(env, t.db))->lockWrite(paradox::NewLockOwner()); });
    ASSERT_TRUE(h.ok());
    start = Clock::now();
    EXPECT_THROW(paradox::WriteTx(env, l, t.db, b), paradox::ETableLocked);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);
  }
  // A holder that finishes inside the bound lets the writer through.
  paradox::SetLockWait(5s);
  Holder h([&] { Kept(TableLockFile::Open(env, t.db))->lockWrite(paradox::NewLockOwner()); });
  ASSERT_TRUE(h.ok());
  std::thread killer([&] {
    std::this_thread::sleep_for(100ms);
    h.kill();
  });
  EXPECT_NO_THROW(StandaloneWrite(env, t, 'N'));
  killer.join();
}

TEST_F(LockTest, AllocationLockHeldUntilTheTransactionCommits) {
  auto l = locks();
  paradox::Transaction tx(env);
  tx.begin();
  tx.holdAllocation(l);
  ChangeTable(tx.join(l, t.db), t, 'N');
  auto allocInChild = [&] {
    return InChild([&] {
      paradox::SetLockWait(50ms);
      TableLockFile::Open(env, t.db)->lockAllocation(paradox::NewLockOwner());
      return true;
    });
  };
  EXPECT_FALSE(allocInChild());
  EXPECT_THROW(l->lockAllocation(paradox::NewLockOwner()), paradox::ETableLocked) << "another cursor";
  tx.commit();
  EXPECT_TRUE(allocInChild());
}

TEST_F(LockTest, ReadersNeverWaitForRecordsAndNeverSeeUncommittedChanges) {
  const Snapshot oldState = Take(env, t.files());
  // 0: read the expected state and sequence, 1: read something else, 3: gave up waiting.
  auto readInChild = [&](const Snapshot& expected, uint64_t minSequence) {
    return rtl_test::RunInChild([&] {
      paradox::SetLockWait(100ms);
      auto c = TableLockFile::Open(env, t.db);
      try {
        paradox::ReadGuard g(env, *c, t.db);
        return Take(env, t.files()) == expected && g.changeSequence() >= minSequence;
      } catch (const paradox::ETableLocked&) {
        _exit(3);
      }
    });
  };
  auto l = locks();
  uint64_t before;
  {
    paradox::ReadGuard g(env, *l, t.db);
    before = g.changeSequence();
  }
  // A record lock held elsewhere does not hold a reader back.
  Holder h(
      [&] { Kept(TableLockFile::Open(env, t.db))->lockRecord(paradox::NewLockOwner(), paradox::RecordNumberKey(1)); });
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(readInChild(oldState, before), 0);

  paradox::Transaction tx(env);
  tx.begin();
  ChangeTable(tx.join(l, t.db), t, 'N');
  EXPECT_EQ(readInChild(oldState, before), 3) << "a reader must wait, not see the uncommitted change";
  tx.commit();
  const Snapshot newState = Take(env, t.files());
  EXPECT_EQ(readInChild(newState, before + 1), 0) << "the committed change and a new sequence";
}

TEST_F(LockTest, ChangeSequenceAdvancesWithEveryWriteOfAnyProcess) {
  auto l = locks();
  const uint64_t s0 = l->changeSequence();
  EXPECT_TRUE(InChild([&] {
    StandaloneWrite(env, t, 'N');
    return true;
  }));
  const uint64_t s1 = l->changeSequence();
  EXPECT_GT(s1, s0);
  {
    paradox::WriteTx w(env, l, t.db, paradox::NewLockOwner());
    ChangeTable(w, t, 'M');
    w.rollback();
  }
  EXPECT_GT(l->changeSequence(), s1) << "a rollback changes the content back, readers must notice";
}

TEST_F(LockTest, EveryDescriptorIsCloseOnExecAndNamesAreCaseInsensitive) {
  auto l = locks();
  auto f = env.open(tmp / "CLIENTES.DB", false, false);
  EXPECT_EQ(f->path(), t.db) << "the existing case variant is used";
  paradox::WriteTx w(env, l, t.db, paradox::NewLockOwner());
  ChangeTable(w, t, 'N');
  int ours = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(e.path(), ec);
    if (ec || target.string().rfind(tmp.path(), 0) != 0) continue;
    const int fd = std::stoi(e.path().filename().string());
    ++ours;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
  }
  EXPECT_GE(ours, 5);  // lock file, journal, table files
  w.commit();
}

// Four processes take the allocation lock in a loop, each asking again as soon as it gave the
// lock back. Waiters are served in the order they asked: nobody gives up, and no process holds
// the lock many times in a row while others wait.
TEST_F(LockTest, AllocationWaitersAreServedInTurn) {
  paradox::SetLockWait(10s);
  const std::string order = tmp.path() + "/ordem.txt";
  constexpr int kProcesses = 4, kRounds = 150;
  std::vector<pid_t> children;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  for (int id = 0; id < kProcesses; ++id) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        auto l = TableLockFile::Open(env, t.db);
        const int fd = ::open(order.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const char mark = char('a' + id);
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 0) code = 4;  // all start together, when the parent closes its end
        for (int r = 0; r < kRounds; ++r) {
          const auto me = paradox::NewLockOwner();
          l->lockAllocation(me);
          if (::write(fd, &mark, 1) != 1) code = 3;
          std::this_thread::sleep_for(200us);  // a number drawn and posted
          l->unlockAllocation(me);
        }
      } catch (...) {
        code = 2;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process gave up or failed";
  }
  std::ifstream in(order);
  std::string seq((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(seq.size(), size_t(kProcesses * kRounds));
  // While all four are asking, a process that gives the lock back is rarely the next to hold it:
  // with a poll that loses to an immediate retake nearly every turn is one. On a loaded machine
  // the other three may all be descheduled for a while, leaving one process a run of turns, so the
  // share of retakes is judged, not the longest run.
  const size_t busy = seq.size() * 3 / 4;
  size_t retakes = 0;
  for (size_t i = 1; i < busy; ++i) retakes += seq[i] == seq[i - 1];
  EXPECT_LE(retakes, busy / 10) << seq;
}

// Asking whether a lock could be taken takes nothing: the answer is tryLock's, on this descriptor
// as on another, and afterwards the other descriptor still takes what it could before.
TEST_F(LockTest, ALockAskedAboutIsNotTaken) {
  const std::string p = tmp.path() + "/regioes";
  auto mine = env.open(p, true, false);
  auto other = env.open(p, false, false);
  struct Case {
    const char* what;
    int otherHolds;  // 0 nothing, 1 shared, 2 exclusive
    bool mineHolds;  // this descriptor holds the region exclusive
    bool freeShared, freeExclusive;
  } cases[] = {{"nobody holds it", 0, false, true, true},
               {"another descriptor holds it shared", 1, false, true, false},
               {"another descriptor holds it exclusive", 2, false, false, false},
               {"this descriptor holds it", 0, true, true, true}};
  const uint64_t region = TableLockFile::kOpenRegion + 4100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherHolds) {
      ASSERT_TRUE(other->tryLock(region, 1, c.otherHolds == 2));
    }
    if (c.mineHolds) {
      ASSERT_TRUE(mine->tryLock(region, 1, true));
    }
    EXPECT_EQ(mine->lockFree(region, 1, false), c.freeShared);
    EXPECT_EQ(mine->lockFree(region, 1, true), c.freeExclusive);
    if (c.mineHolds) {
      // Still held after the questions: the other descriptor cannot take it.
      EXPECT_FALSE(other->tryLock(region, 1, false));
      mine->unlock(region, 1);
    }
    if (c.otherHolds) other->unlock(region, 1);
    // Nothing was left taken by the questions.
    EXPECT_TRUE(other->tryLock(region, 1, true));
    other->unlock(region, 1);
  }
}
