/*
 * Read side of Table: read scopes, description of the schema and orders, row and byte batches,
 * index entries, positioning (rowOf, placeOf, seek) and change-sequence queries. Each public read
 * runs its body through Reading, which tries the in-memory blocks first and otherwise takes
 * ReadLock. ReadLock does nothing while a ReadScope is open, because the outermost scope already
 * holds a guard and has refreshed the state. Methods named *Locked expect to run inside such a
 * read. Order-0 batches walk blocks through EachStoredRecord instead of looking up each row.
 */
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

// ---------------------------------------------------------------- read scopes

bool TableImpl::cachedStateCurrent() {
  // Never current for network folders, for an unknown sequence (knownSeq 0), or after a failure or
  // damage. Otherwise it costs one read of the change sequence.
  return localFolder && knownSeq != 0 && !stale && damage.empty() && locks->changeSequence() == knownSeq;
}

// Switches the .DB and every .Xnn block file together, so a body served from memory reads none of
// them from disk.
void TableImpl::setCacheOnly(bool on) {
  db->setCacheOnly(on);
  for (auto& s : secs) s.x->setCacheOnly(on);
}

ReadLock::ReadLock(TableImpl& t) {
  // The state is refreshed against the sequence the new guard saw, so a writer's changes made
  // before the lock are reloaded.
  if (t.scopeDepth > 0) return;  // the scope holds the lock and checked for changes
  g.emplace(*t.env, *t.locks, t.path);
  t.ensureFresh(g->changeSequence());
}

// Only the outermost scope takes the guard; nested scopes just count. If refreshing fails, the
// guard is released and the depth stays unchanged, because a throwing constructor means no
// destructor will run.
Table::ReadScope::ReadScope(Table& t) : t_(*t.impl_) {
  if (t_.scopeDepth == 0) {
    t_.scopeGuard = std::make_unique<ReadGuard>(*t_.env, *t_.locks, t_.path);
    try {
      t_.ensureFresh(t_.scopeGuard->changeSequence());
    } catch (...) {
      t_.scopeGuard.reset();
      throw;
    }
  }
  ++t_.scopeDepth;
}

Table::ReadScope::~ReadScope() {
  if (--t_.scopeDepth == 0) t_.scopeGuard.reset();
}

// ---------------------------------------------------------------- description

const std::string& Table::path() const { return impl_->path; }
std::shared_ptr<const Schema> Table::schema() const { return impl_->schema; }
int Table::fieldCount() const { return int(impl_->schema->fields.size()); }
// at() makes an out-of-range index throw instead of reading past the fields.
const FieldDesc& Table::field(int i) const { return impl_->schema->fields.at(size_t(i)); }
int Table::fieldIndex(std::string_view name) const { return impl_->schema->fieldIndex(name); }
int Table::keyFieldCount() const { return impl_->schema->keyFields; }
bool Table::keyed() const { return impl_->schema->keyFields > 0; }
bool Table::readOnly() const { return !impl_->writable; }
// Returns the first AutoInc field, or -1 when the table has none.
int Table::autoIncField() const {
  for (int i = 0; i < fieldCount(); ++i)
    if (field(i).type == FieldType::AutoInc) return i;
  return -1;
}
Record Table::newRecord() const {
  Record r(impl_->schema);
  r.setBlobSource(impl_->mb);
  return r;
}
std::vector<IndexDef> Table::indexes() const { return impl_->orders; }
int Table::orderCount() const { return int(impl_->orders.size()); }
const IndexDef& Table::order(int n) const { return impl_->orders.at(size_t(n)); }

// An exact field-list match wins first; otherwise the first order whose fields start with the list
// is returned. With orders {1,2} and {1}, a search for {1} returns the {1} order. An empty list
// returns -1.
int Table::findOrder(const std::vector<int>& fields) const {
  const auto& o = impl_->orders;
  for (size_t i = 0; i < o.size(); ++i)
    if (!o[i].fields.empty() && o[i].fields == fields) return int(i);
  for (size_t i = 0; i < o.size(); ++i)
    if (o[i].fields.size() >= fields.size() && !fields.empty() &&
        std::equal(fields.begin(), fields.end(), o[i].fields.begin()))
      return int(i);
  return -1;
}

