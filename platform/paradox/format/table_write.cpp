#include "platform/paradox/format/table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"

namespace paradox {

using namespace table_detail;

namespace {

struct LockHandle {
  std::shared_ptr<TableLockFile> locks;
  LockOwner owner;
  uint64_t key;
  ~LockHandle() {
    try {
      locks->unlockRecord(owner, key);
    } catch (...) {
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- writing

uint32_t Table::insert(Record& r) {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    TableHeader& h = t.db->header();
    int ai = autoIncField();
    if (ai >= 0) {
      uint32_t counter = h.u32(hdr::AutoInc);
      if (r.isNull(ai)) {
        if (counter >= 0x7FFFFFFF) Fail(errc::BadValue, "Auto-incremento esgotado");
        r.setInt(ai, int64_t(counter) + 1);
        h.setU32(hdr::AutoInc, counter + 1);
      } else if (r.getInt(ai) > int64_t(counter)) {
        h.setU32(hdr::AutoInc, uint32_t(r.getInt(ai)));
      }
    }
    // Where the key goes, found once: its search also tells whether the key is taken.
    uint32_t at = UINT32_MAX;
    if (t.schema->keyFields) {
      const size_t kl = size_t(t.db->keyLen());
      at = t.db->lowerBound(r.data().data(), kl);
      if (at < t.db->count() && std::memcmp(t.db->recordAt(t.db->posOfRow(at)), r.data().data(), kl) == 0)
        throw EKeyViolation("Violação de chave em " + t.path);
    }
    t.checkUnique(r.data().data(), nullptr);
    t.storeBlobs(*w, r, nullptr);
    std::vector<BlockFile::Moved> moved;
    t.db->trackMoves(&moved);
    uint32_t row;
    if (t.schema->keyFields)
      row = t.db->insertKeyed(*w, r.data().data(), true, at);
    else
      row = t.db->append(*w, r.data().data());
    t.db->trackMoves(nullptr);
    t.refreshHints(*w, moved);
    uint16_t hint = t.db->blockAt(t.db->posOfRow(row).chainIdx);
    for (auto& s : t.secs) {
      std::string xr = t.secondaryRecord(s, r.data().data(), hint);
      s.x->insertKeyed(*w, reinterpret_cast<const uint8_t*>(xr.data()), false);
    }
    t.finishWrite(w, true);
    r.setRecNo(row);
    return row;
  });
}

static void EraseSecondary(WriteTx& w, SecondaryIndex& s, const std::string& xr) {
  uint32_t xrow = s.x->lowerBound(reinterpret_cast<const uint8_t*>(xr.data()), size_t(s.keyLen));
  if (xrow < s.x->count() && std::memcmp(s.x->recordAt(s.x->posOfRow(xrow)), xr.data(), size_t(s.keyLen)) == 0)
    s.x->erase(w, xrow);
}

static uint32_t LocateForChange(TableImpl& t, const Record& oldRec) {
  uint32_t row;
  if (t.schema->keyFields) {
    row = t.findPrimaryRow(oldRec.data().data());
  } else {
    row = oldRec.recNo() >= 0 && uint64_t(oldRec.recNo()) < t.db->count() ? uint32_t(oldRec.recNo()) : UINT32_MAX;
  }
  if (row == UINT32_MAX ||
      std::memcmp(t.db->recordAt(t.db->posOfRow(row)), oldRec.data().data(), oldRec.data().size()) != 0)
    Fail(errc::RecordChanged, "O registro foi alterado ou excluído por outro usuário");
  return row;
}

void Table::update(const Record& oldRec, Record& newRec) {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    uint32_t row = LocateForChange(t, oldRec);
    const size_t kl = size_t(t.schema->keySize());
    bool keyChanged = t.schema->keyFields && std::memcmp(oldRec.data().data(), newRec.data().data(), kl) != 0;
    if (keyChanged && t.findPrimaryRow(newRec.data().data()) != UINT32_MAX)
      throw EKeyViolation("Violação de chave em " + t.path);
    std::vector<uint8_t> oldBytes = oldRec.data();
    t.checkUnique(newRec.data().data(), oldBytes.data());
    t.storeBlobs(*w, newRec, oldBytes.data());
    int ai = autoIncField();
    if (ai >= 0 && newRec.getInt(ai) > int64_t(t.db->header().u32(hdr::AutoInc)))
      t.db->header().setU32(hdr::AutoInc, uint32_t(newRec.getInt(ai)));
    uint16_t oldHint = t.db->blockAt(t.db->posOfRow(row).chainIdx);
    uint32_t newRow = row;
    std::vector<BlockFile::Moved> moved;
    if (keyChanged) {
      t.db->trackMoves(&moved);
      t.db->erase(*w, row);
      newRow = t.db->insertKeyed(*w, newRec.data().data());
      t.db->trackMoves(nullptr);
    } else {
      t.db->replace(*w, row, newRec.data().data());
    }
    uint16_t newHint = t.db->blockAt(t.db->posOfRow(newRow).chainIdx);
    for (auto& s : t.secs) {
      std::string xo = t.secondaryRecord(s, oldBytes.data(), oldHint);
      std::string xn = t.secondaryRecord(s, newRec.data().data(), newHint);
      if (xo.compare(0, size_t(s.keyLen), xn, 0, size_t(s.keyLen)) == 0) continue;
      EraseSecondary(*w, s, xo);
      s.x->insertKeyed(*w, reinterpret_cast<const uint8_t*>(xn.data()), false);
    }
    // The moved list may name the updated record itself (moved before it was replaced); its entry
    // was just written with its own block, so only the others are looked up.
    std::erase_if(moved, [&](const BlockFile::Moved& m) {
      return std::memcmp(m.record.data(), oldBytes.data(), kl) == 0 ||
             std::memcmp(m.record.data(), newRec.data().data(), kl) == 0;
    });
    t.refreshHints(*w, moved);
    t.finishWrite(w, keyChanged);
    newRec.setRecNo(newRow);
  });
}

void Table::remove(const Record& oldRec) {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    uint32_t row = LocateForChange(t, oldRec);
    std::vector<uint8_t> oldBytes = oldRec.data();
    for (int i = 0; i < fieldCount(); ++i)
      if (field(i).isBlob()) t.mb->release(*w, oldBytes.data() + t.schema->offsets[size_t(i)], field(i));
    for (auto& s : t.secs) {
      std::string xo = t.secondaryRecord(s, oldBytes.data(), 0);
      EraseSecondary(*w, s, xo);
    }
    std::vector<BlockFile::Moved> moved;
    t.db->trackMoves(&moved);
    t.db->erase(*w, row);
    t.db->trackMoves(nullptr);
    t.refreshHints(*w, moved);
    t.finishWrite(w, true);
  });
}

