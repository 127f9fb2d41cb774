// A table opened again in the process that closed it: what the closed object loaded (block
// chains, index images) is taken over only while the files are the ones it was loaded from, and
// the indexes written afterwards are the table's. The indexes follow every change of the chain.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/paradox/storage/checkpointer.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/forwarding_env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

// The real file system, counting the bytes read from primary indexes and from tables, and the
// locks asked of lock files.
class CountingEnv : public ForwardingEnv {
 public:
  std::atomic<uint64_t> indexBytes{0}, tableBytes{0}, locks{0};

  std::unique_ptr<File> open(const std::string& path, bool create, bool readOnly) override {
    auto f = base_.open(path, create, readOnly);
    std::string ext = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".px") return std::make_unique<Counted>(std::move(f), &indexBytes, nullptr);
    if (ext == ".db") return std::make_unique<Counted>(std::move(f), &tableBytes, nullptr);
    if (ext == ".vozlock") return std::make_unique<Counted>(std::move(f), nullptr, &locks);
    return f;
  }

 private:
  class Counted : public File {
   public:
    Counted(std::unique_ptr<File> f, std::atomic<uint64_t>* bytes, std::atomic<uint64_t>* locks)
        : f_(std::move(f)), bytes_(bytes), locks_(locks) {
      path_ = f_->path();
    }
    size_t read(uint64_t off, void* buf, size_t n) override {
      const size_t got = f_->read(off, buf, n);
      if (bytes_) *bytes_ += got;
      return got;
    }
    void write(uint64_t off, const void* buf, size_t n) override { f_->write(off, buf, n); }
    uint64_t size() override { return f_->size(); }
    void truncate(uint64_t n) override { f_->truncate(n); }
    void sync() override { f_->sync(); }
    bool tryLock(uint64_t off, uint64_t len, bool ex) override {
      if (locks_) ++*locks_;
      return f_->tryLock(off, len, ex);
    }
    void unlock(uint64_t off, uint64_t len) override {
      if (locks_) ++*locks_;
      f_->unlock(off, len);
    }
    bool lockFree(uint64_t off, uint64_t len, bool ex) override {
      if (locks_) ++*locks_;
      return f_->lockFree(off, len, ex);
    }
    bool lockWait(uint64_t off, uint64_t len, bool ex, std::chrono::milliseconds timeout) override {
      if (locks_) ++*locks_;
      return f_->lockWait(off, len, ex, timeout);
    }
    const volatile uint8_t* mapHead(size_t len) override { return f_->mapHead(len); }
    bool stamp(FileStamp& out) override { return f_->stamp(out); }

   private:
    std::unique_ptr<File> f_;
    std::atomic<uint64_t>* bytes_;
    std::atomic<uint64_t>* locks_;
  };
};

// Kept tables hold on to their Env: it lives as long as the process.
CountingEnv& Counting() {
  static CountingEnv* e = new CountingEnv;
  return *e;
}

// The real file system, counting the listings of folders.
class ListingEnv : public ForwardingEnv {
 public:
  std::atomic<int> listings{0};
  std::vector<std::string> listDir(const std::string& d) override {
    ++listings;
    return base_.listDir(d);
  }
};

ListingEnv& Listing() {
  static ListingEnv* e = new ListingEnv;
  return *e;
}

// The real file system, counting what an open asks of it beyond reading the table: folder
// listings, names resolved and lock files opened.
class ProbingEnv : public ForwardingEnv {
 public:
  std::atomic<int> listings{0}, resolves{0}, lockOpens{0};
  std::vector<std::string> listDir(const std::string& d) override {
    ++listings;
    return base_.listDir(d);
  }
  std::string resolve(const std::string& p) override {
    ++resolves;
    return base_.resolve(p);
  }
  std::unique_ptr<File> open(const std::string& p, bool create, bool readOnly) override {
    if (p.size() > 8 && p.substr(p.size() - 8) == ".vozlock") ++lockOpens;
    return base_.open(p, create, readOnly);
  }
  int total() const { return listings + resolves + lockOpens; }
};

ProbingEnv& Probing() {
  static ProbingEnv* e = new ProbingEnv;
  return *e;
}

TableDef Items(int blockSize = 2048) {
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Grupo", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 56}};
  d.keyFields = 1;
  d.blockSize = blockSize;  // 30 records a block
  return d;
}

