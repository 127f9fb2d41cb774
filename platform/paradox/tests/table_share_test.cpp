// Two table objects on one file behave as two stations: record locks, exclusive
// open, change detection, cursors re-finding their row, and transactions over
// tables in two folders.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

TableDef Items() {
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 20}};
  d.keyFields = 1;
  return d;
}

void Add(Table& t, int cod, const std::string& nome = "x") {
  Record r = t.newRecord();
  r.setInt(0, cod);
  r.setString(1, nome);
  t.insert(r);
}

}  // namespace

TEST_F(TableTest, RecordLockOfOneTableObjectStopsAnotherAtOnce) {
  std::string p = path("ITENS.DB");
  Table::Create(p, Items());
  auto a = Table::Open(p);
  auto b = Table::Open(p);
  Add(*a, 1);
  Add(*a, 2);
  Record ra = a->readRow(0, 0), rb = b->readRow(0, 0);
  RecordLock held = a->lockRecord(ra);
  EXPECT_THROW(b->lockRecord(rb), ERecordLocked);
  EXPECT_TRUE(b->isRecordLocked(rb));
  RecordLock other = b->lockRecord(b->readRow(0, 1));  // another record is free
  EXPECT_TRUE(other.held());
  EXPECT_EQ(b->readRow(0, 0).getInt(0), 1);  // reading never waits for a record lock
  held.release();
  EXPECT_FALSE(b->isRecordLocked(rb));
  RecordLock now = b->lockRecord(rb);
  EXPECT_TRUE(now.held());
}

TEST_F(TableTest, ExclusiveOpenIsRefusedWhileOthersHaveTheTable) {
  std::string p = path("ITENS.DB");
  Table::Create(p, Items());
  {
    auto shared = Table::Open(p);
    EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), ETableLocked);
  }
  auto ex = Table::Open(p, OpenMode::Exclusive);
  EXPECT_THROW(Table::Open(p), ETableLocked);
}

TEST_F(TableTest, AnotherWritersChangeIsSeenAndCursorsKeepTheirRow) {
  std::string p = path("ITENS.DB");
  Table::Create(p, Items());
  auto a = Table::Open(p);
  auto b = Table::Open(p);
  for (int i = 10; i <= 50; i += 10) Add(*a, i, "n" + std::to_string(i));
  Cursor c(*b);
  ASSERT_TRUE(c.moveBy(2));
  EXPECT_EQ(c.record().getInt(0), 30);
  uint64_t seen = b->changeSequence();
  Add(*a, 5);
  Add(*a, 7);
  EXPECT_TRUE(b->changedSince(seen));
  EXPECT_EQ(b->recordCount(), 7u);
  EXPECT_EQ(c.record().getInt(0), 30);  // same record, now at row 4
  EXPECT_EQ(c.recNo(), 4);
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.record().getInt(0), 40);
  // an update through a stale copy is refused
  Record stale = b->readRow(0, 0);
  Record fresh = a->readRow(0, 0);
  Record changed = fresh;
  changed.setString(1, "novo");
  a->update(fresh, changed);
  Record again = stale;
  again.setString(1, "outro");
  try {
    b->update(stale, again);
    FAIL() << "stale update accepted";
  } catch (const EParadox& e) {
    EXPECT_EQ(e.code(), errc::RecordChanged);
  }
  EXPECT_EQ(b->readRow(0, 0).getString(1), "novo");
}

// The header of an update in place can read exactly as before (its write stamp is
// random, not unique): the change sequence alone must make the reader look again.
TEST_F(TableTest, UpdateInPlaceIsSeenEvenWhenTheHeaderReadsAsBefore) {
  std::string p = path("CONTADOR.DB");
  Table::Create(p, Items());
  auto a = Table::Open(p);
  auto b = Table::Open(p);
  Add(*a, 1, "um");
  ASSERT_EQ(b->readRow(0, 0).getString(1), "um");
  unsigned char before[4];
  {
    FILE* f = std::fopen(p.c_str(), "rb");
    ASSERT_TRUE(f);
    std::fseek(f, hdr::UpdateTime, SEEK_SET);
    ASSERT_EQ(std::fread(before, 1, 4, f), 4u);
    std::fclose(f);
  }
  Record old = a->readRow(0, 0);
  Record changed = old;
  changed.setString(1, "dois");
  a->update(old, changed);
  {
    FILE* f = std::fopen(p.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fseek(f, hdr::UpdateTime, SEEK_SET);
    ASSERT_EQ(std::fwrite(before, 1, 4, f), 4u);
    std::fclose(f);
  }
  EXPECT_EQ(b->readRow(0, 0).getString(1), "dois");
}

// Forked children inherit the parent's generator: their journal salts and write stamps
// must still differ.
TEST_F(TableTest, ForkedProcessesDrawDifferentSalts) {
  NewSalt();  // the parent has drawn before forking, as a station that forks a helper would
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    uint64_t v = NewSalt();
    ::_exit(::write(fds[1], &v, sizeof v) == sizeof v ? 0 : 1);
  }
  uint64_t mine = NewSalt(), theirs = 0;
  ASSERT_EQ(::read(fds[0], &theirs, sizeof theirs), ssize_t(sizeof theirs));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_NE(mine, theirs);
}