void Table::emptyTable() {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    t.db->eraseAll(*w);
    for (auto& s : t.secs) s.x->eraseAll(*w);
    if (t.env->exists(t.mb->path())) {
      t.mb->forgetSharedBlock();
      MbFile::CreateFile(*w, t.mb->path());
    }
    t.finishWrite(w, true);
  });
}

void Table::flush() {
  // Every write is durable once committed (its journal is synced); this makes the table files
  // themselves hold it, for whoever copies, renames or replaces them next.
  // A journal settled here had its files synced (and every write before it spent its own
  // journal only once its files were synced). Without one, what this process changed since the
  // files were last synced whole is synced now; with nothing changed, nothing is.
  TableImpl& t = *impl_;
  if (CheckpointJournal(*t.env, *t.locks, t.path)) return;
  const uint64_t made = t.locks->changesMade();
  if (made == t.locks->changesSynced()) return;
  for (const std::string& p : {t.path, t.px->path(), t.mb->path()}) {
    if (!t.env->exists(p)) continue;
    auto f = t.env->open(p, false, false);
    f->sync();
  }
  t.locks->markSynced(made);
}

// ---------------------------------------------------------------- locks, transactions

RecordLock Table::lockRecord(const Record& r) {
  TableImpl& t = *impl_;
  // Opened exclusively, the table has no other user, here or elsewhere, to meet the lock.
  if (t.mode == OpenMode::Exclusive) return RecordLock();
  uint64_t key = t.lockKeyOf(r);
  LockOwner owner = t.tx ? t.tx->owner() : t.owner;
  t.locks->lockRecord(owner, key);
  RecordLock l;
  l.impl_ =
      std::shared_ptr<void>(new LockHandle{t.locks, owner, key}, [](void* p) { delete static_cast<LockHandle*>(p); });
  return l;
}

bool Table::isRecordLocked(const Record& r) {
  TableImpl& t = *impl_;
  return t.locks->recordLockedByOther(t.tx ? t.tx->owner() : t.owner, t.lockKeyOf(r));
}

void Table::join(Transaction& tx) {
  impl_->checkWritable();
  // Kept only once joined: a join that failed must not leave a pointer to a transaction that
  // ends without telling this table.
  tx.join(impl_->locks, impl_->path);
  impl_->tx = &tx;
}

void Table::leave() { impl_->tx = nullptr; }

void Table::lockAllocation() {
  TableImpl& t = *impl_;
  if (t.tx && t.tx->active())
    t.tx->holdAllocation(t.locks);
  else
    t.locks->lockAllocation(t.owner);
}

void Table::unlockAllocation() {
  TableImpl& t = *impl_;
  if (!(t.tx && t.tx->active())) t.locks->unlockAllocation(t.owner);
}

}  // namespace paradox
