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
  // Rewritten whole and synced before the table's journal can exist.
  superEntries_.push_back(RelativePath(DirName(superPath_), journalPath));
  // A failed rewrite may leave the entry on disk: harmless, since a journal it names is only
  // taken for this transaction's while its header names this super-journal.
  std::string text = kSuperHead;
  for (auto& e : superEntries_) text += e + "\n";
  superFile_->write(0, text.data(), text.size());
  superFile_->sync();
}

WriteTx& Transaction::join(std::shared_ptr<TableLockFile> locks, const std::string& tablePath) {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  const std::string stored = env_.resolve(tablePath);
  for (auto& m : members_)
    if (m.tablePath == stored) return *m.tx;
  if (superPath_.empty()) {
    std::string path;
    for (int attempt = 0;; ++attempt) {
      path = JoinPath(DirName(stored), UniqueSuperName());
      superFile_ = env_.open(path, true, false);
      // Locked before anything is written, so nobody takes it for an orphan while it lives.
      if (superFile_->tryLock(kSuperAlive, 1, true) && env_.existsExact(path)) break;
      superFile_.reset();
      if (attempt == 3) throw EIOError("cannot create the super-journal in " + DirName(stored));
    }
    try {
      const std::string head = kSuperHead;
      superFile_->write(0, head.data(), head.size());
      superFile_->sync();
      env_.syncDir(DirName(path));
    } catch (...) {
      // No journal names it yet: it goes, and the next join starts again.
      superFile_.reset();
      try {
        env_.remove(path);
      } catch (const EParadox&) {
        // Left as an orphan, which the next transaction in this folder drops.
      }
      throw;
    }
    superPath_ = path;
    DropOrphanSupers(env_, DirName(path), path);
  }
  const std::string journal = JournalPathFor(stored);
  std::unique_ptr<WriteTx> w(new WriteTx(env_, locks, stored, owner_, this,
                                         RelativePath(DirName(journal), superPath_)));
  try {
    addToSuper(journal);
  } catch (...) {
    // The table is not a member: nothing ends its WriteTx but this, and its write lock would
    // outlive the transaction. It wrote nothing yet, so releasing it undoes all it did.
    superEntries_.pop_back();
    w->release();
    throw;
  }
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
  std::vector<bool> redo(members_.size(), false);
  try {
    for (size_t i = 0; i < members_.size(); ++i) {
      WriteTx& w = *members_[i].tx;
      if (!w.journal_) continue;
      w.applyPending();
      redo[i] = w.touched_ && w.redoable();
      // Either way the journal says what the member wrote: a group that ends a log is recovered
      // without the earlier groups written over it.
      w.appendChecks(redo[i]);
      w.flushJournal();
      if (!redo[i]) w.syncTable();
    }
  } catch (...) {
    rollback();
    throw;
  }
  // Deleting the super-journal is the commit point: past it, every journal of ours commits.
  if (!superPath_.empty()) {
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
    if (!superPath_.empty()) env_.syncDir(DirName(superPath_));
    for (size_t i = 0; i < members_.size(); ++i) {
      WriteTx& w = *members_[i].tx;
      if (redo[i]) {
        w.keepAsLog();
      } else if (w.append_ && w.journal_) {
        // Its earlier groups' files were never synced: the log goes once they are.
        w.journal_.reset();
        w.syncLogAndSpend();
      } else {
        w.removeJournal();
      }
    }
  } catch (const EParadox&) {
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
  if (!first && !superPath_.empty()) {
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
