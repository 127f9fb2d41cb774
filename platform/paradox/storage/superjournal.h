// The super-journal of multi-table transactions: "<folder>/voz-<unique>-h<machine>.vozsuper". A Transaction
// keeps one per folder its transactions start in, for as long as it lives, so a commit creates and
// deletes no file and syncs no folder.
//
// Layout: two commit slots of one sector each (at 0 and 512: "VOZSUPR2", transaction number u64,
// checksum u64), written in turn; from 1024 on, "VOZSUPER2\n" and one line per table journal that
// ever named it. A table journal's group names "<super-journal>#<n>"; transaction n committed once a
// valid slot names n or a later number (the numbers only grow, and a transaction that did not commit
// left no group behind, or its super-journal is never written again), or once the file is gone:
// its owner removes it only when all of its transactions are settled. Writing the slot and syncing
// it is the commit point. A file missing because its folder cannot be listed here (another
// station's folder, the shared one with its server down) is not gone: nothing is settled then.
//
// A transaction whose every table's changes are small commits through the log (from 64 KiB on, in
// the journal format): one redo group per table, then a commit record, written and synced at once,
// is the commit point, and each table's own journal only names the log (once, while it stays).
//
// Older super-journals ("VOZSUPER1\n" and the list, named without "#n") lived only while their
// transaction committed: deleting them was the commit point.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

// Byte range locked by the living owner of a super-journal: nobody takes it for an orphan.
inline constexpr uint64_t kSuperAlive = 1ull << 40;
inline constexpr char kSuperExt[] = ".vozsuper";

// What a journal group names: the super-journal's path and its transaction (0: an older journal's).
struct SuperRef {
  std::string path;
  uint64_t tx = 0;
};
// Splits "<path>#<n>" as a group stores it (a path without "#<n>" is an older journal's).
SuperRef ParseSuperRef(const std::string& text);
std::string SuperRefText(const std::string& path, uint64_t tx);

// Throws EIOError naming the folder of a super-journal (or its log) that is missing because that
// folder cannot be listed here: out of reach, the file may still be there, so nothing is decided.
void RequireFolderOf(Env& env, const std::string& path);

// True when the transaction that wrote a group naming ref committed (or its super-journal is gone
// from a folder within reach); throws as RequireFolderOf when its folder is out of reach.
bool SuperCommitted(Env& env, const SuperRef& ref);

// The table journals a super-journal lists (absolute paths).
std::vector<std::string> SuperListedJournals(Env& env, const std::string& superPath);

// Removes the super-journal when no living transaction holds it and no journal it lists still
// belongs to it (nor may: one in a folder out of reach here, or outside its folder when another
// machine made it); returns true when it went.
bool DropSuperIfOrphan(Env& env, const std::string& superPath, bool syncFolder);

// The log of this process's super-journal that a table's journal was last made to name by a
// transaction, while it takes transactions: its path and the first transaction that may still
// commit through it (every earlier one has ended). Empty when there is none.
struct NamedSuperLog {
  std::string superPath;
  uint64_t from = 0;
};
std::optional<NamedSuperLog> SuperLogNamedBy(const std::string& journalPath);

// The owner's side: one per folder of a Transaction.
class SuperJournal {
 public:
  SuperJournal(Env& env, const std::string& dir);
  // Removed unless retired (every transaction through it is settled by then).
  ~SuperJournal();
  SuperJournal(const SuperJournal&) = delete;
  SuperJournal& operator=(const SuperJournal&) = delete;

  const std::string& path() const { return path_; }
  // The number of the transaction that starts now.
  uint64_t next() { return ++last_; }
  // Transaction tx ended (committed, rolled back or failed): the next one comes after it.
  void ended(uint64_t tx);
  // A table journal whose group will name this super-journal.
  void list(const std::string& journalPath);
  // ... or will not after all (its transaction moved to another one): unless listed on disk.
  void unlist(const std::string& journalPath);
  // Before any member's group gets its check: the file exists and lists every journal that names
  // it, on disk.
  void prepare();
  // The commit point of transaction tx: its slot written and synced. When the sync fails the slot
  // is put back (synced); when that fails too, EOutcomeUnknown.
  void commit(uint64_t tx);
  // After a failure that may leave a group of an unsettled transaction behind: the file stays as it
  // is on disk for recovery, and the next transaction starts another one.
  void retire();
  bool retired() const { return retired_; }
  // False in a forked child: the file is its parent's.
  bool ownedHere() const;

  // The log: the salt its records are checked with, whether it has room for a transaction more,
  // and the commit of transaction tx through it (its tables' groups, then the commit record, one
  // write and one sync). After a failure the log takes no more: retire() follows. A failed sync
  // takes the commit record back as commit() takes its slot back.
  uint64_t logSalt();
  bool logHasRoom() const;
  // Whether its list has room for the journals of another transaction's tables.
  bool listHasRoom() const;
  void commitLog(const std::string& groups, uint64_t tx);
  // A table whose journal names the log: its log is checkpointed when this one goes, so that the
  // file can go with it.
  void pointedBy(const std::string& journalPath, std::weak_ptr<TableLockFile> locks);

 private:
  Env& env_;
  std::string path_;
  std::unique_ptr<File> file_;  // open and locked from the first commit on
  uint64_t last_ = 0;
  uint64_t listEnd_ = 0;
  std::set<std::string> listed_;
  std::vector<std::string> unwritten_;
  const int pid_;
  bool made_ = false;  // the file and its folder entry are on disk
  bool retired_ = false;
  uint64_t logSalt_ = 0;
  uint64_t logEnd_ = 0;  // 0 until its header is written
  std::map<std::string, std::weak_ptr<TableLockFile>> pointed_;
  uint64_t from_ = 1;            // the first transaction that may still commit through it
  uint64_t slotTx_[2] = {0, 0};  // what each commit slot names on disk
  // Puts `was` back at `at` after the sync of a commit failed, synced; EOutcomeUnknown when it
  // cannot (the commit may then be on disk).
  void takeBack(uint64_t at, const std::string& was, const EParadox& why);
  friend std::optional<NamedSuperLog> SuperLogNamedBy(const std::string& journalPath);
};

}  // namespace paradox