// Order 0 is skipped, and the name is compared with letter case folded.
int Table::findOrderByName(std::string_view name) const {
  for (size_t i = 1; i < impl_->orders.size(); ++i)
    if (Upper(impl_->orders[i].name) == Upper(std::string(name))) return int(i);
  return -1;
}

const TableHeader& HeaderOf(Table& t) { return t.impl().db->header(); }
const std::string& Table::recoveryNote() const { return impl_->recoveryNote; }
uint32_t Table::autoIncCounter() const { return impl_->db->header().u32(hdr::AutoInc); }

// Changing the header goes through Writing, so it takes the write lock and ends with finishWrite
// like any other change.
void Table::setAutoIncCounter(uint32_t value) {
  TableImpl& t = *impl_;
  Writing(t, [&](TableWrite& w) {
    t.db->header().setU32(hdr::AutoInc, value);
    t.finishWrite(w, false);
  });
}

// ---------------------------------------------------------------- reading

uint32_t Table::recordCount() {
  return Reading(*impl_, [&] { return impl_->db->count(); });
}

Record Table::readRow(int order, uint32_t k) {
  return Reading(*impl_, [&] { return impl_->readRowLocked(order, k); });
}

namespace {

// Records from..end-1 of a block file a block at a time (one look-up of each block, not
// one per record): f(number, stored bytes). f reads no other block.
template <class F>
void EachStoredRecord(BlockFile& db, size_t size, uint32_t from, uint32_t end, F&& f) {
  // k advances by whole runs of one block. It never advances one row at a time.
  for (uint32_t k = from; k < end;) {
    const RecPos pos = db.posOfRow(k);
    // When the rows left go past the current block, up to 16 blocks are fetched in one read.
    if (end - k > db.countAt(pos.chainIdx)) {
      // the next blocks with one read, straight from its buffer
      const size_t got = db.readAhead(pos.chainIdx, 16);
      for (size_t j = 0; j < got && k < end; ++j) {
        // Only the first block read ahead starts at pos.slot; later ones start at slot 0.
        const uint32_t slot = j ? 0 : uint32_t(pos.slot);
        // Example: a block of 20 records, starting slot 5 and 100 rows left gives a run of 15.
        const uint32_t run = std::min(end - k, db.countAt(pos.chainIdx + j) - slot);
        // Records start 6 bytes into each block buffer and are size bytes apart.
        const uint8_t* p = db.aheadBlock(j) + 6 + size_t(slot) * size;
        for (uint32_t i = 0; i < run; ++i) f(k + i, p + size_t(i) * size);
        k += run;
      }
      // When no block could be read ahead, the single-block path below handles the run.
      if (got) continue;
    }
    // The run stops at the end of this block or at end, whichever comes first.
    const uint32_t run = std::min(end - k, db.countAt(pos.chainIdx) - uint32_t(pos.slot));
    db.recordAt(RecPos{pos.chainIdx, pos.slot + int(run) - 1});  // the block still holds the run
    const uint8_t* p = db.recordAt(pos);
    for (uint32_t i = 0; i < run; ++i) f(k + i, p + size_t(i) * size);
    k += run;
  }
}

// Rows from..end-1 of order 0.
template <class F>
void EachStoredRow(TableImpl& t, uint32_t from, uint32_t end, F&& f) {
  EachStoredRecord(*t.db, size_t(t.schema->recordSize), from, end, std::forward<F>(f));
}

// end never wraps past UINT32_MAX and is never below from. With count 50, from 40 and n 20, end is
// 50; with from 60, end is 60 and no rows are read.
uint32_t EndOf(TableImpl& t, uint32_t from, uint32_t n) {
  return std::max(from, std::min<uint32_t>(t.db->count(), from + std::min<uint32_t>(n, UINT32_MAX - from)));
}

}  // namespace

