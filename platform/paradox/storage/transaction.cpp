#include "platform/paradox/storage/transaction.h"

#include "platform/paradox/storage/errors.h"

namespace paradox {

Transaction::Transaction(Env& env) : env_(env), owner_(NewLockOwner()) {}

Transaction::~Transaction() {
  if (!active_) return;
  try {
    rollback();
  } catch (...) {
    // Journals stay hot and the next opener rolls them back.
    if (super_) super_->retire();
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

WriteTx& Transaction::join(std::shared_ptr<TableLockFile> locks, const std::string& tablePath) {
  if (!active_) throw EParadox(ErrorCode::IO, "no active transaction");
  // Callers mostly pass the stored path already: no file-system look-up for a member again.
  for (auto& m : members_)
    if (m.tablePath == tablePath) return *m.tx;
  const std::string stored = locks->storedName(tablePath);
  for (auto& m : members_)
    if (m.tablePath == stored) return *m.tx;
  const std::string journal = JournalPathFor(stored);
  std::unique_ptr<WriteTx> w(new WriteTx(env_, locks, stored, owner_, this, ""));
  if (!super_) {
    // The tables' journals name it from their first record; it is made at the first commit.
    super_ = superFor(*w, stored);
    superTx_ = super_->next();
    superPath_ = super_->path();
  } else if (shared(DirName(stored)) && !shared(DirName(superPath_))) {
    moveSuper(*w, stored);
  }
  w->superRel_ = SuperRefText(RelativePath(DirName(journal), superPath_), superTx_);
  super_->list(journal);
  members_.push_back({stored, std::move(locks), std::move(w)});
  return *members_.back().tx;
}

void Transaction::setSharedFolder(const std::string& dir) {
  if (dir == sharedGiven_) return;
  sharedGiven_ = dir;
  sharedDir_ = dir.empty() ? "" : NormalizePath(env_.resolve(dir));
}

bool Transaction::shared(const std::string& dir) const {
  if (sharedDir_.empty()) return false;
  if (dir.compare(0, sharedDir_.size(), sharedDir_) != 0) return false;
  return dir.size() == sharedDir_.size() || dir[sharedDir_.size()] == '/' || sharedDir_ == "/";
}

SuperJournal* Transaction::superFor(WriteTx& w, const std::string& stored) {
  const std::string dir = DirName(stored);
  // A table of the shared folder never names a super-journal out of the other stations' reach.
  auto usable = [&](const std::unique_ptr<SuperJournal>& s) {
    return s && !s->retired() && s->ownedHere() && s->listHasRoom() && (!shared(dir) || shared(DirName(s->path())));
  };
  // One of ours the table's log names already: the tables a transaction shares with earlier ones
  // then keep naming one log, instead of naming each folder's in turn (a sync each).
  SuperJournal* named = nullptr;
  const std::string journalDir = DirName(JournalPathFor(stored));
  for (auto& [d, s] : supers_)
    if (usable(s) && w.pointsTo(RelativePath(journalDir, s->path()), UINT64_MAX)) named = s.get();
  if (named) return named;
  auto& s = supers_[dir];
  if (!usable(s)) s = std::make_unique<SuperJournal>(env_, dir);
  return s.get();
}

void Transaction::moveSuper(WriteTx& w, const std::string& stored) {
  // A member whose journal reached its file keeps the super-journal it names there.
  for (auto& m : members_)
    if (!m.tx->superUnwritten()) return;
  SuperJournal* to = superFor(w, stored);
  const uint64_t tx = to->next();
  for (auto& m : members_) {
    const std::string journal = JournalPathFor(m.tablePath);
    m.tx->renameSuper(SuperRefText(RelativePath(DirName(journal), to->path()), tx));
    super_->unlist(journal);
    to->list(journal);
  }
  super_ = to;
  superTx_ = tx;
  superPath_ = to->path();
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
  if (commitThroughLog()) return;
  // A member whose changes are small ends its journal with their after-images: once that is
  // synced, its tables need no sync before the commit point (a checkpoint syncs them later).
  // Its writes are still held back: the table files get them past the commit point.
  std::vector<bool> redo(members_.size(), false);
  bool wrote = false;
  try {
    for (size_t i = 0; i < members_.size(); ++i) {
      WriteTx& w = *members_[i].tx;
      if (!w.journal_) continue;
      redo[i] = w.changed() && w.redoable();
      if (!redo[i]) w.applyPending();
      wrote = true;
    }
    if (wrote) {
      // The super-journal exists, listing every member, before any member's check does: a checked
      // group whose super-journal is gone has committed.
      super_->prepare();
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
  // The commit point: past it, every journal of ours commits. A journal left behind here is
  // redone (or spent) by the next writer or reader of its table.
  if (wrote) {
    try {
      super_->commit(superTx_);
    } catch (const EOutcomeUnknown&) {
      abandon();
      throw;
    } catch (...) {
      // The slot may or may not have reached the disk: the file stays as it is for recovery.
      super_->retire();
      rollback();
      throw;
    }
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
      } else if (w.onLog() && w.journal_) {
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

bool Transaction::commitThroughLog() {
  // Every member that wrote must have small changes, all still held back; and the log room.
  bool wrote = false;
  for (auto& m : members_) {
    WriteTx& w = *m.tx;
    if (!w.journal_) continue;
    if (!w.loggable()) return false;
    wrote = true;
  }
  if (!wrote || !super_->logHasRoom()) return false;
  try {
    // The list names every member before any journal names the log.
    super_->prepare();
    const std::string superDir = DirName(superPath_);
    const uint64_t salt = super_->logSalt();
    std::string groups;
    for (auto& m : members_) {
      WriteTx& w = *m.tx;
      if (!w.journal_) continue;
      // Each table's journal names the log, on disk, before the commit: a table whose journal
      // did not would miss its part of a transaction that committed.
      const std::string rel = RelativePath(DirName(w.journalPath()), superPath_);
      w.nameLog(rel, superTx_);
      super_->pointedBy(w.journalPath(), m.locks);
      groups += w.superGroup(salt, superDir, superTx_);
    }
    // The commit point: every group and the commit record, one write and one sync.
    super_->commitLog(groups, superTx_);
  } catch (const EOutcomeUnknown&) {
    abandon();
    throw;
  } catch (...) {
    // The log may hold the transaction or part of it: it takes no more, and each member's journal
    // is settled without it (its table files never got this transaction's writes).
    super_->retire();
    rollback();
    throw;
  }
  if (!super_->logHasRoom()) super_->retire();
  for (auto& m : members_) {
    WriteTx& w = *m.tx;
    if (!w.journal_) continue;
    try {
      try {
        w.applyPending();
      } catch (const EParadox&) {
        w.finishFromLog();  // the log holds every write
        continue;
      }
      w.keepAsLog();
    } catch (const EParadox&) {
    }
  }
  releaseAll();
  return true;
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
  // A group left behind must stay uncommitted: its super-journal is never written again.
  if (first && super_) super_->retire();
  releaseAll();
  if (first) std::rethrow_exception(first);
}

void Transaction::abandon() {
  // A rollback would settle the journals by the commit it could not take back, as it reads now;
  // the next opener of each table settles them by what the disk holds.
  super_->retire();
  releaseAll();
}

void Transaction::releaseAll() {
  for (auto& m : members_) m.tx->release();
  // The record locks kept until the end, a table at a time (their handles then find them gone).
  for (auto& m : members_) m.locks->releaseRecords(owner_);
  kept_.clear();
  for (auto& a : allocations_) a->unlockAllocation(owner_);
  members_.clear();
  allocations_.clear();
  if (super_) super_->ended(superTx_);
  super_ = nullptr;
  superTx_ = 0;
  superPath_.clear();
  active_ = false;
}

// ---- TableWrite ----

TableWrite::TableWrite(Env& env, std::shared_ptr<TableLockFile> locks, const std::string& tablePath, LockOwner owner,
                       Transaction* tx) {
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