TEST_F(TableTest, TransactionOverTwoFoldersCommitsOrRollsBackBoth) {
  std::filesystem::create_directory(path("loja"));
  std::filesystem::create_directory(path("pdv"));
  std::string pa = path("loja/VENDAS.DB"), pb = path("pdv/ITENS.DB");
  Table::Create(pa, Items());
  Table::Create(pb, Items());
  auto a = Table::Open(pa);
  auto b = Table::Open(pb);
  Add(*a, 1);
  {
    Transaction tx;
    tx.begin();
    a->join(tx);
    b->join(tx);
    Add(*a, 2);
    Add(*b, 2);
    EXPECT_THROW(Add(*a, 1), EKeyViolation);
    tx.rollback();
    a->leave();
    b->leave();
  }
  EXPECT_EQ(a->recordCount(), 1u);
  EXPECT_EQ(b->recordCount(), 0u);
  EXPECT_EQ(Table::Open(pa)->recordCount(), 1u);
  {
    Transaction tx;
    tx.begin();
    a->join(tx);
    b->join(tx);
    Add(*a, 3);
    Add(*b, 3);
    tx.commit();
    a->leave();
    b->leave();
  }
  EXPECT_EQ(Table::Open(pa)->recordCount(), 2u);
  EXPECT_EQ(Table::Open(pb)->readRow(0, 0).getInt(0), 3);
  EXPECT_TRUE(a->verify().empty());
  EXPECT_TRUE(b->verify().empty());
}

// A transaction's writes stay out of the table files until it commits; every
// table object of this process reads them meanwhile (rows, secondary index,
// blobs), a rollback leaves nothing and a commit leaves them in the files.
TEST_F(TableTest, TheProcessReadsATransactionsWritesBeforeTheyReachTheFiles) {
  TableDef def = Items();
  def.fields.push_back({"Obs", FieldType::Memo, 10});
  const std::string p = path("NOTAS.DB");
  Table::Create(p, def);
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
  }
  auto a = Table::Open(p), b = Table::Open(p);
  {
    // The blob file exists before the transactions (one that makes a file writes it at once).
    Record r = a->newRecord();
    r.setInt(0, 1);
    r.setString(2, std::string(40, 'y'));
    a->insert(r);
    a->remove(r);
  }
  const int byName = b->findOrder({1});
  ASSERT_GT(byName, 0);
  auto addRows = [&] {
    for (int cod = 1; cod <= 60; ++cod) {
      Record r = a->newRecord();
      r.setInt(0, cod);
      r.setString(1, "n" + std::to_string(100 - cod));
      r.setString(2, "observação " + std::string(size_t(cod) * 7, 'x'));
      a->insert(r);
    }
    Record old = a->readRow(0, 4), changed = old;
    changed.setString(1, "aaa");
    a->update(old, changed);
  };
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    const uint64_t sizeBefore = std::filesystem::file_size(p), mbBefore = std::filesystem::file_size(path("NOTAS.MB"));
    Transaction tx;
    tx.begin();
    a->join(tx);
    addRows();
    EXPECT_EQ(std::filesystem::file_size(p), sizeBefore);  // held back
    EXPECT_EQ(std::filesystem::file_size(path("NOTAS.MB")), mbBefore);
    EXPECT_EQ(b->recordCount(), 60u);
    EXPECT_EQ(b->readRow(byName, 0).getInt(0), 5);  // "aaa" sorts first
    EXPECT_EQ(b->readRow(0, 59).getString(2), "observação " + std::string(60 * 7, 'x'));
    EXPECT_EQ(a->readRow(0, 0).getString(2), "observação xxxxxxx");
    if (commit)
      tx.commit();
    else
      tx.rollback();
    a->leave();
    EXPECT_EQ(b->recordCount(), commit ? 60u : 0u);
    EXPECT_TRUE(b->verify().empty());
  }
  // Another process finds them in the files.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto c = Table::Open(p);
    const bool ok = c->recordCount() == 60 &&
                    c->readRow(0, 59).getString(2) == "observação " + std::string(60 * 7, 'x') &&
                    c->readRow(c->findOrder({1}), 0).getInt(0) == 5 && c->verify().empty();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(TableTest, AnotherProcessHoldingARecordStopsUsUntilItDies) {
  std::string p = path("ITENS.DB");
  Table::Create(p, Items());
  {
    auto t = Table::Open(p);
    Add(*t, 1);
    Add(*t, 2);
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto t = Table::Open(p);
    RecordLock l = t->lockRecord(t->readRow(0, 0));
    char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  auto t = Table::Open(p);
  Record r = t->readRow(0, 0);
  EXPECT_THROW(t->lockRecord(r), ERecordLocked);
  EXPECT_NO_THROW(t->lockRecord(t->readRow(0, 1)));
  EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), ETableLocked);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  RecordLock mine = t->lockRecord(r);  // the dead holder's lock is gone
  EXPECT_TRUE(mine.held());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(TableTest, DropRemovesTheFamilyButNotTheLockFile) {
  std::string p = path("Velha.db");
  Table::Create(p, Items());
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    t.reset();
    t = Table::Open(p);
    Add(*t, 1);
    t->setAutoIncCounter(41);
    EXPECT_EQ(HeaderOf(*t).u32(hdr::AutoInc), 41u);
    auto other = Table::Open(p);
    EXPECT_THROW(Table::Drop(p), ETableLocked);  // in use
  }
  Table::Drop(p);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].substr(left[0].rfind('.')), ".vozlock");
  EXPECT_FALSE(Table::Exists(p));
}

