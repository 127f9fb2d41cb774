// Atomic writes: a rollback journal kept in the table's lock file ("<stem>.vozlock", from byte
// kJournalOffset on), which exists and is durable from the table's first open, so a write creates no
// file and syncs no folder for its journal.
//
// Before a range of a table file changes for the first time, its before-image (and, once per file,
// the file's original size) is appended to the journal; the journal is synced before the table is
// touched. A standalone write then appends a check of its outcome (each changed file's final size
// and a hash of every range it wrote) and, when small and on a local disk, the after-image of every
// range it wrote; it syncs the journal once for all of that and writes the table files.
// - With after-images (a redo group) the write stands once the journal is synced. The table files
//   are not synced: the journal stays as a log that the table's next small writes extend, and a
//   checkpoint (when the log grows long, shortly after the last write, at exit, or before any
//   other kind of write) syncs the files and spends it. A state slot in the lock file says that the
//   files hold every group of the log since this machine started; a log without it (a writer died
//   mid-write, or the machine restarted) is redone by the next writer or reader.
// - Without: the table files are synced and the journal is spent by clearing its mark (no sync: a
//   journal whose check matches the files describes a write that is complete on disk, so recovery
//   keeps it).
// A live journal while nobody holds the table's write lock is hot unless the state slot vouches
// for it: the next opener or reader redoes its redo groups and rolls back a last write that is
// incomplete or does not match its check. A journal written inside a multi-table Transaction names
// the transaction's super-journal and its number there; writing that number in the super-journal
// is the commit point, and recovery of such a journal commits when the super-journal names it (or
// is gone), rolls back otherwise (superjournal.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

class Transaction;

// A range of a table file as a journal record holds it (file index within its write, offset).
struct JournalPage {
  uint32_t index;
  uint64_t off;
  std::string data;
};

struct WriteTxPending {
  uint64_t off;
  std::string data;
};

// The file that holds the journal of the table "<folder>/<stem>.db": its lock file.
std::string JournalPathFor(const std::string& tablePath);
// Where the journal starts inside that file (the lock file's header and sequence come first).
inline constexpr uint64_t kJournalOffset = 4096;
// A journal longer than this is cut off when spent, so a rebuild does not leave the lock file as
// large as the table; shorter ones stay, and the next write overwrites them without growing the file.
inline constexpr uint64_t kKeptJournal = 8 << 20;
// True when the file holds a journal not yet spent (a writer at work, or a dead writer's). With
// superPath, only when that journal belongs to the transaction of that super-journal.
bool JournalIsLive(Env& env, const std::string& journalPath, const std::string& superPath = "");

// A random value no other process draws alike (forked children included).
uint64_t NewSalt();
// The salted 64-bit hash the journal checks its records with.
uint64_t SaltedHash(uint64_t salt, std::string_view bytes);