void Put(Table& t, int cod, const std::string& nome) {
  Record r = t.newRecord();
  r.setInt(0, cod);
  r.setInt(1, cod % 7);
  r.setString(2, nome);
  t.insert(r);
}

// Runs body in a child process; true when it ran through.
bool InAnotherProcess(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void AddIndexOn(Table& t, int field) {
  IndexDef d;
  d.fields = {field};
  t.addIndex(d);
}

void Remove(Table& t, int cod) {
  Record k = t.newRecord();
  k.setInt(0, cod);
  Record r;
  ASSERT_GE(t.seekRecord(0, k, 1, SeekMode::Exact, &r), 0) << cod;
  t.remove(r);
}

// Every row in key order as "cod=nome", and the table found sound.
std::map<int, std::string> Rows(Table& t) {
  std::map<int, std::string> out;
  std::vector<Record> rows;
  t.readRows(0, 0, t.recordCount(), rows);
  for (auto& r : rows) out[int(r.getInt(0))] = r.getString(2);
  return out;
}

void ExpectSound(Table& t, const std::map<int, std::string>& want, const std::string& when) {
  EXPECT_EQ(Rows(t), want) << when;
  for (const auto& p : t.verify()) ADD_FAILURE() << when << ": " << p.text << " (" << p.file << ")";
}

std::vector<uint8_t> Bytes(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The table's files (not its lock file) copied into `copy`.
void CopyTableFiles(const std::string& dir, const std::string& copy) {
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() != ".vozlock") fs::copy_file(e.path(), copy / e.path().filename());
}

// The copied files put back as a tool would: as new files, or written over in place.
void PutBack(const std::string& copy, const std::string& dir, bool asNewFiles) {
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(copy)) {
    const std::string to = dir + "/" + e.path().filename().string();
    if (asNewFiles) {
      fs::copy_file(e.path(), to + ".novo");
      fs::rename(to + ".novo", to);
    } else {
      Write(to, Bytes(e.path().string()));
    }
  }
}

}  // namespace

// Between the close and the new open: nothing, or a change the new open must see.
TEST_F(TableTest, AReopenedTableTakesOverWhatItLoadedOnlyWhileNobodyChangedIt) {
  CountingEnv& env = Counting();
  struct Case {
    const char* what;
    int takenOver;  // -1: either (a file's times may not move within a clock tick)
  };
  const Case cases[] = {
      {"nothing", 1},
      {"another table object inserted", 0},
      {"another process inserted", 0},
      {"a tool outside the engine changed a name in place", -1},
      {"the lock file was made anew", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("ITENS" + std::to_string(n++) + ".DB");
    Table::Create(p, Items(), &env);
    std::map<int, std::string> want;
    {
      auto t = Table::Open(p, OpenMode::Shared, &env);
      for (int i = 0; i < 3000; ++i) Put(*t, i * 2, "n" + std::to_string(i));
      Put(*t, 1, "um");
      want = Rows(*t);
    }
    const std::string c2(c.what);
    if (c2 == "another table object inserted") {
      auto other = Table::Open(p, OpenMode::Shared);  // the default file system: no state kept for env
      Put(*other, 3, "tres");
      want[3] = "tres";
    } else if (c2 == "another process inserted") {
      ASSERT_TRUE(InAnotherProcess([&] { Put(*Table::Open(p, OpenMode::Shared), 5, "cinco"); }));
      want[5] = "cinco";
    } else if (c2 == "a tool outside the engine changed a name in place") {
      std::vector<uint8_t> db = Bytes(p);
      const std::string old = std::string("n1000") + '\0';
      auto at = std::search(db.begin(), db.end(), old.begin(), old.end());
      ASSERT_NE(at, db.end());
      *at = 'N';
      Write(p, db);
      want[2000] = "N1000";
    } else if (c2 == "the lock file was made anew") {
      std::filesystem::remove(TableLockFile::PathFor(p));
    }
    const uint64_t before = env.indexBytes;
    auto t = Table::Open(p, OpenMode::Shared, &env);
    EXPECT_EQ(Rows(*t), want);
    if (c.takenOver >= 0) {
      EXPECT_EQ(env.indexBytes == before, c.takenOver == 1) << "bytes read from the index: " << env.indexBytes - before;
    }
    // The indexes written from what was taken over are the table's.
    Put(*t, 7, "sete");
    Put(*t, 100001, "fim");
    Remove(*t, 10);
    want[7] = "sete";
    want[100001] = "fim";
    want.erase(10);
    ExpectSound(*t, want, "after the writes");
    t.reset();
    auto fresh = Table::Open(p);
    ExpectSound(*fresh, want, "opened afresh");
  }
}

// A table's folder listed at an open is listed again only when its entries changed: a secondary
// index another process adds, or a tool outside the engine removes, between two opens is the
// table's at the next one, and its writes keep every index the table has sound.
TEST_F(TableTest, AnOpenFindsTheIndexesOfTheFolderAsItIsNow) {
  ListingEnv& env = Listing();
  struct Case {
    const char* what;
    bool listedAgain;
    size_t indexes;  // orders at the open after the change
  };
  const Case cases[] = {
      {"nothing", false, 2},
      {"another process added an index", true, 3},
      {"a tool outside the engine removed an index's files", true, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = path("pasta" + std::to_string(n++));
    std::filesystem::create_directory(dir);
    const std::string p = dir + "/ITENS.DB";
    Table::Create(p, Items());
    AddIndexOn(*Table::Open(p, OpenMode::Exclusive), 1);
    std::map<int, std::string> want;
    {
      auto t = Table::Open(p, OpenMode::Shared, &env);
      for (int i = 0; i < 100; ++i) Put(*t, i * 2, "n" + std::to_string(i));
      want = Rows(*t);
    }
    // The folder's last change is past any tick of its clock: its listing may be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Table::Open(p, OpenMode::Shared, &env).reset();
    const std::string what(c.what);
    if (what == "another process added an index") {
      ASSERT_TRUE(InAnotherProcess([&] { AddIndexOn(*Table::Open(p, OpenMode::Exclusive), 2); }));
    } else if (what == "a tool outside the engine removed an index's files") {
      for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".X02" || ext == ".Y02") std::filesystem::remove(e.path());
      }
    }
    const int before = env.listings;
    auto t = Table::Open(p, OpenMode::Shared, &env);
    EXPECT_EQ(env.listings != before, c.listedAgain);
    EXPECT_EQ(t->indexes().size(), c.indexes);
    Put(*t, 7, "sete");
    Remove(*t, 10);
    want[7] = "sete";
    want.erase(10);
    ExpectSound(*t, want, "after the writes");
    t.reset();
    auto fresh = Table::Open(p);
    EXPECT_EQ(fresh->indexes().size(), c.indexes);
    ExpectSound(*fresh, want, "opened afresh");
  }
}