TEST_F(TableTest, TwoProcessesAppendingToOneKeyedTableLoseNothing) {
  std::string p = path("CAIXA.DB");
  Table::Create(p, Items());
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
  }
  std::vector<pid_t> kids;
  for (int who = 0; who < 2; ++who) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int rc = 0;
      try {
        auto t = Table::Open(p);
        for (int i = 0; i < 1000; ++i) Add(*t, i * 2 + who, "p" + std::to_string(who) + " " + std::to_string(i));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", who, e.what());
        rc = 1;
      }
      ::_exit(rc);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    ::waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto t = Table::Open(p);
  ASSERT_EQ(t->recordCount(), 2000u);
  for (uint32_t i = 0; i < 2000; i += 97) EXPECT_EQ(t->readRow(0, i).getInt(0), int64_t(i));
  EXPECT_TRUE(t->verify().empty());
}

TEST_F(TableTest, ReadScopeCoversManyReadsAndAllowsOwnWrites) {
  std::string p = path("ITENS.DB");
  Table::Create(p, Items());
  auto a = Table::Open(p);
  auto b = Table::Open(p);
  for (int i = 1; i <= 20; ++i) Add(*a, i);
  {
    Table::ReadScope s(*b);
    Table::ReadScope nested(*b);
    Record key = b->newRecord();
    int64_t sum = 0;
    for (int i = 1; i <= 20; ++i) {
      key.setInt(0, i);
      Record r;
      ASSERT_GE(b->seekRecord(0, key, 1, SeekMode::Exact, &r), 0);
      sum += r.getInt(0);
    }
    EXPECT_EQ(sum, 210);
    Add(*b, 21);  // its own write inside the scope
    EXPECT_EQ(b->recordCount(), 21u);
  }
  EXPECT_EQ(a->recordCount(), 21u);
  Add(*a, 22);
  Table::ReadScope s(*b);  // a new scope sees the other writer's row
  EXPECT_EQ(b->recordCount(), 22u);
}