void Table::readRows(int order, uint32_t from, uint32_t n, std::vector<Record>& out) {
  Reading(*impl_, [&] {
    TableImpl& t = *impl_;
    const uint32_t end = EndOf(t, from, n);
    // The records already in `out` are filled again: a scan reading batch after batch
    // allocates nothing per row.
    const size_t count = end - from;
    // out is cut down or grown to exactly count records, reusing those already there.
    if (out.size() > count) out.resize(count);
    out.reserve(count);
    while (out.size() < count) out.emplace_back(t.schema);
    // A record is rebuilt only when it belongs to another schema, and its blob source is set only
    // when it differs, so a reused record costs no allocation.
    auto fresh = [&](Record& r) -> uint8_t* {
      if (!r.hasSchema(t.schema.get())) r = Record(t.schema);
      r.clearPendingBlobs();
      if (!r.hasBlobSource(t.mb.get())) r.setBlobSource(t.mb);  // no count changes row after row
      return r.mutableData().data();
    };
    const size_t size = size_t(t.schema->recordSize);
    try {
      if (order == 0) {
        EachStoredRow(t, from, end, [&](uint32_t k, const uint8_t* bytes) {
          Record& r = out[k - from];
          std::memcpy(fresh(r), bytes, size);
          r.setRecNo(k);
        });
        return;
      }
      for (uint32_t k = from; k < end; ++k) {
        Record& r = out[k - from];
        // copyRowLocked returns the row's number in order 0, which becomes the record number.
        r.setRecNo(t.copyRowLocked(order, k, fresh(r)));
      }
    } catch (const BlockCacheMiss&) {
      throw;  // read again under the lock into the same records
    } catch (...) {
      out.clear();  // no half-read batch
      throw;
    }
  });
}

uint32_t Table::readRowBytes(int order, uint32_t from, uint32_t n, std::vector<uint8_t>& out) {
  // start is taken outside Reading, so a rerun after a miss overwrites the same region instead of
  // appending again.
  const size_t start = out.size(), size = size_t(impl_->schema->recordSize);
  return Reading(*impl_, [&] {
    TableImpl& t = *impl_;
    const uint32_t end = EndOf(t, from, n);
    out.resize(start + size_t(end - from) * size);  // a read served from memory that missed runs again
    uint8_t* at = out.data() + start;
    if (order == 0)
      EachStoredRow(t, from, end,
                    [&](uint32_t k, const uint8_t* bytes) { std::memcpy(at + size_t(k - from) * size, bytes, size); });
    else
      for (uint32_t k = from; k < end; ++k) t.copyRowLocked(order, k, at + size_t(k - from) * size);
    return end - from;
  });
}

void Table::dropReadBlocks() {
  TableImpl& t = *impl_;
  // Dropping blocks under an open scope would pull them from under its reads.
  if (t.scopeDepth > 0) return;  // a read scope's reads stand on them
  if (t.db) t.db->dropCache();
  for (SecondaryIndex& s : t.secs)
    if (s.x) s.x->dropCache();
}

size_t Table::indexEntryBytes(int order) const {
  if (order < 1 || order >= int(impl_->orders.size())) Fail(errc::NotFound, "Índice inexistente");
  // The entry length leaves out the 2-byte hint, so it is the record size less 2.
  return size_t(impl_->secs[size_t(order - 1)].keyLen);
}