// The program asks for "vendas.db" where the folder holds "VENDAS.DB": opened again, the table is
// found among the folder's kept names and keeps its lock file object, written through the engine
// or not (a table no writer of the engine ever changed has no change sequence, and nothing it
// loaded is kept).
TEST_F(TableTest, AReopenFindsTheStoredNameAndTheLockFileWithoutAskingTheFolderAgain) {
  ProbingEnv& env = Probing();
  const std::string cases[] = {"written through the engine", "copied in by a tool, never written"};
  int n = 0;
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const std::string feita = path("feita" + std::to_string(n)), dir = path("pasta" + std::to_string(n++));
    std::filesystem::create_directory(feita);
    std::filesystem::create_directory(dir);
    Table::Create(feita + "/VENDAS.DB", Items());
    {
      auto t = Table::Open(feita + "/VENDAS.DB", OpenMode::Exclusive);
      AddIndexOn(*t, 1);
      for (int i = 0; i < 50; ++i) Put(*t, i, "n" + std::to_string(i));
    }
    if (c == "written through the engine")
      std::filesystem::rename(feita, dir);
    else
      CopyTableFiles(feita, dir);
    // Its lock file made by a first open, the folder's last change is past any tick of its clock:
    // the listing of the next open may be kept.
    Table::Open(dir + "/vendas.db", OpenMode::Shared, &env).reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::map<int, std::string> want = Rows(*Table::Open(dir + "/vendas.db", OpenMode::Shared, &env));
    ASSERT_EQ(want.size(), 50u);
    const int before = env.total();
    auto t = Table::Open(dir + "/vendas.db", OpenMode::Shared, &env);
    EXPECT_EQ(env.total(), before) << env.listings << " listings, " << env.resolves << " names resolved, "
                                   << env.lockOpens << " lock files opened in all";
    EXPECT_EQ(BaseName(t->path()), "VENDAS.DB");
    Put(*t, 100, "cem");
    std::map<int, std::string> now = want;
    now[100] = "cem";
    ExpectSound(*t, now, "after a write");
  }
}

