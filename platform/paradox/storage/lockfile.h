// The per-table lock file "<table>.vozlock" beside the table's .DB: byte-range locks that every
// process of this suite (and every cursor of one process) coordinates through, the table's
// 64-bit change sequence, and (from kJournalOffset, journal.h) the table's rollback journal.
// The engine never renames, truncates or deletes it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/paradox/storage/env.h"

namespace paradox {

// Identifies who holds a lock inside this process (a cursor, a table handle, a transaction).
// Two owners conflict exactly as two processes do.
using LockOwner = uint64_t;
LockOwner NewLockOwner();

// How long a writer (and a reader, and a number allocation) waits for the table before giving up
// with ETableLocked.
inline constexpr std::chrono::milliseconds kDefaultLockWait{10000};
std::chrono::milliseconds LockWait();
void SetLockWait(std::chrono::milliseconds wait);  // tests shorten it

// 64-bit hash of a record's key bytes (FNV-1a); the record lock region derives from it.
uint64_t KeyHash(const void* data, size_t n);
// The key of an unkeyed table's record: its record number.
uint64_t RecordNumberKey(uint64_t recordNumber);

// "<folder>/<stem><ext>" for the table "<folder>/<stem>.db" (the engine's own companion files).
std::string TableCompanionPath(const std::string& tablePath, const std::string& ext);

class WriteTx;

class TableLockFile {
 public:
  // The process-wide object for the table whose .DB is tablePath (one per table per process, one
  // shared descriptor). Creates the lock file when missing.
  static std::shared_ptr<TableLockFile> Open(Env& env, const std::string& tablePath);
  // The same for a table path as stored (Env::resolve).
  static std::shared_ptr<TableLockFile> OpenStored(Env& env, const std::string& storedTablePath);

  // The change sequence at which a read of this process last found the journal needing no
  // recovery (0: never). A journal becomes hot only through a writer, which advances the
  // sequence first, so while the sequence stays there a read need not look again.
  std::atomic<uint64_t> journalCleanAt{0};
  // A transaction of this process whose writes stay held back past their statement, until it
  // commits: every reader of the table in this process reads through them meanwhile (readers
  // of other processes wait for the transaction).
  WriteTx* heldWrites = nullptr;
  // "<folder>/<stem>.vozlock" for "<folder>/<stem>.db" (any case of the extension).
  static std::string PathFor(const std::string& tablePath);

  ~TableLockFile();
  TableLockFile(const TableLockFile&) = delete;
  TableLockFile& operator=(const TableLockFile&) = delete;

  Env& env() const { return env_; }
  const std::string& path() const { return path_; }

  // Table open: shared by every opener; exclusive refused while anyone else has the table open
  // (and a shared open refused while someone has it exclusive). Both fail at once with ETableLocked.
  void openShared(LockOwner owner);
  void openExclusive(LockOwner owner);
  void closeOpen(LockOwner owner);

  // Write lock: held while a write (or a whole transaction) is applied. Re-entrant for its owner.
  // Waits up to LockWait() for another holder, then ETableLocked.
  void lockWrite(LockOwner owner);
  bool tryLockWrite(LockOwner owner);
  // The same for this process's background checkpoint, which holds the lock only a moment: one who
  // opened the table alone waits for it, where a writer of this process owns the journal.
  bool tryLockWriteInBackground(LockOwner owner);
  void unlockWrite(LockOwner owner);  // drops one level
  bool holdsWrite(LockOwner owner) const;
  bool writeHeldHere() const;     // by any owner of this process
  bool writerAtWorkHere() const;  // ... other than the background checkpoint

  // Readers hold the read region shared for the length of one read; a writer holds it exclusive
  // from its first change to its commit, so no read is torn and nobody sees uncommitted rows.
  // Inside one process reads are not held back by the process's own writer.
  void lockRead();  // waits up to LockWait(), then ETableLocked
  void unlockRead();
  void lockReadersOut(LockOwner owner);  // waits up to LockWait(), then ETableLocked
  void unlockReadersOut(LockOwner owner);
  // unlockReadersOut then unlockWrite: at once, when both regions go back to the file.
  void unlockReadersOutAndWrite(LockOwner owner);

  // Number allocation ("last number + 1"): held until the allocating transaction ends.
  void lockAllocation(LockOwner owner);  // waits up to LockWait(), then ETableLocked
  void unlockAllocation(LockOwner owner);

  // Record locks, one region per key hash. Fail at once with ERecordLocked when another owner (of
  // this process or another) holds it. Re-entrant for its owner.
  void lockRecord(LockOwner owner, uint64_t keyHash);
  bool tryLockRecord(LockOwner owner, uint64_t keyHash);
  void unlockRecord(LockOwner owner, uint64_t keyHash);
  // Every record lock owner holds goes: with one call to the file when nobody else here holds one.
  void releaseRecords(LockOwner owner);
  // True when someone other than owner holds the record (probes without keeping anything).
  bool recordLockedByOther(LockOwner owner, uint64_t keyHash);

  // Everything owner holds (records, allocation, write, open) is released.
  void releaseAll(LockOwner owner);