uint32_t Table::readIndexEntries(int order, uint32_t from, uint32_t n, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  // Each entry is copied without its trailing hint: keyLen bytes out of each recordSize-byte
  // record.
  return Reading(*impl_, [&] {
    TableImpl& t = *impl_;
    if (order < 1 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
    SecondaryIndex& s = t.secs[size_t(order - 1)];
    const size_t size = size_t(s.keyLen);
    const uint32_t count = s.x->count();
    // The same clamping as EndOf, but against the number of index entries.
    const uint32_t end = std::max(from, std::min<uint32_t>(count, from + std::min<uint32_t>(n, UINT32_MAX - from)));
    out.resize(start + size_t(end - from) * size);  // a read served from memory that missed runs again
    uint8_t* at = out.data() + start;
    EachStoredRecord(*s.x, size_t(s.x->recordSize()), from, end,
                     [&](uint32_t k, const uint8_t* bytes) { std::memcpy(at + size_t(k - from) * size, bytes, size); });
    return end - from;
  });
}

int64_t Table::rowOf(int order, const Record& r) {
  return Reading(*impl_, [&] { return rowOfLocked(order, r); });
}

int64_t Table::rowOfLocked(int order, const Record& r) {
  TableImpl& t = *impl_;
  if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
  // Without a key, the record number names the row, and it counts only while the stored bytes
  // still equal the record's bytes.
  if (!t.schema->keyFields) {
    if (r.recNo() < 0 || uint64_t(r.recNo()) >= t.db->count()) return -1;
    const uint8_t* p = t.db->recordAt(t.db->posOfRow(uint32_t(r.recNo())));
    return std::memcmp(p, r.data().data(), r.data().size()) == 0 ? r.recNo() : -1;
  }
  uint32_t row = t.findPrimaryRow(r.data().data());
  if (row == UINT32_MAX) return -1;
  if (order == 0) return row;
  SecondaryIndex& s = t.secs[size_t(order - 1)];
  // The entry is built from the stored row with hint 0 and searched over keyLen, which includes
  // the primary key. Any result before the end is returned.
  std::string xr = t.secondaryRecord(s, t.db->recordAt(t.db->posOfRow(row)), 0);
  uint32_t xrow = s.x->lowerBound(reinterpret_cast<const uint8_t*>(xr.data()), size_t(s.keyLen));
  return xrow < s.x->count() ? int64_t(xrow) : -1;
}

int64_t Table::placeOf(int order, const Record& r) {
  return Reading(*impl_, [&]() -> int64_t {
    TableImpl& t = *impl_;
    if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
    // Without a key, the place is the record number clamped into 0..count.
    if (!t.schema->keyFields) return std::clamp<int64_t>(r.recNo(), 0, int64_t(t.db->count()));
    if (order == 0) return t.db->lowerBound(r.data().data(), size_t(t.db->keyLen()));
    SecondaryIndex& s = t.secs[size_t(order - 1)];
    std::string xr = t.secondaryRecord(s, r.data().data(), 0);
    return s.x->lowerBound(reinterpret_cast<const uint8_t*>(xr.data()), size_t(s.keyLen));
  });
}

int64_t Table::seek(int order, const Record& key, int nFields, SeekMode mode) {
  return seekRecord(order, key, nFields, mode, nullptr);
}

int64_t Table::seekRecord(int order, const Record& key, int nFields, SeekMode mode, Record* out) {
  return Reading(*impl_, [&] { return seekLocked(order, key, nFields, mode, out); });
}

int64_t Table::seekLocked(int order, const Record& key, int nFields, SeekMode mode, Record* out) {
  TableImpl& t = *impl_;
  if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
  const IndexDef& o = t.orders[size_t(order)];
  if (o.fields.empty()) Fail(errc::Unsupported, "Busca por chave numa tabela sem chave: " + t.path);
  if (nFields < 1 || nFields > int(o.fields.size())) Fail(errc::BadValue, "Número de campos da busca inválido");
  // The search key is the first nFields fields of the order, joined in their stored form.
  std::string prefix;
  for (int i = 0; i < nFields; ++i) {
    int f = o.fields[size_t(i)];
    const FieldDesc& fd = t.schema->fields[size_t(f)];
    const char* p = reinterpret_cast<const char*>(key.fieldData(f));
    size_t n = size_t(fd.storedBytes());
    // In Prefix mode the last Alpha field stops at its first zero byte: "Sm" in a 10-byte field
    // gives 2 bytes, which match "Smith".
    if (mode == SeekMode::Prefix && i == nFields - 1 && fd.type == FieldType::Alpha) {
      size_t used = 0;
      while (used < n && p[used]) ++used;
      n = used;
    }
    prefix.append(p, n);
  }
  BlockFile* bf = order == 0 ? t.db.get() : t.secs[size_t(order - 1)].x.get();
  const uint8_t* kp = reinterpret_cast<const uint8_t*>(prefix.data());
  // After gives the first row past every match; the other modes give the first row not below the
  // key.
  uint32_t row = mode == SeekMode::After ? bf->upperBound(kp, prefix.size()) : bf->lowerBound(kp, prefix.size());
  // Nearest and After may return count, meaning past the end. Other modes return -1 unless the row
  // found starts with the search key.
  if (mode != SeekMode::Nearest && mode != SeekMode::After &&
      (row >= bf->count() || bf->compareKeys(bf->recordAt(bf->posOfRow(row)), kp, prefix.size()) != 0))
    return -1;
  // out is filled only when the row lies inside the table.
  if (out && row < bf->count()) *out = t.readRowLocked(order, row);
  return row;
}

std::string Table::readBlob(const Record& r, int field) { return r.getBytes(field); }

uint64_t Table::changeSequence() { return impl_->locks->changeSequence(); }

// Any change of the sequence counts, including one made by this process's own writes.
bool Table::changedSince(uint64_t seen) { return changeSequence() != seen; }

}  // namespace paradox