// The table's files put back from a copy, as new files or written over in place, while this
// process keeps its lock file object and the files its last write opened: the next write goes to
// the files at their paths.
TEST_F(TableTest, AWriteAfterTheFilesArePutBackGoesToTheFilesPutBack) {
  namespace fs = std::filesystem;
  const std::string cases[] = {"as new files", "written over in place"};
  int n = 0;
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const std::string dir = path("volta" + std::to_string(n++)), copy = dir + "/copia";
    fs::create_directories(copy);
    const std::string p = dir + "/ITENS.DB";
    Table::Create(p, Items());
    AddIndexOn(*Table::Open(p, OpenMode::Exclusive), 1);
    std::map<int, std::string> want;
    {
      auto t = Table::Open(p);
      for (int i = 0; i < 50; ++i) Put(*t, i, "n" + std::to_string(i));
      want = Rows(*t);
    }
    CopyTableFiles(dir, copy);
    Put(*Table::Open(p), 100, "lost with the copy");
    PutBack(copy, dir, c == "as new files");
    {
      auto t = Table::Open(p);
      EXPECT_EQ(Rows(*t), want);
      Put(*t, 200, "after");
      want[200] = "after";
    }
    EXPECT_TRUE(InAnotherProcess([&] {
      auto t = Table::Open(p);
      if (Rows(*t) != want || !t->verify().empty()) throw std::runtime_error("not as written");
    }));
  }
}

// Files put back by a tool outside the engine while the table is open here, read only: what the
// close keeps is not taken over by the next open, which finds the files put back.
TEST_F(TableTest, FilesPutBackWhileTheTableIsOpenAreTheTableAtTheNextOpen) {
  namespace fs = std::filesystem;
  const std::string cases[] = {"as new files", "written over in place"};
  int n = 0;
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const std::string dir = path("aberta" + std::to_string(n++)), copy = dir + "/copia";
    fs::create_directories(copy);
    const std::string p = dir + "/ITENS.DB";
    Table::Create(p, Items());
    std::map<int, std::string> want;
    {
      auto t = Table::Open(p);
      for (int i = 0; i < 50; ++i) Put(*t, i * 2, "n" + std::to_string(i));
      want = Rows(*t);
    }
    CopyTableFiles(dir, copy);
    {
      auto t = Table::Open(p);
      for (int i = 0; i < 600; ++i) Put(*t, 1001 + i * 2, "lost with the copy");
    }
    {
      auto t = Table::Open(p);  // takes over what the last close kept
      EXPECT_EQ(Rows(*t).size(), want.size() + 600);
      PutBack(copy, dir, c == "as new files");
    }
    auto t = Table::Open(p);
    ExpectSound(*t, want, "opened after the files were put back");
  }
}

// Inserts at the end and between keys, deletes that empty and merge blocks, key changes of a
// block's first row, past the size where the index grows a block: after each the .PX and the
// secondary index are what a rebuild would write.
TEST_F(TableTest, IndexesFollowEveryChangeOfTheChain) {
  const std::string p = path("CHAIN.DB");
  Table::Create(p, Items());
  auto t = Table::Open(p, OpenMode::Exclusive);
  IndexDef g;
  g.fields = {1};
  t->addIndex(g);
  std::map<int, std::string> want;
  std::mt19937 rnd(7);
  auto put = [&](int cod) {
    if (want.count(cod)) return;
    Put(*t, cod, "n" + std::to_string(cod));
    want[cod] = "n" + std::to_string(cod);
  };
  for (int i = 0; i < 2000; ++i) put(i * 10);
  ExpectSound(*t, want, "appended");
  for (int i = 0; i < 1500; ++i) put(int(rnd() % 20000) * 10 + 5 + int(rnd() % 4));
  ExpectSound(*t, want, "inserted between keys");
  std::vector<int> keys;
  for (auto& [k, v] : want) keys.push_back(k);
  std::shuffle(keys.begin(), keys.end(), rnd);
  for (size_t i = 0; i < keys.size() * 2 / 3; ++i) {
    Remove(*t, keys[i]);
    want.erase(keys[i]);
  }
  ExpectSound(*t, want, "deleted");
  for (int k = 0; k < 3; ++k) {
    // the first row of the table changes its key (it moves)
    const int first = want.begin()->first;
    Record key = t->newRecord();
    key.setInt(0, first);
    Record r;
    ASSERT_GE(t->seekRecord(0, key, 1, SeekMode::Exact, &r), 0);
    Record n2 = r;
    n2.setInt(0, first - 1000);
    t->update(r, n2);
    want.erase(first);
    want[first - 1000] = r.getString(2);
  }
  ExpectSound(*t, want, "first keys changed");
  // Past 204 blocks the index needs a second block on its first level.
  for (int i = 0; i < 6000; ++i) put(300000 + i);
  ExpectSound(*t, want, "grown past one index block");
  for (int i = 0; i < 6000; ++i) {
    Remove(*t, 300000 + i);
    want.erase(300000 + i);
  }
  ExpectSound(*t, want, "shrunk back");
}

