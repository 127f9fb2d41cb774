#include "platform/paradox/transaction.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/paradox/errors.h"

namespace paradox {
namespace {

std::atomic<uint64_t> gSuperCounter{0};

constexpr char kSuperHead[] = "VOZSUPER1\n";
constexpr uint64_t kSuperAlive = 1ull << 40;  // locked by the living transaction
constexpr char kSuperExt[] = ".vozsuper";

std::string UniqueSuperName() {
  const auto t = std::chrono::system_clock::now().time_since_epoch().count();
  return "voz-" + std::to_string(::getpid()) + "-" + std::to_string(t) + "-" + std::to_string(++gSuperCounter) +
         kSuperExt;
}

// A transaction killed after creating its super-journal and before any table journal leaves a
// super-journal nobody will read. One not held by a living transaction that names no existing
// journal goes; the lock is kept while deciding, so a transaction creating it just now sees the
// conflict (or the name gone) and picks another name.
void DropOrphanSupers(Env& env, const std::string& dir, const std::string& ours) {
  const std::string ext = kSuperExt;
  for (auto& name : env.listDir(dir)) {
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
    const std::string path = JoinPath(dir, name);
    if (path == ours) continue;
    try {
      auto f = env.open(path, false, true);
      if (!f->tryLock(kSuperAlive, 1, false)) continue;
      std::string text(f->size(), '\0');
      text.resize(f->read(0, text.data(), text.size()));
      bool referenced = false;
      size_t start = text.rfind(kSuperHead, 0) == 0 ? sizeof kSuperHead - 1 : text.size();
      for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (JournalIsLive(env, NormalizePath(JoinPath(dir, text.substr(start, end - start))), path))
          referenced = true;
      if (!referenced) env.remove(path);
    } catch (const EParadox&) {
      // Best effort: whatever is left stays harmless.
    }
  }
}

}  // namespace

Transaction::Transaction(Env& env) : env_(env), owner_(NewLockOwner()) {}

Transaction::~Transaction() {
  if (!active_) return;
  try {
    rollback();
  } catch (...) {
    // Journals stay hot and the next opener rolls them back.
    releaseAll();
  }
}

void Transaction::begin() {
  if (active_) throw EParadox(ErrorCode::IO, "transaction already active");
  active_ = true;
}

bool Transaction::contains(const std::string& tablePath) const {
  const std::string stored = env_.resolve(tablePath);
  for (auto& m : members_)
    if (m.tablePath == stored) return true;
  return false;
}

void Transaction::addToSuper(const std::string& journalPath) {
  // Written at commit: until a member's journal has its check, recovery undoes it whatever the
  // super-journal says, so the list is needed only from then on.
  superEntries_.push_back(RelativePath(DirName(superPath_), journalPath));
}

// The super-journal, made durable with its list of journals just before they get their checks.
void Transaction::writeSuper() {
  std::unique_ptr<File> f;
  for (int attempt = 0;; ++attempt) {
    f = env_.open(superPath_, true, false);
    // Locked before anything is written, so nobody takes it for an orphan while it lives.
    if (f->tryLock(kSuperAlive, 1, true) && env_.existsExact(superPath_)) break;
    f.reset();
    if (attempt == 3) throw EIOError("cannot create the super-journal " + superPath_);
  }
  std::string text = kSuperHead;
  for (auto& e : superEntries_) text += e + "\n";
  f->truncate(0);
  f->write(0, text.data(), text.size());
  f->sync();
  env_.syncDir(DirName(superPath_));
  superFile_ = std::move(f);
}

WriteTx& Transaction::join(std::shared_ptr<TableLockFile> locks, const std::string& tablePath) {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  // Callers mostly pass the stored path already: no file-system look-up for a member again.
  for (auto& m : members_)
    if (m.tablePath == tablePath) return *m.tx;
  const std::string stored = env_.resolve(tablePath);
  for (auto& m : members_)
    if (m.tablePath == stored) return *m.tx;
  if (superPath_.empty()) {
    // Named now (the tables' journals name it), made at commit.
    superPath_ = JoinPath(DirName(stored), UniqueSuperName());
    DropOrphanSupers(env_, DirName(superPath_), superPath_);
  }
  const std::string journal = JournalPathFor(stored);
  std::unique_ptr<WriteTx> w(new WriteTx(env_, locks, stored, owner_, this,
                                         RelativePath(DirName(journal), superPath_)));
  addToSuper(journal);
  members_.push_back({stored, std::move(locks), std::move(w)});
  return *members_.back().tx;
}

void Transaction::holdAllocation(std::shared_ptr<TableLockFile> locks) {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  locks->lockAllocation(owner_);
  allocations_.push_back(std::move(locks));
}

void Transaction::keepUntilEnd(std::shared_ptr<void> held) {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  kept_.push_back(std::move(held));
}

void Transaction::commit() {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  // A member whose changes are small ends its journal with their after-images: once that is
  // synced, its tables need no sync before the commit point (a checkpoint syncs them later).
  // Its writes are still held back: the table files get them past the commit point.
  std::vector<bool> redo(members_.size(), false);
  bool wrote = false;
  try {
    for (size_t i = 0; i < members_.size(); ++i) {
      WriteTx& w = *members_[i].tx;
      if (!w.journal_) continue;
      redo[i] = w.touched_ && w.redoable();
      if (!redo[i]) w.applyPending();
      wrote = true;
    }
    if (wrote) {
      // The super-journal exists before any member's check does: a checked group whose
      // super-journal is gone has committed.
      writeSuper();
      for (size_t i = 0; i < members_.size(); ++i) {
        WriteTx& w = *members_[i].tx;
        if (!w.journal_) continue;
        // A redo member's files have not changed: no before-image is needed to undo it.
        if (redo[i]) w.heldPages_.clear();
        // Either way the journal says what the member wrote: a group that ends a log is
        // recovered without the earlier groups written over it. One sync of the journal (and
        // of the tables of a member without after-images) before the commit point.
        w.appendChecks(redo[i]);
        w.flushJournal();
        if (!redo[i]) w.syncTable();
      }
    }
  } catch (...) {
    rollback();
    throw;
  }
  // Deleting the super-journal is the commit point: past it, every journal of ours commits.
  if (superFile_) {
    try {
      env_.remove(superPath_);
    } catch (...) {
      rollback();
      throw;
    }
  }
  // Past the commit point nothing undoes the transaction: a journal left behind here is deleted
  // (or redone) by the next writer or reader of its table, since its super-journal is gone.
  try {
    if (superFile_) env_.syncDir(DirName(superPath_));
  } catch (const EParadox&) {
  }
  for (size_t i = 0; i < members_.size(); ++i) {
    WriteTx& w = *members_[i].tx;
    try {
      if (redo[i]) {
        try {
          w.applyPending();
        } catch (const EParadox&) {
          w.finishFromLog();  // the synced group holds every write
          continue;
        }
        w.keepAsLog();
      } else if (w.append_ && w.journal_) {
        // Its earlier groups' files were never synced: the log goes once they are.
        w.journal_.reset();
        w.syncLogAndSpend();
      } else {
        w.removeJournal();
      }
    } catch (const EParadox&) {
    }
  }
  releaseAll();
}

void Transaction::rollback() {
  if (!active_) return;
  std::exception_ptr first;
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    try {
      it->tx->rollbackFiles();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (!first && superFile_) {
    try {
      env_.remove(superPath_);
      env_.syncDir(DirName(superPath_));
    } catch (...) {
      first = std::current_exception();
    }
  }
  releaseAll();
  if (first) std::rethrow_exception(first);
}

void Transaction::releaseAll() {
  for (auto& m : members_) m.tx->release();
  kept_.clear();
  for (auto& a : allocations_) a->unlockAllocation(owner_);
  members_.clear();
  allocations_.clear();
  superFile_.reset();
  superEntries_.clear();
  superPath_.clear();
  active_ = false;
}

// ---- TableWrite ----

TableWrite::TableWrite(Env& env, std::shared_ptr<TableLockFile> locks, const std::string& tablePath,
                       LockOwner owner, Transaction* tx) {
  if (tx && tx->active()) {
    tx_ = tx;
    w_ = &tx->join(std::move(locks), tablePath);
    w_->newStatement();
  } else {
    own_ = std::make_unique<WriteTx>(env, std::move(locks), tablePath, owner);
    w_ = own_.get();
  }
}

TableWrite::~TableWrite() {
  if (done_) return;
  if (tx_) {
    // A statement that failed half-way leaves the transaction unusable: undo all of it.
    try {
      tx_->rollback();
    } catch (...) {
    }
  }
  // own_'s destructor rolls a standalone write back.
}

void TableWrite::commit() {
  w_->commit();  // in a transaction this only ends the statement
  done_ = true;
}

}  // namespace paradox
