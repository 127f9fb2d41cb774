// The writer kills itself (SIGKILL) at its N-th write for sampled N (every N in the long run) of
// a sweep through inserts, updates with key and secondary-index changes, deletes with block
// merges, blobs and a transaction over tables in two folders. After each kill the tables,
// reopened, verify clean and hold exactly the operations that committed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/forwarding_env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/paradox/tests/table_fixture.h"
#include "platform/paradox/util/coding.h"

using namespace paradox;
using paradox_test::TableTest;
namespace fs = std::filesystem;

namespace {

using Model = std::map<int, std::string>;  // key -> name

struct Op {
  enum Kind { Insert, Rename, Rekey, Delete, Pair } kind;
  int key, key2;
  std::string name;
};

TableDef Def() {
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 60}, {"Obs", FieldType::Memo, 10}};
  d.keyFields = 1;
  d.blockSize = 2048;  // 28 records a block: splits and merges come quickly
  return d;
}

// A fixed script; the model tells which keys exist so every operation succeeds.
std::vector<Op> Script(Model a) {
  std::mt19937 rng(42);
  std::vector<Op> ops;
  for (int i = 0; i < 60; ++i) {
    int pick = int(rng() % 10);
    auto any = [&]() {
      auto it = a.begin();
      std::advance(it, long(rng() % a.size()));
      return it->first;
    };
    auto freeKey = [&]() {
      int k;
      do k = int(rng() % 400);
      while (a.count(k));
      return k;
    };
    std::string name = "nome " + std::to_string(rng() % 1000);
    if (pick < 4) {
      int k = freeKey();
      ops.push_back({Op::Insert, k, 0, name});
      a[k] = name;
    } else if (pick < 6) {
      int k = any();
      ops.push_back({Op::Rename, k, 0, name});
      a[k] = name;
    } else if (pick < 7) {
      int k = any(), k2 = freeKey();
      ops.push_back({Op::Rekey, k, k2, a[k]});
      a[k2] = a[k];
      a.erase(k);
    } else if (pick < 9) {
      int k = any();
      ops.push_back({Op::Delete, k, 0, ""});
      a.erase(k);
    } else {
      int k = freeKey();
      ops.push_back({Op::Pair, k, 0, name});
      a[k] = name;
    }
  }
  return ops;
}

void Apply(const Op& op, Model& a, Model& b) {
  switch (op.kind) {
    case Op::Insert:
    case Op::Rename:
      a[op.key] = op.name;
      break;
    case Op::Rekey:
      a[op.key2] = a[op.key];
      a.erase(op.key);
      break;
    case Op::Delete:
      a.erase(op.key);
      break;
    case Op::Pair:
      a[op.key] = op.name;
      b[op.key] = op.name;
      break;
  }
}

Record Row(Table& t, int key, const std::string& name) {
  Record r = t.newRecord();
  r.setInt(0, key);
  r.setString(1, name);
  if (key % 5 == 0) r.setString(2, std::string(200, 'z') + name);  // a blob in the .MB
  return r;
}

Record Find(Table& t, int key) {
  Record k = t.newRecord();
  k.setInt(0, key);
  Record out;
  if (t.seekRecord(0, k, 1, SeekMode::Exact, &out) < 0) throw std::runtime_error("missing key");
  return out;
}

// Runs the script; writes 'o' to `fd` after each operation committed.
void RunScript(const std::string& pa, const std::string& pb, const std::vector<Op>& ops, int fd) {
  auto a = Table::Open(pa);
  auto b = Table::Open(pb);
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::Insert: {
        Record r = Row(*a, op.key, op.name);
        a->insert(r);
        break;
      }
      case Op::Rename:
      case Op::Rekey: {
        Record old = Find(*a, op.key);
        Record r = Row(*a, op.kind == Op::Rekey ? op.key2 : op.key, op.name);
        a->update(old, r);
        break;
      }
      case Op::Delete:
        a->remove(Find(*a, op.key));
        break;
      case Op::Pair: {
        Transaction tx;
        tx.begin();
        a->join(tx);
        b->join(tx);
        Record ra = Row(*a, op.key, op.name), rb = Row(*b, op.key, op.name);
        a->insert(ra);
        b->insert(rb);
        tx.commit();
        a->leave();
        b->leave();
        break;
      }
    }
    char c = 'o';
    if (::write(fd, &c, 1) != 1) ::_exit(3);
  }
}