// One atomic change to the files of one table. Takes the table's write lock (waiting up to
// LockWait()) when constructed and releases it when it ends, unless it belongs to a transaction.
// Paths given to it are the table's files (the .DB, .PX, .Xnn, .Ynn, .MB, .VAL...).
class WriteTx {
 public:
  WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner);
  ~WriteTx();  // rolls back when neither committed nor rolled back
  WriteTx(const WriteTx&) = delete;
  WriteTx& operator=(const WriteTx&) = delete;

  // Journals the before-image of [off, off+len) now. Optional: write() does it itself, but naming
  // every range first lets one journal sync cover them all.
  void preserve(const std::string& path, uint64_t off, uint64_t len);
  void write(const std::string& path, uint64_t off, const void* data, size_t n);
  void truncate(const std::string& path, uint64_t size);
  // Creates an empty file that rollback removes (an existing one is emptied, its content journaled).
  void createFile(const std::string& path);
  // Reads the current (changed) content.
  size_t read(const std::string& path, uint64_t off, void* buf, size_t n);
  uint64_t size(const std::string& path);
  // True when this write changed (or journaled) the file, so read() may differ from the disk.
  bool touches(const std::string& path) { return files_.count(key(path)) != 0; }

  // Standalone: writes the check (and the after-images of a redo group), syncs the journal, writes
  // the table files and, unless the group is a redo group, syncs them (one fdatasync each) and
  // spends the journal; releases the locks.
  // In a transaction this only ends the statement; Transaction::commit commits it.
  void commit();
  // Standalone: puts every file back and releases the locks. In a transaction: rolls the whole
  // transaction back.
  void rollback();
  bool changed() const { return stage_ == Stage::Changed; }
  bool inTransaction() const { return tx_ != nullptr; }
  const std::string& tablePath() const { return tablePath_; }
  const std::string& journalPath() const { return journalPath_; }

  // Held-back writes: from now on write() keeps the data in memory (read() and size() see it) and
  // the table files get it at commit (in a transaction: the transaction's, or earlier when it made
  // a file or holds too much), after one journal sync for all the before-images instead of one per
  // range. Only for callers that read the table during the write through read() or their own
  // images (the table layer's readers go through TableLockFile::heldWrites), never another File.
  void deferWrites(bool on = true) { defer_ = on; }

  // A new statement: its first change advances the change sequence again (so a cursor of this
  // process that read in between notices it).
  void newStatement() { advancePending_ = true; }

 private:
  friend class Transaction;
  WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner, Transaction* tx,
          std::string superRelPath);
  struct TFile {
    std::unique_ptr<File> file;
    uint32_t index = 0;
    bool existed = true;
    uint64_t originalSize = 0;
    uint64_t diskSize = 0;                 // the file's size now: only this write changes it while it holds the lock
    std::map<uint64_t, uint64_t> saved;    // journaled ranges, start -> end
    std::map<uint64_t, uint64_t> written;  // ranges this write changed, start -> end
    bool dirty = false;                    // written, truncated or created: synced at commit
    std::vector<WriteTxPending> pending;   // held-back writes, in order
    // A held-back truncation: the file is cut to cutTo, then gets the held-back writes, then is
    // sized to diskSize (which says the size the write left it at).
    bool cutPending = false;
    uint64_t cutTo = 0;
  };
  void applyPending();
  // After its group is synced, a write whose files could not take it is finished from the log.
  void finishFromLog();
  size_t readFile(TFile& f, uint64_t off, void* buf, size_t n);
  uint64_t sizeOf(TFile& f);
  void appendChecks(bool redo);
  // The check (and the after-images of a redo group) as records made by put, hashed with salt.
  using RecordSink = std::function<void(uint8_t type, uint32_t index, uint64_t value, const void* data, uint32_t n)>;
  void writeChecks(bool redo, uint64_t salt, const RecordSink& put);
  // A transaction member that can commit through its super-journal's log: small changes all held
  // back, nothing of its journal written yet (so no table byte changed either).
  bool loggable();
  // Whether the table's log ends naming the super-journal (superRel: from the journal's folder)
  // from transaction tx or earlier on; nameLog makes it so (one sync of the journal, unless it
  // does already).
  bool pointsTo(const std::string& superRel, uint64_t tx);
  void nameLog(const std::string& superRel, uint64_t tx);
  // A standalone group on the end of a log that names this process's living super-journal log is
  // followed by that naming again (in the same sync), from the first transaction that may still
  // commit through it: the log keeps ending with it, and that transaction need not write it.
  void keepNamingLog();
  // Whether nothing of its journal reached the file yet; renameSuper then makes it name another
  // super-journal (superRel as at the transaction's join).
  bool superUnwritten() const;
  void renameSuper(const std::string& superRel);
  // This member's redo group for the super-journal's log.
  std::string superGroup(uint64_t salt, const std::string& superDir, uint64_t tx);
  std::string superHead(const std::string& superRel) const;
  // True when this write can commit as a redo group of the table's log (one journal sync, the
  // table files synced later by a checkpoint).
  bool redoable();
  // After the group's journal is synced and the files written: the state slot vouches for the
  // log, which a checkpoint syncs and spends later (at once when it has grown long).
  void keepAsLog();
  // Syncs every table file the log names and spends it.
  void syncLogAndSpend();
  void spendJournal();
  void init();
  std::unique_ptr<File> openJournal();
  const std::string& key(const std::string& path);
  TFile& fileFor(const std::string& path);
  void start();
  void journalRange(TFile& f, uint64_t off, uint64_t len);
  void appendRecord(uint8_t type, uint32_t index, uint64_t a, const void* data, uint32_t n);
  void flushJournal();
  void releaseHeldPages();  // the held before-images go into the journal
  void syncTable();
  void removeJournal();
  void rollbackFiles();  // always back, whatever a check says: the caller saw the write fail
  void release();

  Env& env_;
  std::shared_ptr<TableLockFile> locks_;
  std::string tablePath_;
  std::string journalPath_;
  LockOwner owner_;
  Transaction* tx_ = nullptr;
  std::string superRel_;
  std::unique_ptr<File> journal_;
  uint64_t journalEnd_ = 0;
  std::string journalBuf_;  // records not written yet: they end at journalEnd_
  void writeJournalBuffer();
  uint64_t salt_ = 0;
  uint64_t syncedEnd_ = 0;  // the journal is on disk up to here; records past it wait for a sync
  bool journalDirty() const { return journalEnd_ != syncedEnd_; }
  // Where the write stands. Locked: the write lock is held, nothing journaled yet. Journaling:
  // readers of other processes are kept out and the journal is open. Changed: a table file was
  // (or, held back, will be) changed. Ended: committed or rolled back, every lock released.
  // Only enter() moves between them, taking and releasing the locks each one holds.
  enum class Stage { Locked, Journaling, Changed, Ended };
  Stage stage_ = Stage::Locked;
  void enter(Stage next);
  bool ended() const { return stage_ == Stage::Ended; }
  // Whether this write's group starts a journal of its own or goes on the end of the table's log.
  enum class JournalKind { Own, OnLog };
  JournalKind kind_ = JournalKind::Own;
  bool onLog() const { return kind_ == JournalKind::OnLog; }
  bool created_ = false;        // it made a file (which a redo after a restart would not find)
  bool advancePending_ = true;  // the statement's first change advances the change sequence
  uint64_t logStart_ = 0;       // where this write's group starts in the log
  uint64_t journalSize_ = 0;
  bool defer_ = false;
  size_t pendingBytes_ = 0;
  bool holding() const;
  // Ranges whose before-images are not in the journal yet (held-back writes: the files still
  // hold them).
  struct HeldRange {
    uint32_t index;
    uint64_t off;
    uint64_t len;
  };
  std::vector<HeldRange> heldPages_;
  std::map<std::string, TFile> files_;                  // by stored path
  std::map<std::string, std::string> keys_;             // path as given -> stored path
  std::vector<std::pair<std::string, TFile*>> recent_;  // path as given -> its entry of files_
  void forgetFiles();
};