  // The table's change sequence: advanced by every journaled write (under the write lock), read by
  // cursors to notice another process's change. While this process holds the write lock nobody else
  // can advance it, so it is read from the file once and then kept until the lock goes.
  // Writers advance it, holding the readers out, before they change any byte of the table's files:
  // a reader that finds it unchanged may serve what it holds in memory without the read lock.
  // Seen in this process, it also counts markChangedHere: its readers may have read through writes
  // now taken back, which the file may not say (a full disk), and must not serve them from memory.
  uint64_t changeSequence();
  uint64_t advanceChangeSequence();
  void markChangedHere() { ++unwritten_; }
  // This process's changes to the table's files (one per advance of the sequence here), and how
  // many of them the files were known to hold synced when last synced whole (a checkpoint, a
  // flush): a flush with nothing made since has nothing to sync.
  uint64_t changesMade() const { return changesMade_.load(); }
  uint64_t changesSynced() const { return changesSynced_.load(); }
  void markSynced(uint64_t made);  // raises changesSynced() to `made`
  // The stored name of one of the table's files (Env::resolve), looked up once while the table is
  // open here and not exclusively: then nobody replaces its files.
  std::string storedName(const std::string& path);
  // A file of the table just found at `storedPath`, as stored: its name needs no look-up. With
  // its stamp: the file openForWrite holds for it is that one when it has the same inode.
  void knowStoredName(const std::string& storedPath, const FileStamp* stamp = nullptr);
  void forgetNames();

  // Reads bytes of the file through the shared descriptor (the journal's mark, kept in this file).
  size_t readBytes(uint64_t off, void* buf, size_t n) { return file_->read(off, buf, n); }
  // The lock file through the shared descriptor, for the journal a write keeps in it; valid while
  // the caller holds this object.
  std::unique_ptr<File> journalFile();
  // One of the table's files (as stored) opened for writing, and its size. The file stays open
  // with this object and is given out again while it is the file at its path (same device and
  // inode), so that a write opens no file the last one opened. Found there once while the table
  // is open here and not exclusively, it is not looked for again until the last close.
  std::unique_ptr<File> openForWrite(const std::string& storedPath, uint64_t& size);

  // Lock regions, beyond any data in the file (the sequence occupies bytes 8..15).
  static constexpr uint64_t kOpenRegion = 1ull << 40;
  static constexpr uint64_t kWriteRegion = kOpenRegion + 1;
  static constexpr uint64_t kReadRegion = kOpenRegion + 2;
  static constexpr uint64_t kAllocRegion = kOpenRegion + 3;
  static constexpr uint64_t kRecordBase = 1ull << 41;
  static constexpr uint64_t kRecordSpan = 1ull << 61;
  static uint64_t RecordRegion(uint64_t keyHash) { return kRecordBase + keyHash % kRecordSpan; }

  TableLockFile(Env& env, std::string path, std::unique_ptr<File> file);  // use Open()

  // True when nobody has the table open through this object and the file at path_ is no longer
  // the one it has open (removed, or made anew).
  bool idleAndReplaced();

 private:
  bool tryLockWriteAs(LockOwner owner, bool background);
  struct Held {
    LockOwner owner = 0;
    int depth = 0;
  };
  void waitExclusive(uint64_t region, Held& held, LockOwner owner, const char* what);
  // Takes region in the file, after the processes that asked for it before (see lockfile.cpp);
  // slot: the queue slot held until the region goes back, 0 for none.
  bool queuedLockWait(uint64_t region, std::chrono::steady_clock::time_point deadline, uint64_t& slot);
  void releaseExclusive(uint64_t region, Held& held, LockOwner owner);
  // Under mu_: gives back `len` bytes from region, the first held exclusive, and its queue slot.
  void giveBackLocked(uint64_t region, uint64_t len);
  void fixFileLock(uint64_t region, bool exclusiveWanted);
  uint64_t readSequence();
  void writeLockTaken();     // under mu_, once the write region is ours in the file
  void writeLockDropping();  // under mu_, before the write region is given back

  Env& env_;
  std::string path_;
  std::unique_ptr<File> file_;
  const volatile uint8_t* headView_ = nullptr;  // the mapped head of the file, when local
  uint64_t headMapped_ = 0;                     // ... and how many bytes of it
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<LockOwner, int> openShared_;
  LockOwner openExclusive_ = 0;
  Held write_;
  LockOwner background_ = 0;  // the background checkpoint's owner, while it holds the write lock
  Held readersOut_;
  Held alloc_;
  uint64_t queueSlot_[2] = {0, 0};  // write, allocation: the queue slot held while the region is ours
  int readers_ = 0;
  std::map<uint64_t, Held> records_;
  std::map<std::string, std::string> names_;  // storedName's answers
  struct WriteFile {
    std::shared_ptr<File> file;
    FileStamp stamp;     // device and inode
    bool found = false;  // found at its path since the table was opened here (see storedName)
  };
  // Under mu_: the files may be replaced from now on (names_ and WriteFile::found go).
  void forgetFilesLocked();
  std::map<std::string, WriteFile> writeFiles_;  // openForWrite's, by stored path
  // The write region is locked in the file (held_.owner is set before the wait for it ends).
  bool writeFileHeld_ = false;
  // The read region is locked shared in the file for this process's readers.
  bool readShared_ = false;
  // The change sequence as of the last read or advance while writeFileHeld_.
  bool seqCached_ = false;
  uint64_t seq_ = 0;
  // The lock file this object has open, as it was when opened (Env::fileStamp; unset without).
  FileStamp stamp_;
  bool stamped_ = false;
  std::atomic<uint64_t> changesMade_{0};
  std::atomic<uint64_t> changesSynced_{0};
  // markChangedHere's count (see changeSequence).
  std::atomic<uint64_t> unwritten_{0};
};

}  // namespace paradox