Model Read(Table& t) {
  Model m;
  for (uint32_t i = 0; i < t.recordCount(); ++i) {
    Record r = t.readRow(0, i);
    m[int(r.getInt(0))] = r.getString(1);
    std::string memo = r.getString(2);
    if (r.getInt(0) % 5 == 0 && memo != std::string(200, 'z') + r.getString(1))
      throw std::runtime_error("blob does not match its row");
  }
  return m;
}

}  // namespace

TEST_F(TableTest, KilledWriterAtSampledWritesLeavesExactlyTheCommittedRows) {
  const std::string tmpl = path("modelo");
  fs::create_directories(tmpl + "/loja");
  fs::create_directories(tmpl + "/pdv");
  Model a0, b0;
  {
    Table::Create(tmpl + "/loja/PROD.DB", Def());
    Table::Create(tmpl + "/pdv/MOV.DB", Def());
    auto a = Table::Open(tmpl + "/loja/PROD.DB", OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    a->addIndex(byName);
    for (int k = 0; k < 400; k += 8) {
      Record r = Row(*a, k, "inicial " + std::to_string(k));
      a->insert(r);
      a0[k] = "inicial " + std::to_string(k);
    }
  }
  const std::vector<Op> ops = Script(a0);
  std::vector<Model> as{a0}, bs{b0};
  for (const Op& op : ops) {
    Model x = as.back(), y = bs.back();
    Apply(op, x, y);
    as.push_back(x);
    bs.push_back(y);
  }

  // Each run of the script tells in `progress` how many operations it committed and, at its end,
  // how many writes it made.
  const std::string dir = path("k"), progress = path("progreso");
  int fd = -1;
  auto prepare = [&] {
    fs::remove_all(dir);
    fs::copy(tmpl, dir, fs::copy_options::recursive);
    fd = ::open(progress.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
  auto run = [&] {
    RunScript(dir + "/loja/PROD.DB", dir + "/pdv/MOV.DB", ops, fd);
    std::string n = "#" + std::to_string(crashtest::writesSoFar());
    if (::write(fd, n.data(), n.size()) != ssize_t(n.size())) ::_exit(4);
  };
  auto committed = [&](long* writes) {
    ::close(fd);
    std::ifstream in(progress);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    const size_t done = std::min(all.find_first_not_of('o'), all.size());
    if (writes && done < all.size() && all[done] == '#') *writes = std::atol(all.c_str() + done + 1);
    return int(done);
  };

  // One clean run counts the writes of the script.
  long total = 0;
  prepare();
  ASSERT_FALSE(kill_sweep::KilledAt(0, run));
  ASSERT_EQ(committed(&total), int(ops.size()));
  ASSERT_GT(total, 100);
  {
    auto a = Table::Open(dir + "/loja/PROD.DB");
    EXPECT_EQ(Read(*a), as.back());
  }

  const long every = std::max<long>(1, total / 160);
  kill_sweep::Run({
      .prepare = prepare,
      .op = run,
      .check =
          [&](long, bool) {
            const int n = committed(nullptr);
            ASSERT_LE(n, int(ops.size()));
            auto a = Table::Open(dir + "/loja/PROD.DB");
            auto b = Table::Open(dir + "/pdv/MOV.DB");
            auto problems = a->verify();
            ASSERT_TRUE(problems.empty()) << problems[0].text;
            ASSERT_TRUE(b->verify().empty());
            Model ma = Read(*a), mb = Read(*b);
            // the operation in flight may have passed its commit point before the kill
            bool exact = ma == as[size_t(n)] && mb == bs[size_t(n)];
            bool next = size_t(n) + 1 < as.size() && ma == as[size_t(n) + 1] && mb == bs[size_t(n) + 1];
            ASSERT_TRUE(exact || next) << "after " << n << " operations";
          },
      .maxWrites = total + every,
      .every = every,
  });
}

namespace {

// The rows the .DB's header counts, as the file stands (no journal applied).
uint32_t RowsOnFile(const std::string& db) {
  std::ifstream in(db, std::ios::binary);
  uint8_t head[10] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return codec::Le32(head + 6);
}

// The rows the table at `p` holds once its journal is recovered, found on a copy of its folder.
uint32_t RowsAfterRecovery(const std::string& p) {
  const std::string copy = DirName(p) + "/recuperada";
  fs::create_directories(copy);
  for (auto& e : fs::directory_iterator(DirName(p)))
    if (e.is_regular_file()) fs::copy_file(e.path(), copy + "/" + e.path().filename().string());
  const std::string q = copy + "/" + BaseName(p);
  Table::RollBackAbandoned(q);
  const uint32_t rows = RowsOnFile(q);
  fs::remove_all(copy);
  return rows;
}

// A table of 40 rows whose writer was killed in the middle of its next insert: the journal it
// leaves in the lock file is live. With `rowsAfter`, one whose recovery leaves another count of
// rows than the files hold as the writer left them: a read past it shows rows the next opener does
// not find. *rowsAfter says how many the recovery leaves (the dead writer's insert finished, when
// its journal holds it whole), found on a copy.
void LeaveADeadWritersJournal(const std::string& p, uint32_t* rowsAfter = nullptr) {
  bool live = false;
  kill_sweep::Run({
      .prepare =
          [&] {
            if (Table::Exists(p)) Table::Drop(p);
            Table::Create(p, Def());
            auto t = Table::Open(p);
            for (int k = 0; k < 40; ++k) {
              Record r = Row(*t, k, "velho");
              t->insert(r);
            }
            // The log of the 40 spent, as the background checkpoint may do at any moment on a
            // busy machine: the dead writer's insert starts a journal of its own in every trial.
            t.reset();
            if (rowsAfter) Table::Open(p, OpenMode::Exclusive);
          },
      .op =
          [&] {
            auto t = Table::Open(p);
            kill_sweep::CountFromHere();
            Record r = Row(*t, 1000, "morto");
            t->insert(r);
          },
      .check =
          [&](long, bool) {
            live = JournalIsLive(*Env::Default(), JournalPathFor(p));
            if (live && rowsAfter) {
              *rowsAfter = RowsAfterRecovery(p);
              live = *rowsAfter != RowsOnFile(p);
            }
          },
      .maxWrites = 60,
      .countFromHere = true,
      .stopWhen = [&] { return live; },
  });
  ASSERT_TRUE(live) << "no kill left a live journal" << (rowsAfter ? " that changes the row count" : "");
}

// After the drop no journal is live, nothing but lock files is left, and a new table of the name
// holds only its own row.
void ExpectDroppedClean(const std::string& p, const std::string& dir) {
  EXPECT_FALSE(JournalIsLive(*Env::Default(), JournalPathFor(p)));
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().extension(), ".vozlock") << e.path() << " left by the dead writer's journal";
  TableDef d;
  d.fields = {{"Chave", FieldType::Alpha, 8}, {"Valor", FieldType::Long, 4}};
  d.keyFields = 1;
  Table::Create(p, d);
  auto t = Table::Open(p);
  Record r = t->newRecord();
  r.setString(0, "novo");
  r.setInt(1, 5);
  t->insert(r);
  t.reset();
  t = Table::Open(p);
  EXPECT_TRUE(t->verify().empty());
  ASSERT_EQ(t->recordCount(), 1u);
  EXPECT_EQ(t->readRow(0, 0).getString(0), "novo");
  EXPECT_EQ(t->readRow(0, 0).getInt(1), 5);
}

}  // namespace

// A writer killed in the middle of a write leaves its journal in the lock file, which outlives
// a dropped table: the drop settles it, so it never rolls back into a new table of that name.
TEST_F(TableTest, DropSettlesADeadWritersJournal) {
  const std::string p = path("Temp.db");
  ASSERT_NO_FATAL_FAILURE(LeaveADeadWritersJournal(p));
  Table::Drop(p);
  ExpectDroppedClean(p, dir_);
}

// The background checkpoint of this process takes the write lock of a table it has to sync: through
// the process's lock object while the table's is alive, else on a lock file handle of its own. Holding
// it as the drop comes (a moment on an idle machine, longer on a busy one), the drop waits for it and
// still settles the dead writer's journal.
TEST_F(TableTest, DropWaitsForACheckpointHoldingTheWriteLock) {
  const std::string p = path("Temp.db");
  for (const bool ownHandle : {false, true}) {
    SCOPED_TRACE(ownHandle ? "held on a handle of its own" : "held through the process's lock object");
    ASSERT_NO_FATAL_FAILURE(LeaveADeadWritersJournal(p));
    std::shared_ptr<TableLockFile> locks;
    std::unique_ptr<File> handle;
    const LockOwner checkpoint = NewLockOwner();
    if (ownHandle) {
      handle = Env::Default()->open(TableLockFile::PathFor(p), false, false);
      ASSERT_TRUE(handle->lockWait(TableLockFile::kWriteRegion, 1, true, LockWait()));
    } else {
      locks = TableLockFile::Open(*Env::Default(), p);
      locks->lockWrite(checkpoint);
    }
    std::thread done([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (handle) handle->unlock(TableLockFile::kWriteRegion, 1);
      if (locks) locks->unlockWrite(checkpoint);
    });
    Table::Drop(p);
    done.join();
    locks.reset();
    ExpectDroppedClean(p, dir_);
  }
}

// One who opens a table alone may replace its files, so the open settles a dead writer's journal
// first: the background checkpoint holding the write lock as the open comes is waited for, and
// the table opened holds the rows the dead writer's journal leaves.
TEST_F(TableTest, AnExclusiveOpenWaitsForACheckpointHoldingTheWriteLock) {
  const std::string p = path("Temp.db");
  uint32_t rows = 0;
  ASSERT_NO_FATAL_FAILURE(LeaveADeadWritersJournal(p, &rows));
  auto locks = TableLockFile::Open(*Env::Default(), p);
  const LockOwner checkpoint = NewLockOwner();
  // The real checkpoint may hold it a moment itself.
  const auto until = std::chrono::steady_clock::now() + LockWait();
  while (!locks->tryLockWriteInBackground(checkpoint)) {
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::thread done([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    locks->unlockWrite(checkpoint);
  });
  auto t = Table::Open(p, OpenMode::Exclusive);
  done.join();
  EXPECT_EQ(t->recordCount(), rows);
  EXPECT_FALSE(JournalIsLive(*Env::Default(), JournalPathFor(p)));
  EXPECT_TRUE(t->verify().empty());
}

// A read that finds a dead writer's journal while the background checkpoint holds the write lock a
// moment (it leaves a hot journal alone) waits for the lock and recovers the journal first: read
// past it, the table would show rows the next opener does not find (the dead writer's half-made
// insert taken back, or its whole one finished). Held through the process's lock object and on a
// handle of its own.
TEST_F(TableTest, AReadWaitsForACheckpointHoldingTheWriteLockOverADeadJournal) {
  const std::string p = path("Temp.db");
  for (const bool ownHandle : {false, true}) {
    SCOPED_TRACE(ownHandle ? "held on a handle of its own" : "held through the process's lock object");
    uint32_t rows = 0;
    ASSERT_NO_FATAL_FAILURE(LeaveADeadWritersJournal(p, &rows));
    auto locks = TableLockFile::Open(*Env::Default(), p);
    std::unique_ptr<File> handle;
    const LockOwner checkpoint = NewLockOwner();
    const auto until = std::chrono::steady_clock::now() + LockWait();
    if (ownHandle) {
      handle = Env::Default()->open(TableLockFile::PathFor(p), false, false);
      ASSERT_TRUE(handle->lockWait(TableLockFile::kWriteRegion, 1, true, LockWait()));
    } else {
      // The real checkpoint may hold it a moment itself.
      while (!locks->tryLockWriteInBackground(checkpoint)) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    std::thread done([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (handle)
        handle->unlock(TableLockFile::kWriteRegion, 1);
      else
        locks->unlockWrite(checkpoint);
    });
    auto t = Table::Open(p);
    done.join();
    EXPECT_EQ(t->recordCount(), rows);
    EXPECT_FALSE(JournalIsLive(*Env::Default(), JournalPathFor(p))) << "read past a dead writer's journal";
    EXPECT_TRUE(t->verify().empty());
    t.reset();
    locks.reset();
  }
}

namespace {

// The disk as it is, but the n-th time a reader of a table takes the read lock of its lock file
// (shared, as each read does), `before` runs first, once.
class ReadLockHookEnv : public ForwardingEnv {
 public:
  int at = 0;
  std::function<void()> before;
  std::unique_ptr<File> open(const std::string& p, bool create, bool readOnly) override {
    auto f = base_.open(p, create, readOnly);
    if (p.ends_with(".vozlock")) return std::make_unique<Hooked>(std::move(f), *this);
    return f;
  }

 private:
  class Hooked : public ForwardingFile {
   public:
    Hooked(std::unique_ptr<File> f, ReadLockHookEnv& env) : ForwardingFile(std::move(f)), env_(env) {}
    bool lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout) override {
      if (off == TableLockFile::kReadRegion && !exclusive && env_.at > 0 && --env_.at == 0) env_.before();
      return f_->lockWait(off, len, exclusive, timeout);
    }

   private:
    ReadLockHookEnv& env_;
  };
};

}  // namespace

// A read that settled a dead writer's journal takes the read lock again, and another writer may
// have died in that moment, leaving a journal of its own: the read looks again, and never serves
// rows the next opener does not find.
TEST_F(TableTest, AReadLooksAgainAtADeadWritersJournalAfterSettlingOne) {
  static auto* env = new ReadLockHookEnv;  // as long as the process: tables keep it
  const std::string p = path("Temp.db");
  uint32_t rows = 0;
  ASSERT_NO_FATAL_FAILURE(LeaveADeadWritersJournal(p, &rows));
  // The open's read takes the lock, finds the journal, lets the lock go to settle it, and takes it
  // again: a second writer dies just before, its insert whole in its journal but not in the files.
  uint32_t rowsAfterSecond = 0;
  env->at = 2;
  env->before = [&] {
    ASSERT_FALSE(JournalIsLive(*Env::Default(), JournalPathFor(p))) << "the first journal is not settled";
    ASSERT_TRUE(kill_sweep::KilledAt(
        4,
        [&] {
          auto t = Table::Open(p);
          kill_sweep::CountFromHere();
          Record r = Row(*t, 2000, "morto de novo");
          t->insert(r);
        },
        true));
    ASSERT_TRUE(JournalIsLive(*Env::Default(), JournalPathFor(p)));
    rowsAfterSecond = RowsAfterRecovery(p);
    ASSERT_NE(rowsAfterSecond, RowsOnFile(p)) << "the second journal changes nothing";
  };
  auto t = Table::Open(p, OpenMode::Shared, env);
  ASSERT_EQ(env->at, 0) << "the read never took the lock again";
  EXPECT_EQ(rowsAfterSecond, rows + 1);
  EXPECT_EQ(t->recordCount(), rowsAfterSecond);
  EXPECT_FALSE(JournalIsLive(*Env::Default(), JournalPathFor(p))) << "read past a dead writer's journal";
  EXPECT_TRUE(t->verify().empty());
  t.reset();
  t = Table::Open(p);
  EXPECT_EQ(t->recordCount(), rowsAfterSecond);
}

// A writer dies with a log of many small writes; one bit of the log's first group is then damaged
// (as a failing disk would). The next open must not roll the table back past the writes logged
// after the damage: every committed row stays, and the open says what it left aside.
TEST_F(TableTest, ADamagedGroupOfALogNeverRollsBackTheWritesAfterIt) {
  const std::string p = path("Log.db");
  Table::Create(p, Def());
  constexpr int kRows = 40;
  pid_t pid = ::fork();
  if (pid == 0) {
    auto t = Table::Open(p);
    for (int k = 0; k < kRows; ++k) {
      Record r = Row(*t, k, "linha " + std::to_string(k));
      t->insert(r);
    }
    ::kill(::getpid(), SIGKILL);  // before the log's checkpoint
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string lock = JournalPathFor(p);
  ASSERT_TRUE(JournalIsLive(*Env::Default(), lock)) << "the log was checkpointed before the kill";
  {
    auto f = Env::Default()->open(lock, false, false);
    // As after a restart of the machine: nothing vouches that the files hold the log.
    const std::string zeros(64, '\0');
    f->write(kJournalOffset - 64, zeros.data(), zeros.size());
    // Records follow the journal's 28-byte header: type u8, file u32, value u64, length u32, data,
    // checksum u64. The first group names its files, then holds the check of what it wrote: damage that.
    uint64_t at = kJournalOffset + 28;
    uint8_t head[17];
    for (;;) {
      ASSERT_EQ(f->read(at, head, sizeof head), sizeof head);
      if (head[0] == 4) break;  // the check of a file
      at += 17 + codec::Le32(head + 13) + 8;
    }
    uint8_t byte;
    ASSERT_EQ(f->read(at + 17, &byte, 1), 1u);
    byte ^= 0x10;
    f->write(at + 17, &byte, 1);
  }
  auto t = Table::Open(p);
  EXPECT_NE(t->recoveryNote(), "");
  EXPECT_TRUE(t->verify().empty());
  ASSERT_EQ(t->recordCount(), uint32_t(kRows));
  for (int k = 0; k < kRows; ++k) EXPECT_EQ(Find(*t, k).getString(1), "linha " + std::to_string(k));
  t.reset();
  EXPECT_EQ(Table::Open(p)->recoveryNote(), "");  // said once; the log is spent
}