// A table just opened serves its first row from what its open read under the read lock (a
// dataset reads it next), while nobody has changed the table since; a row further on is read
// from the file under the lock.
TEST_F(TableTest, TheFirstRowAfterAnOpenIsReadByTheOpen) {
  CountingEnv& env = Counting();
  struct Case {
    const char* what;
    bool kept;            // opened and closed here before (its state taken over)
    bool changedBetween;  // another process puts a new first row after the open
  };
  const Case cases[] = {
      {"opened anew", false, false},
      {"taken over", true, false},
      {"changed by another process after the open", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("PRIMEIRA" + std::to_string(n++) + ".DB");
    Table::Create(p, Items(), &env);
    {
      auto t = Table::Open(p, OpenMode::Shared);  // the default file system: no state kept for env
      for (int i = 0; i < 300; ++i) Put(*t, 10 + i, "n" + std::to_string(i));
    }
    if (c.kept) Table::Open(p, OpenMode::Shared, &env).reset();
    auto t = Table::Open(p, OpenMode::Shared, &env);
    std::string first = "n0";
    if (c.changedBetween) {
      ASSERT_TRUE(InAnotherProcess([&] { Put(*Table::Open(p, OpenMode::Shared), 1, "antes"); }));
      first = "antes";
    }
    const uint64_t bytes = env.tableBytes, locks = env.locks;
    EXPECT_EQ(t->readRow(0, 0).getString(2), first);
    EXPECT_EQ(env.tableBytes == bytes && env.locks == locks, !c.changedBetween);
    const uint64_t bytes2 = env.tableBytes, locks2 = env.locks;
    EXPECT_EQ(t->readRow(0, 299).getString(2), c.changedBetween ? "n298" : "n299");
    EXPECT_GT(env.tableBytes, bytes2);
    EXPECT_GT(env.locks, locks2);
  }
}

// A table's files removed after its close and the table made anew at the same path: the new
// table takes its locks on its own lock file, where another process looks.
TEST_F(TableTest, ATableMadeAnewAfterItsCloseLocksWhereOthersLook) {
  CountingEnv& env = Counting();
  const std::string p = path("NOVA.DB");
  for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    Table::Create(p, Items(), &env);
    {
      auto t = Table::Open(p, OpenMode::Shared, &env);
      for (int i = 0; i < 3000; ++i) Put(*t, i, "velha");
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().stem() == "NOVA") std::filesystem::remove(e.path());
    Table::Create(p, Items(), &env);
    auto t = Table::Open(p, mode, &env);
    Put(*t, 1, "nova");
    EXPECT_EQ(Rows(*t), (std::map<int, std::string>{{1, "nova"}}));
    Record r;
    Record key = t->newRecord();
    key.setInt(0, 1);
    ASSERT_GE(t->seekRecord(0, key, 1, SeekMode::Exact, &r), 0);
    RecordLock held = t->lockRecord(r);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Refused either way: the table is held alone, or its row is locked.
      bool refused = false;
      try {
        auto other = Table::Open(p, OpenMode::Shared);
        other->lockRecord(r);
      } catch (const EParadox&) {
        refused = true;
      }
      ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took what this one holds";
    held.release();
    t.reset();
    Table::Drop(p, &env);
  }
}