// Puts back the table files a live journal describes and spends it; a journal of a transaction
// its super-journal says committed, or a standalone one whose check matches the files, is committed
// (just spent). forceRollback ignores the check (the writer itself undoing a failed write).
// The caller holds the table's write lock and keeps readers out.
void RecoverJournal(Env& env, const std::string& journalPath, bool forceRollback = false);

// True when the table's journal is live and the files may not hold what it describes (a writer at
// work, a dead writer's, or a log written before this machine restarted).
bool JournalNeedsRecovery(Env& env, TableLockFile& locks);

// Waits for the table's write lock (up to LockWait()) and settles its journal: the table files hold
// every committed write and are synced, and no journal is left. True when there was a journal to
// settle (every file it named is synced then).
bool CheckpointJournal(Env& env, TableLockFile& locks, const std::string& tablePath);

// Settles the table's journal for one that opened the table alone (a removal) or a read that found it
// hot: waits for the write
// lock (up to LockWait(), then ETableLocked) even while this process's background checkpoint holds it
// a moment, where RecoverIfHot would give up and leave a dead writer's journal live. True when there
// was a journal to settle.
bool SettleJournal(Env& env, TableLockFile& locks, const std::string& tablePath);

// What the last recovery of that journal (a lock file's path) had to leave aside because the journal
// was damaged, or "" when nothing; taken once.
std::string TakeRecoveryNote(const std::string& journalPath);

// Settles the table's journal (rolls back or redoes it when it is hot, checkpoints a log) only when
// the write lock is free at once: while anyone holds it, nothing is done and false comes back, so a
// dead writer's journal may stay live. Reads and removals use SettleJournal, which waits. tablePath
// is the table's path as stored (Env::resolve); true when there was something to recover.
bool RecoverIfHot(Env& env, TableLockFile& locks, const std::string& tablePath);

// Held for the length of one read of a table: the shared read lock, taken after any hot journal
// was rolled back (waiting up to LockWait() for whoever holds the write lock, then ETableLocked). changeSequence()
// tells whether another process changed the table since a previous read.
class ReadGuard {
 public:
  ReadGuard(Env& env, TableLockFile& locks, const std::string& tablePath);
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;
  uint64_t changeSequence() const { return sequence_; }

 private:
  TableLockFile& locks_;
  uint64_t sequence_ = 0;
};

}  // namespace paradox
