// Raw-file fixtures for the storage tests: a "table" is a few files of known bytes, and the
// operations below change them through WriteTx/Transaction the way the table layer would.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/storage/transaction.h"

namespace storage_test {

using paradox::Env;

// Content of each named file in a folder (nullopt: absent).
using Snapshot = std::map<std::string, std::optional<std::string>>;

inline std::optional<std::string> ReadAll(Env& env, const std::string& path) {
  if (!env.exists(path)) return std::nullopt;
  auto f = env.open(path, false, true);
  std::string s(f->size(), '\0');
  s.resize(f->read(0, s.data(), s.size()));
  return s;
}

inline void WriteAll(Env& env, const std::string& path, const std::string& data) {
  auto f = env.open(path, true, false);
  f->truncate(0);
  f->write(0, data.data(), data.size());
  f->sync();
}

inline Snapshot Take(Env& env, const std::vector<std::string>& paths) {
  Snapshot s;
  for (auto& p : paths) s[p] = ReadAll(env, p);
  return s;
}

// Files the engine itself leaves behind after an interrupted write (journals, super-journals).
inline std::vector<std::string> Leftovers(Env& env, const std::string& dir, const std::string& ext) {
  std::vector<std::string> out;
  for (auto& n : env.listDir(dir))
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) out.push_back(n);
  return out;
}

struct Table;
// True when the table's journal is live (a write not finished, or not yet recovered).
inline bool LiveJournal(Env& env, const Table& t);

struct Table {
  std::string dir, db, px, mb;
  Table(const std::string& folder, const std::string& stem)
      : dir(folder),
        db(folder + "/" + stem + ".db"),
        px(folder + "/" + stem + ".px"),
        mb(folder + "/" + stem + ".mb") {}
  std::vector<std::string> files() const { return {db, px, mb}; }
};

inline bool LiveJournal(Env& env, const Table& t) { return paradox::JournalIsLive(env, paradox::JournalPathFor(t.db)); }

// Before: .db three 2 KiB blocks, .px 1 KiB, no .mb.
inline void MakeOld(Env& env, const Table& t) {
  WriteAll(env, t.db, std::string(2048, 'a') + std::string(2048, 'b') + std::string(2048, 'c'));
  WriteAll(env, t.px, std::string(1024, 'p'));
  env.remove(t.mb);
  env.syncDir(t.dir);
}

// One atomic change touching every kind of step: overwrite inside a block, rewrite the same range
// again, grow the file, shrink another and write into the cut part, create a new file.
inline void ChangeTable(paradox::WriteTx& w, const Table& t, char tag) {
  const std::string blockA(700, tag), blockB(2048, static_cast<char>(tag + 1));
  w.preserve(t.db, 0, 2048);
  w.write(t.db, 100, blockA.data(), blockA.size());
  w.write(t.db, 4096, blockB.data(), blockB.size());
  w.write(t.db, 300, blockA.data(), 200);
  w.write(t.db, 6144, blockB.data(), blockB.size());  // grows to 4 blocks
  w.truncate(t.px, 512);
  w.write(t.px, 400, blockA.data(), 300);
  w.createFile(t.mb);
  w.write(t.mb, 0, blockB.data(), 1500);
}

// defer: the writes are held back until commit (WriteTx::deferWrites).
inline void StandaloneWrite(Env& env, const Table& t, char tag, bool defer = false) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
  w.deferWrites(defer);
  ChangeTable(w, t, tag);
  w.commit();
}

inline void TwoTableTransaction(Env& env, const Table& t1, const Table& t2, char tag, bool defer = false) {
  paradox::Transaction tx(env);
  tx.begin();
  auto& w1 = tx.join(paradox::TableLockFile::Open(env, t1.db), t1.db);
  w1.deferWrites(defer);
  ChangeTable(w1, t1, tag);
  w1.commit();  // ends the statement
  auto& w2 = tx.join(paradox::TableLockFile::Open(env, t2.db), t2.db);
  w2.deferWrites(defer);
  ChangeTable(w2, t2, static_cast<char>(tag + 2));
  // A second statement on the first table after the second joined.
  const std::string more(50, 'z');
  tx.join(paradox::TableLockFile::Open(env, t1.db), t1.db).write(t1.px, 0, more.data(), more.size());
  tx.commit();
}

// A small change that stays inside the table's files and grows one (a write the journal logs with
// its after-images): a record into a block, the header, a new block at the end, an index block;
// the second also cuts the index short, the third creates a file (synced in place, on the end of
// the log of the first two).
inline void SmallWrite(Env& env, const Table& t, int k, bool defer = false) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::WriteTx w(env, locks, t.db, paradox::NewLockOwner());
  w.deferWrites(defer);
  const std::string rec(40, static_cast<char>('0' + k)), head(8, static_cast<char>('A' + k));
  w.write(t.db, 2048 + 40 * k, rec.data(), rec.size());
  w.write(t.db, 0, head.data(), head.size());
  w.write(t.db, 6144 + 2048 * k, rec.data(), rec.size());
  w.write(t.px, 100 * k, head.data(), head.size());
  if (k == 2) w.truncate(t.px, 600);
  // The third creates the blob file: a write that is synced in place rather than logged.
  if (k == 3) {
    w.createFile(t.mb);
    w.write(t.mb, 0, rec.data(), rec.size());
  }
  w.commit();
}

// A transaction of small writes over two tables (each ends as a log of its table).
// reuse: a transaction object kept between transactions (and its super-journals with it).
inline void SmallTransaction(Env& env, const Table& t1, const Table& t2, int k, bool defer = false,
                             paradox::Transaction* reuse = nullptr) {
  std::optional<paradox::Transaction> own;
  paradox::Transaction& tx = reuse ? *reuse : own.emplace(env);
  tx.begin();
  const std::string rec(40, static_cast<char>('a' + k)), head(8, static_cast<char>('K' + k));
  for (const Table* t : {&t1, &t2}) {
    auto& w = tx.join(paradox::TableLockFile::Open(env, t->db), t->db);
    w.deferWrites(defer);
    w.write(t->db, 2048 + 40 * k, rec.data(), rec.size());
    w.write(t->db, 0, head.data(), head.size());
    w.write(t->px, 100 * k, head.data(), head.size());
    w.commit();  // ends the statement
  }
  // A second statement on the first table after the second joined.
  tx.join(paradox::TableLockFile::Open(env, t1.db), t1.db).write(t1.db, 6144 + 2048 * k, rec.data(), rec.size());
  tx.commit();
}

// What a station does when it opens a table: rolls a hot journal back.
inline void Recover(Env& env, const Table& t) {
  auto locks = paradox::TableLockFile::Open(env, t.db);
  paradox::ReadGuard g(env, *locks, t.db);
}

}  // namespace storage_test