// Files of one table written by other tools in other cases: the open finds each of them (blobs,
// the primary and the secondary index) and the writes go to them, no file of another case made.
TEST_F(TableTest, AFamilyInMixedCaseIsFoundAndWrittenWhereItIs) {
  struct Case {
    const char* open;                // the name the table is opened by
    std::vector<const char*> names;  // .DB, .PX, .MB, .X03, .Y03 as they are renamed
  };
  const Case cases[] = {
      {"notas.db", {"NOTAS.DB", "notas.px", "Notas.Mb", "NOTAS.x03", "notas.Y03"}},
      {"NOTAS.DB", {"notas.db", "NOTAS.PX", "notas.mb", "notas.X03", "NOTAS.y03"}},
      {"Notas.Db", {"Notas.db", "Notas.PX", "NOTAS.MB", "Notas.X03", "Notas.Y03"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    const std::string dir = path("caso" + std::to_string(n++));
    std::filesystem::create_directory(dir);
    TableDef def = Items();
    def.fields.push_back({"Obs", FieldType::Memo, 10});
    {
      Table::Create(dir + "/NOTAS.DB", def);
      auto t = Table::Open(dir + "/NOTAS.DB", OpenMode::Exclusive);
      IndexDef byName;
      byName.fields = {2};
      t->addIndex(byName);
      for (int cod = 1; cod <= 40; ++cod) {
        Record r = t->newRecord();
        r.setInt(0, cod);
        r.setString(2, "n" + std::to_string(100 - cod));
        r.setString(3, std::string(size_t(cod) * 9, 'o'));
        t->insert(r);
      }
    }
    const char* made[] = {"NOTAS.DB", "NOTAS.PX", "NOTAS.MB", "NOTAS.X03", "NOTAS.Y03"};
    std::set<std::string> want;
    for (size_t i = 0; i < 5; ++i) {
      std::filesystem::rename(dir + "/" + made[i], dir + "/" + c.names[i]);
      want.insert(c.names[i]);
    }
    want.insert(BaseName(TableLockFile::PathFor(dir + "/NOTAS.DB")));
    auto t = Table::Open(dir + "/" + c.open);
    EXPECT_EQ(t->recordCount(), 40u);
    const int byName = t->findOrder({2});
    ASSERT_GT(byName, 0) << "the secondary index was not found";
    EXPECT_EQ(t->readRow(byName, 0).getInt(0), 40);  // "n60" sorts first
    EXPECT_EQ(t->readRow(0, 6).getString(3), std::string(63, 'o'));
    Record r = t->newRecord();
    r.setInt(0, 41);
    r.setString(2, "a");
    r.setString(3, std::string(500, 'z'));
    t->insert(r);
    t.reset();
    std::set<std::string> now;
    for (const auto& e : std::filesystem::directory_iterator(dir)) now.insert(e.path().filename().string());
    EXPECT_EQ(now, want);
    auto again = Table::Open(dir + "/" + c.names[0]);
    EXPECT_EQ(again->readRow(byName, 0).getString(3), std::string(500, 'z'));
    for (const auto& p : again->verify()) ADD_FAILURE() << p.text << " (" << p.file << ")";
  }
}

// The table's files put back from a copy while this process still holds the lock file object of
// the files they replace (a closed table's kept state does): a checkpoint due for that object
// leaves the log of the files put back as their own recovery needs it. The writer of the files put
// back dies at each of its writes; the table must then read as a copy of it recovered on its own.
TEST_F(TableTest, ACheckpointOfReplacedFilesLeavesTheLogOfTheFilesPutBack) {
  namespace fs = std::filesystem;
  Env& env = *Env::Default();
  const std::string model = path("modelo"), live = path("vivo"), control = path("controle");
  const std::string p = live + "/ITENS.DB";
  fs::create_directory(model);
  Table::Create(model + "/ITENS.DB", Items());
  {
    auto t = Table::Open(model + "/ITENS.DB");
    for (int i = 0; i < 50; ++i) Put(*t, i, "n" + std::to_string(i));
  }
  auto copy = [](const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
  };
  std::shared_ptr<TableLockFile> old;
  kill_sweep::Run({
      .prepare =
          [&] {
            old.reset();
            copy(model, live);
            {
              auto t = Table::Open(p);
              Put(*t, 1001, "antes");
              old = TableLockFile::Open(env, p);
            }
            // Put back: the files the object has open go aside, a copy takes their place.
            copy(live, path("antigo"));
            copy(model, live);
          },
      .op =
          [&] {
            auto t = Table::Open(p);
            Put(*t, 2002, "novo");
          },
      .check =
          [&](long, bool) {
            copy(live, control);
            std::map<int, std::string> want;
            {
              auto c = Table::Open(control + "/ITENS.DB");
              want = Rows(*c);
            }
            journal::CheckpointIfIdle(env, old, TableLockFile::PathFor(p));
            auto t = Table::Open(p);
            ExpectSound(*t, want, "after the checkpoint due for the old files");
          },
      .maxWrites = 200,
  });
}
