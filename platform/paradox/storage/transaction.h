// A transaction over several tables, in one folder or several. Every table joined keeps its write
// lock (and whatever number-allocation lock was taken for it) until commit or rollback; other
// processes do not see its changes before the commit. Its super-journal (superjournal.h) lives in
// the folder of the first table joined and is kept for the next transactions that start there; the
// tables' journals name it and the transaction's number, and writing that number in it is the
// commit point. A table of the shared folder (setSharedFolder) is settled by any station that opens
// it, so a transaction that writes one keeps its super-journal in the shared folder: a station's
// own folders are out of the other stations' reach. (A member of another folder whose journal
// reached its file before a shared table joined keeps the super-journal it names there.)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/storage/superjournal.h"

namespace paradox {

class Transaction {
 public:
  explicit Transaction(Env& env = *Env::Default());
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void begin();
  bool active() const { return active_; }
  // The folder every station reaches (with its subfolders); empty: none known. Set between
  // transactions.
  void setSharedFolder(const std::string& dir);
  // The owner under which the transaction holds its locks.
  LockOwner owner() const { return owner_; }

  // Adds the table (a no-op when already in) and returns the WriteTx its changes go through.
  // Takes the table's write lock, waiting up to LockWait(), then ETableLocked.
  WriteTx& join(std::shared_ptr<TableLockFile> locks, const std::string& tablePath);
  bool contains(const std::string& tablePath) const;
  // Takes the table's number-allocation lock and keeps it until the transaction ends.
  void holdAllocation(std::shared_ptr<TableLockFile> locks);
  // Keeps `held` (a record lock) until the transaction ends. Released before the allocation locks,
  // so that whoever draws the next number can also lock the row that holds it.
  void keepUntilEnd(std::shared_ptr<void> held);

  // Throws EOutcomeUnknown when its commit point could be neither confirmed nor taken back; it
  // has ended then, and the next opener of its tables settles it as the disk says.
  void commit();
  void rollback();

  // "<folder of first table>/voz-<unique>.vozsuper" once the first table joined (the file is made
  // at the first commit there and kept until this object goes), else empty.
  const std::string& superJournalPath() const { return superPath_; }

 private:
  struct Member {
    std::string tablePath;
    std::shared_ptr<TableLockFile> locks;
    std::unique_ptr<WriteTx> tx;
  };
  void releaseAll();
  // After a commit whose outcome is unknown: every lock goes, the files and journals stay as they
  // are for recovery.
  void abandon();
  // Commits through the super-journal's log when every member can (one sync in all, besides the
  // first naming of the log in a table's journal); false when it cannot, having done nothing.
  bool commitThroughLog();
  bool shared(const std::string& dir) const;
  // The super-journal for a transaction going by the table `stored` (w its write): one of ours its
  // log names already, else the one of its folder.
  SuperJournal* superFor(WriteTx& w, const std::string& stored);
  // A table of the shared folder joins a transaction whose super-journal is out of the other
  // stations' reach: the members name its folder's instead, while none has written its journal.
  void moveSuper(WriteTx& w, const std::string& stored);

  Env& env_;
  LockOwner owner_;
  bool active_ = false;
  std::map<std::string, std::unique_ptr<SuperJournal>> supers_;  // by folder
  SuperJournal* super_ = nullptr;                                // the running transaction's
  uint64_t superTx_ = 0;                                         // ... and its number there
  std::string superPath_;
  std::string sharedGiven_, sharedDir_;  // as given, and as stored
  std::vector<Member> members_;
  std::vector<std::shared_ptr<TableLockFile>> allocations_;
  std::vector<std::shared_ptr<void>> kept_;
};

// A write to one table, inside tx when given (and active), else standalone: the form the table
// layer uses for every change.
class TableWrite {
 public:
  TableWrite(Env& env, std::shared_ptr<TableLockFile> locks, const std::string& tablePath, LockOwner owner,
             Transaction* tx = nullptr);
  // Not committed: a standalone write is rolled back; inside a transaction the whole transaction
  // is rolled back, since a statement that failed half-way cannot be undone alone.
  ~TableWrite();
  WriteTx& operator*() { return *w_; }
  WriteTx* operator->() { return w_; }
  void commit();

 private:
  std::unique_ptr<WriteTx> own_;
  WriteTx* w_ = nullptr;
  Transaction* tx_ = nullptr;
  bool done_ = false;
};

}  // namespace paradox