// Reads served from memory without the read lock (nobody changed the table since) must still
// see another process's commit as soon as it is made, and never half of one: a writer process
// changes four rows in four blocks per transaction while this one reads them.
TEST_F(TableTest, ReadsOfAnotherProcessesCommitsAreFreshAndWhole) {
  std::string p = path("VERSOES.DB");
  Table::Create(p, Items());
  constexpr int kRows = 300;
  const uint32_t watched[] = {0, 100, 200, 299};
  {
    auto t = Table::Open(p);
    for (int i = 0; i < kRows; ++i) Add(*t, i, "v0");
  }
  int ready[2], ack[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(ack), 0);
  constexpr int kAcked = 20, kFree = 60;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(ack[1]);
    int rc = 0;
    try {
      auto t = Table::Open(p);
      for (int v = 1; v <= kAcked + kFree; ++v) {
        char go = 0;
        if (v <= kAcked + 1 && ::read(ack[0], &go, 1) != 1) rc = 2;  // the reader has looked
        Transaction tx;
        tx.begin();
        t->join(tx);
        for (uint32_t row : watched) {
          Record old = t->readRow(0, row);
          Record now = old;
          now.setString(1, "v" + std::to_string(v));
          t->update(old, now);
        }
        tx.commit();
        t->leave();
        if (v <= kAcked && ::write(ready[1], &v, sizeof v) != sizeof v) rc = 2;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
      rc = 1;
    }
    ::_exit(rc);
  }
  ::close(ready[1]);  // a writer that dies ends our reads of the pipe
  ::close(ack[0]);
  auto t = Table::Open(p);
  std::vector<Record> rows;
  auto versionRead = [&] {  // one read: the four rows must agree
    t->readRows(0, 0, kRows, rows);
    EXPECT_EQ(rows.size(), size_t(kRows));
    std::string v = rows[0].getString(1);
    for (uint32_t row : watched) EXPECT_EQ(rows[row].getString(1), v) << "row " << row;
    return std::stoi(v.substr(1));
  };
  for (int v = 1; v <= kAcked; ++v) {
    EXPECT_EQ(versionRead(), v - 1);
    char c = 1;
    ASSERT_EQ(::write(ack[1], &c, 1), 1);
    int got = 0;
    ASSERT_EQ(::read(ready[0], &got, sizeof got), ssize_t(sizeof got));
    EXPECT_EQ(versionRead(), v);  // committed: seen at once
  }
  char go = 1;
  ASSERT_EQ(::write(ack[1], &go, 1), 1);  // the free run
  int last = kAcked, status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    (void)t->readRow(0, 0);  // the first block back in memory, the others not, after each change
    const int v = versionRead();
    EXPECT_GE(v, last);
    last = v;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(versionRead(), kAcked + kFree);
  ::close(ready[0]);
  ::close(ack[1]);
}

// A read served from memory does not wait for another process's writer; a read that needs the
// file does (here: a writer that holds the readers out and has not yet advanced the sequence). A
// table just opened counts its rows from what its open loaded.
TEST_F(TableTest, ReadsFromMemoryGoOnWhileAWriterHoldsTheReadersOut) {
  std::string p = path("ESPERA.DB");
  Table::Create(p, Items());
  auto t = Table::Open(p);
  for (int i = 0; i < 300; ++i) Add(*t, i);
  auto r = Table::Open(p);
  ASSERT_EQ(r->readRow(0, 0).getInt(0), 0);  // the first block in memory, the last not
  auto opened = Table::Open(p);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    auto locks = TableLockFile::Open(*Env::Default(), p);
    const LockOwner o = NewLockOwner();
    locks->lockWrite(o);
    locks->lockReadersOut(o);
    char c = 0;
    const bool ok = ::write(ready[1], &c, 1) == 1 && ::read(done[0], &c, 1) >= 0;
    ::_exit(ok ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const auto wait = LockWait();
  SetLockWait(std::chrono::milliseconds(100));
  EXPECT_EQ(r->readRow(0, 1).getInt(0), 1);
  EXPECT_EQ(r->recordCount(), 300u);
  EXPECT_EQ(opened->recordCount(), 300u);
  EXPECT_THROW(r->readRow(0, 299), ETableLocked);
  SetLockWait(wait);
  ::close(done[1]);  // the writer ends
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(r->readRow(0, 299).getInt(0), 299);
  ::close(ready[0]);
}

// Under a permissive umask the table's family, its lock file and the journal
// still come out unwritable by other users of the shared folder.
TEST_F(TableTest, FilesAreNeverWritableByOthersWhateverTheUmask) {
  const mode_t old = ::umask(0);
  std::string p = path("Aberta.db");
  Table::Create(p, Items());
  {
    auto t = Table::Open(p);
    IndexDef byName;
    byName.fields = {1};
    t.reset();
    t = Table::Open(p, OpenMode::Exclusive);
    t->addIndex(byName);
    t.reset();
    t = Table::Open(p);
    Add(*t, 1);
  }
  ::umask(old);
  int seen = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) {
    const auto perms = std::filesystem::status(e.path()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_write, std::filesystem::perms::none) << e.path();
    ++seen;
  }
  EXPECT_GE(seen, 4);  // .db, .px, an index and the lock file at least
}
