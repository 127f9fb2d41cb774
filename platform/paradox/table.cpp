/*
 * Opens, creates, drops and verifies Paradox tables (.DB) along with their primary (.PX), blob
 * (.MB) and secondary (.Xnn/.Ynn, .XGn/.YGn) family files, and reads and writes records through
 * them. TableImpl owns the loaded BlockFile of records, the index objects and the list of orders:
 * order 0 is the primary key and order n is secs[n-1]. Read paths take a ReadGuard, directly or
 * through ReadScope or ReadLock, and call ensureFresh with the lock file's change sequence, which
 * reloads blocks and indexes once another writer has advanced it. Write paths run inside a
 * TableWrite and end in finishWrite, which rewrites headers and rebuilds the PX and Y indexes
 * before committing. Record locks, transactions and allocation locks all go through the shared
 * TableLockFile. Cursor walks one order by row number and finds its record again by key after a
 * change.
 */
#include "platform/paradox/table.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "platform/paradox/errors.h"
#include "platform/paradox/format_errors.h"
#include "platform/paradox/journal.h"
#include "platform/paradox/table_impl.h"
#include "platform/paradox/transaction.h"

namespace paradox {

namespace {

// Drops a trailing ".db" extension, matched in any letter case, keeping the directory part. For
// example, "data/CUST.Db" gives base "CUST.Db" with the dot at 4, so 7-4 = 3 characters are cut,
// giving "data/CUST". Any other extension, or none, returns the path unchanged.
std::string StripDbExt(const std::string& p) {
  std::string base = BaseName(p);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = base.substr(dot);
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".db") return p.substr(0, p.size() - (base.size() - dot));
  }
  return p;
}

// Byte-wise upper case. Every case-blind comparison here goes through it: file stems and
// extensions, field names and index names.
std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Byte 0x55 of a secondary index: 0x01 set in every version 7 index, 0x10 descending (0x11, as
// written by Paradox 7); our own marks, where the public descriptions say nothing: 0x20
// case-insensitive, 0x40 unique.
constexpr uint8_t kIndexV7 = 0x01, kIndexDescending = 0x10, kIndexCaseInsensitive = 0x20, kIndexUnique = 0x40;

// An empty result leaves the index in plain byte order. Otherwise there is one segment per index
// field, sized to its stored bytes, and all segments carry the index's direction. Case folding
// applies only to Alpha fields, so a numeric field in a case-insensitive index still compares as
// bytes.
std::vector<KeySegment> KeyOrderOf(const Schema& schema, const IndexDef& def) {
  if (!def.descending && !def.caseInsensitive) return {};
  std::vector<KeySegment> out;
  for (int f : def.fields) {
    const FieldDesc& fd = schema.fields[size_t(f)];
    out.push_back(KeySegment{fd.storedBytes(), def.descending, def.caseInsensitive && fd.type == FieldType::Alpha});
  }
  return out;
}

// A code page iconv converts to and from (the record layer's conversion).
bool CodePageWritable(uint16_t cp) {
  // Converting a one-letter sample tells whether the record layer can encode this code page at
  // all. Any conversion error counts as not writable, so the table opens read-only or Create
  // refuses it.
  try {
    Utf8ToCodePage(cp, "A");
    return true;
  } catch (const EParadox&) {
    return false;
  }
}

// A new value for the header's update stamp at every write, so a header changed in place never
// reads as before. Drawn from a base taken once per process (NewSalt asks for the process id on
// every call) and a counter; a forked child takes a base of its own.
std::atomic<uint64_t> gStampBase{0};
// Shared by every thread and pre-incremented, so two concurrent calls never feed the same n into
// the mix.
std::atomic<uint64_t> gStampCount{0};

// A base of 0 means "not drawn yet". For this reason NewSalt is retried until it returns nonzero.
uint32_t WriteStamp() {
  // Registered only once per process. The child-side handler clears the base, so a forked child
  // draws a base of its own instead of repeating the parent's stamps.
  static const bool once = [] {
    ::pthread_atfork(nullptr, nullptr, [] { gStampBase = 0; });
    return true;
  }();
  (void)once;
  uint64_t base = gStampBase.load();
  if (base == 0) {
    uint64_t fresh;
    do fresh = NewSalt();
    while (fresh == 0);
    // If threads race here, only the first fresh value is stored; each thread then reloads and
    // uses the same stored base.
    gStampBase.compare_exchange_strong(base, fresh);
    base = gStampBase.load();
  }
  for (;;) {
    // splitmix64 of base + n: distinct inputs give distinct outputs
    uint64_t z = base + 0x9E3779B97F4A7C15ull * ++gStampCount;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // A zero 32-bit result is skipped and the loop goes on with the next counter value, so the
    // stamp is never 0.
    if (uint32_t(z) != 0) return uint32_t(z);
  }
}

// Kept behind RecordLock's type-erased pointer; it releases the record lock when the last holder
// goes away. Errors from unlocking are swallowed because this runs in a destructor.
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

// ---------------------------------------------------------------- RecordLock

RecordLock::RecordLock(RecordLock&&) noexcept = default;
RecordLock& RecordLock::operator=(RecordLock&&) noexcept = default;
RecordLock::~RecordLock() = default;
// Dropping the handle runs LockHandle's destructor, which unlocks the record. A RecordLock from an
// exclusive open holds nothing, so releasing it does nothing.
void RecordLock::release() { impl_.reset(); }

// ---------------------------------------------------------------- TableImpl

TableImpl::~TableImpl() {
  // Table::close clears opened after releasing, so a closed table's locks are not released a
  // second time here.
  if (locks && opened) {
    try {
      locks->releaseAll(owner);
    } catch (...) {
    }
  }
}

// For example, a table at "cust.db" has dbExt ".db", so lower is true and ".PX" becomes "cust.px".
// For "CUST.DB" the extension stays ".PX".
std::string TableImpl::familyPath(const std::string& ext) const {
  // keep the case style of the .DB's extension for new family files
  std::string dbExt = path.substr(base.size());
  bool lower = dbExt.size() > 1 && std::islower(static_cast<unsigned char>(dbExt[1]));
  std::string e = ext;
  if (lower)
    for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return env->resolve(base + e);
}

// Runs under the ReadGuard taken by Table::Open. It reads the header, sets up the table BlockFile
// and the primary, blob and secondary index objects, and then decides whether the table may be
// written.
void TableImpl::openFiles() {
  db = std::make_unique<BlockFile>(*env, path);
  db->setHeldWrites(locks.get());
  {
    TableHeader h = ReadTableHeader(*env, path);
    if (h.fileType != kKeyedDb && h.fileType != kUnkeyedDb)
      throw EInvalidHeader("invalid header: not a table file: " + path);
    // The key length is the sum of the stored widths of the leading keyFields fields, capped at
    // the number of fields present. Unkeyed files get 0, which also means no .PX is attached
    // below.
    int kl = 0;
    for (int i = 0; i < h.keyFields && i < int(h.fields.size()); ++i) kl += h.fields[size_t(i)].storedBytes();
    db->setKeyLen(h.fileType == kKeyedDb ? kl : 0);
  }
  if (db->keyLen()) db->setIndexPath(familyPath(".PX"));
  try {
    db->load();
  } catch (const ECorruptTable& e) {
    // A damaged body still lets the table open with its header only. The message is kept in
    // damage, and ensureFresh throws it on the first read.
    db->loadHeaderOnly();
    damage = e.what();
  }
  const TableHeader& h = db->header();
  std::vector<FieldDesc> fields = h.fields;
  // A header code page of 0 is taken as 1252.
  schema = Schema::Make(fields, h.fileType == kKeyedDb ? h.keyFields : 0, h.codePage ? h.codePage : 1252);
  // Keyed tables with a non-binary sort order are read-only, since the key comparisons used here
  // are byte-based.
  if (!SortOrderIsBinary(h.sortOrder, h.sortOrderName) && schema->keyFields > 0) writable = false;
  // Written in its own code page when we can convert to it (iconv), else read only.
  if (h.codePage && h.codePage != 1252 && !CodePageWritable(h.codePage)) writable = false;
  if (mode == OpenMode::ReadOnly) writable = false;
  // A header that lost its key (key-field count 0, or the unkeyed file type) beside a primary
  // index: written as unkeyed, it would take duplicates and leave its indexes stale.
  keylessWithIndex = schema->keyFields == 0 && env->exists(familyPath(".PX"));
  if (keylessWithIndex) writable = false;
  // Created even when no .PX file exists; for unkeyed tables these objects stay unused except by
  // verify.
  px = std::make_unique<PxIndex>(*env, familyPath(".PX"));
  mb = std::make_shared<MbFile>(*env, familyPath(".MB"));
  mb->setHeldWrites(locks.get());
  loadSecondaries();
  buildOrders();
}

// Only keyed tables get secondaries. Directory entries are sorted so that order numbers come out
// the same on every load. A failed listing leaves the table with no secondaries rather than
// failing.
void TableImpl::loadSecondaries() {
  secs.clear();
  if (!schema->keyFields) return;
  std::string dir = DirName(path), stem = Upper(BaseName(base));
  std::vector<std::string> names;
  try {
    names = env->listDir(dir);
  } catch (const EParadox&) {
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    size_t dot = n.rfind('.');
    if (dot == std::string::npos || Upper(n.substr(0, dot)) != stem) continue;
    std::string ext = Upper(n.substr(dot + 1));
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    // "X" followed by two hex digits is a single-field index; "XG" followed by one hex digit is a
    // composite one. "XG5" is never single, because 'G' is not a hex digit.
    bool single = ext.size() == 3 && ext[0] == 'X' && hex(ext[1]) && hex(ext[2]);
    bool composite = ext.size() == 3 && ext[0] == 'X' && ext[1] == 'G' && hex(ext[2]);
    if (!single && !composite) continue;
    SecondaryIndex s;
    s.x = std::make_unique<BlockFile>(*env, JoinPath(dir, n));
    s.x->setHeldWrites(locks.get());
    TableHeader xh = ReadTableHeader(*env, s.x->path());
    int pk = schema->keyFields;
    // An index record holds the secondary fields, then the primary key fields, then a 2-byte hint.
    // For example, 6 fields with 2 key fields give 6 - 2 - 1 = 3 secondary fields.
    int nsec = int(xh.fields.size()) - pk - 1;
    if (nsec < 1 || nsec > 16) throw ECorruptTable("secondary index of unexpected shape: " + n);
    // The key excludes the trailing 2-byte hint.
    s.keyLen = xh.recordSize - 2;
    s.x->setKeyLen(s.keyLen);
    // The paired .Y file keeps the letter case of the X in the name: "cust.x03" pairs with
    // "cust.y03".
    std::string yname = n.substr(0, dot + 1) + (n[dot + 1] == 'x' ? "y" : "Y") + n.substr(dot + 2);
    s.x->setIndexPath(JoinPath(dir, yname));
    try {
      s.x->load();
    } catch (const ECorruptTable& e) {
      s.x->loadHeaderOnly();
      damage = e.what();
    }
    for (int i = 0; i < nsec; ++i) {
      // Header field numbers are 1-based. A missing or out-of-range number makes the whole index
      // corrupt rather than skipped.
      int fn = int(xh.fieldNumbers.size()) > i ? xh.fieldNumbers[size_t(i)] - 1 : -1;
      if (fn < 0 || fn >= int(schema->fields.size()))
        throw ECorruptTable("secondary index names a missing field: " + n);
      s.def.fields.push_back(fn);
    }
    // Single-field indexes carry no stored name and take their first field's name.
    s.def.name = xh.indexName.empty() ? schema->fields[size_t(s.def.fields[0])].name : xh.indexName;
    const uint8_t flags = xh.u8(hdr::RefIntegrity);
    s.def.descending = (flags & kIndexDescending) != 0;
    s.def.caseInsensitive = (flags & kIndexCaseInsensitive) != 0;
    s.def.unique = (flags & kIndexUnique) != 0;
    s.x->setKeyOrder(KeyOrderOf(*schema, s.def));
    // Keeps only the extension with its dot, for example ".X03".
    s.def.fileName = n.substr(dot);
    s.y = std::make_unique<PxIndex>(*env, JoinPath(dir, yname));
    secs.push_back(std::move(s));
  }
}

// The primary order is always present at position 0. For unkeyed tables it has no fields and an
// empty file name, which findOrder skips and seekLocked refuses. Secondaries follow in secs order.
void TableImpl::buildOrders() {
  orders.clear();
  IndexDef p;
  p.primary = true;
  p.unique = true;
  for (int i = 0; i < schema->keyFields; ++i) p.fields.push_back(i);
  p.fileName = schema->keyFields ? ".PX" : "";
  orders.push_back(p);
  for (auto& s : secs) orders.push_back(s.def);
}

// A full reload after another writer's change. It also clears damage first, so a table repaired
// elsewhere becomes readable again.
void TableImpl::loadAll() {
  damage.clear();
  try {
    db->load();
  } catch (const ECorruptTable& e) {
    db->loadHeaderOnly();
    damage = e.what();
  }
  loadSecondaries();  // indexes may have come or gone with another writer's change
  buildOrders();
  // Drops the cached primary index so it is rebuilt from the reloaded blocks.
  px->forget();
  stale = false;
}

// seq is the lock file's change sequence as seen by the caller's read guard, and 0 means unknown.
// It returns early only when the sequence matches what is held in memory and nothing is stale or
// damaged.
void TableImpl::ensureFresh(uint64_t seq) {
  if (seq != 0 && seq == knownSeq && !stale && damage.empty()) return;
  // A full reload is needed when state is marked stale or damaged, or when a known sequence moved
  // (for example, knownSeq 5 and seq 7). With knownSeq still 0, as right after open, only a
  // cheaper reload happens, and only if the header changed.
  if (stale || !damage.empty() || (seq != 0 && knownSeq != 0)) {
    // Another writer changed the table since we last looked: its header may read the same as
    // ours (an update in place), so the blocks and indexes we hold are no proof of anything.
    loadAll();
  } else {
    try {
      // Any change seen in the header also redoes the secondaries and orders, since index files
      // may have been added or removed.
      if (db->reloadIfChanged()) {
        loadSecondaries();
        buildOrders();
        px->forget();
      }
    } catch (const ECorruptTable&) {
      loadAll();
    }
  }
  // Recorded damage makes every read fail until a reload finds the table whole. knownSeq is left
  // unchanged in that case, so the next call tries again.
  if (!damage.empty()) throw ECorruptTable("A tabela precisa ser reconstruída: " + damage);
  knownSeq = seq;
}

// Copies exactly recordSize bytes, so bytes must point at a complete stored record.
Record TableImpl::makeRecord(const uint8_t* bytes, int64_t recNo) const {
  Record r(schema);
  std::memcpy(r.mutableData().data(), bytes, size_t(schema->recordSize));
  r.setRecNo(recNo);
  r.setBlobSource(mb);
  return r;
}

// Builds an index entry: the secondary fields' stored bytes, then the primary key (the record's
// leading keySize bytes), then the hint. For a 10-byte Alpha field over a 4-byte key, that is 10 +
// 4 + 2 = 16 bytes, of which keyLen covers the first 14.
std::string TableImpl::secondaryRecord(const SecondaryIndex& s, const uint8_t* rec, uint16_t hint) const {
  std::string out;
  for (int f : s.def.fields)
    out.append(reinterpret_cast<const char*>(rec + schema->offsets[size_t(f)]),
               size_t(schema->fields[size_t(f)].storedBytes()));
  out.append(reinterpret_cast<const char*>(rec), size_t(schema->keySize()));
  uint8_t h[2];
  codec::PutShort(h, int16_t(hint));
  out.append(reinterpret_cast<const char*>(h), 2);
  return out;
}

// Checks every unique secondary. Only the secondary fields are compared, using the index's own key
// order, so two records with different primary keys but the same indexed value collide.
void TableImpl::checkUnique(const uint8_t* rec, const uint8_t* oldRec) {
  for (auto& s : secs) {
    if (!s.def.unique) continue;
    // Length of the secondary-field part alone, without the primary key and hint.
    const size_t secLen = size_t(s.keyLen) - size_t(schema->keySize());
    std::string xr = secondaryRecord(s, rec, 0);
    auto key = reinterpret_cast<const uint8_t*>(xr.data());
    // On update, an unchanged indexed value is the record's own entry and is not a violation.
    if (oldRec) {
      std::string xo = secondaryRecord(s, oldRec, 0);
      if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(xo.data()), key, secLen) == 0) continue;
    }
    // lowerBound on the secondary prefix lands on the first entry with that value, if one exists.
    const uint32_t row = s.x->lowerBound(key, secLen);
    if (row < s.x->count() && s.x->compareKeys(s.x->recordAt(s.x->posOfRow(row)), key, secLen) == 0)
      throw EKeyViolation("Valor repetido no índice único " + s.def.name + " de " + path);
  }
}

// Blocks moved by an insert or erase invalidate the hint in those records' secondary entries. This
// rewrites each affected entry with its new block number.
void TableImpl::refreshHints(WriteTx& w, const std::vector<BlockFile::Moved>& moved) {
  for (auto& s : secs) {
    for (auto& m : moved) {
      std::string xr = secondaryRecord(s, reinterpret_cast<const uint8_t*>(m.record.data()), m.block);
      auto key = reinterpret_cast<const uint8_t*>(xr.data());
      // The search uses keyLen, which excludes the hint, so it finds the entry whatever hint it
      // currently holds.
      const uint32_t row = s.x->lowerBound(key, size_t(s.keyLen));
      if (row >= s.x->count()) continue;
      const uint8_t* have = s.x->recordAt(s.x->posOfRow(row));
      // Rewrites only when the key matches and the stored hint differs from the new one.
      if (std::memcmp(have, key, size_t(s.keyLen)) == 0 && std::memcmp(have, key, xr.size()) != 0)
        s.x->replace(w, row, key);
    }
  }
}

// Returns UINT32_MAX when no stored record has rec's key bytes.
uint32_t TableImpl::findPrimaryRow(const uint8_t* rec) {
  size_t kl = size_t(db->keyLen());
  uint32_t row = db->lowerBound(rec, kl);
  if (row < db->count() && std::memcmp(db->recordAt(db->posOfRow(row)), rec, kl) == 0) return row;
  return UINT32_MAX;
}

// k counts rows in the given order. For a secondary order, the k-th index entry's embedded primary
// key leads back to the table row, and that row number is returned.
uint32_t TableImpl::copyRowLocked(int order, uint32_t k, uint8_t* out) {
  if (order < 0 || order >= int(orders.size())) Fail(errc::NotFound, "Índice inexistente");
  if (k >= db->count()) Fail(errc::NotFound, "Registro além do fim da tabela");
  uint32_t row = k;
  if (order != 0) {
    SecondaryIndex& s = secs[size_t(order - 1)];
    if (k >= s.x->count()) throw ECorruptTable("secondary index shorter than the table: " + s.x->path());
    // Copies the entry out of the index's block buffer before the primary look-up reads the
    // table's blocks.
    std::string xr(reinterpret_cast<const char*>(s.x->recordAt(s.x->posOfRow(k))), size_t(s.x->recordSize()));
    size_t secLen = size_t(s.keyLen) - size_t(schema->keySize());
    // The primary key starts right after the secondary fields.
    row = findPrimaryRow(reinterpret_cast<const uint8_t*>(xr.data() + secLen));
    if (row == UINT32_MAX) throw ECorruptTable("secondary index points at a missing record: " + s.x->path());
  }
  std::memcpy(out, db->recordAt(db->posOfRow(row)), size_t(schema->recordSize));
  return row;
}

Record TableImpl::readRowLocked(int order, uint32_t k) {
  Record r(schema);
  r.setRecNo(copyRowLocked(order, k, r.mutableData().data()));
  r.setBlobSource(mb);
  return r;
}

void TableImpl::checkWritable() const {
  if (!writable) Fail(errc::ReadOnlyTable, "Tabela somente para leitura: " + path);
}

// Keyed tables lock by a hash of the key bytes, so the lock follows the record wherever it moves.
// Unkeyed tables lock by record number and need a record that has already been read or placed.
uint64_t TableImpl::lockKeyOf(const Record& r) const {
  if (schema->keyFields) {
    std::string k = r.keyBytes();
    return KeyHash(k.data(), k.size());
  }
  if (r.recNo() < 0) Fail(errc::NotFound, "Registro sem posição");
  return RecordNumberKey(uint64_t(r.recNo()));
}

// Writes each blob value held in the record into the .MB file and stores the resulting field bytes
// in the record. For an update, each replaced blob's old storage is released first.
void TableImpl::storeBlobs(WriteTx& w, Record& r, const uint8_t* oldBytes) {
  for (auto& [i, value] : r.pendingBlobs()) {
    const FieldDesc& f = schema->fields[size_t(i)];
    // oldBytes is null on insert, so nothing is released there.
    if (oldBytes) mb->release(w, oldBytes + schema->offsets[size_t(i)], f);
    mb->store(w, r.mutableFieldData(i), f, value);
  }
  r.clearPendingBlobs();
  mb->closeFile();
}

void TableImpl::finishWrite(TableWrite& w, bool keyChanged) {
  TableHeader& h = db->header();
  // The change count is a single byte, so it wraps from 255 to 0.
  if (keyChanged) h.setU8(hdr::ChangeCount, uint8_t(h.u8(hdr::ChangeCount) + 1));
  // Only headers with the extension area carry the update stamp.
  if (h.hasExtension()) h.setU32(hdr::UpdateTime, WriteStamp());
  db->writeHeader(*w);
  // needsCreate lets a missing .PX or .Y file be created here, as for a newly added index.
  if (schema->keyFields) px->write(*w, *db, schema->keyFields, kPrimaryIndex, px->needsCreate());
  for (auto& s : secs) {
    s.x->writeHeader(*w);
    // Composite (XG) index files take the G variant of the Y index type.
    uint8_t yType = s.x->header().fileType >= kSecondaryNonIncG ? kSecondaryIndexPxG : kSecondaryIndexPx;
    s.y->write(*w, *s.x, int(s.x->header().fields.size()) - 1, yType, s.y->needsCreate());
  }
  // Our change advanced the sequence when it began; what we hold in memory is that state.
  knownSeq = locks->changeSequence();
  w.commit();
}

// ---------------------------------------------------------------- Table: create/open

Table::Table(std::unique_ptr<TableImpl> impl) : impl_(std::move(impl)) {}
Table::~Table() { close(); }

// Safe to call more than once: opened guards against a second release, and the destructor calls it
// too.
void Table::close() {
  if (!impl_ || !impl_->opened) return;
  try {
    impl_->locks->releaseAll(impl_->owner);
  } catch (...) {
  }
  impl_->opened = false;
}

// Adds ".db" only when the path had no .db extension, so "cust" becomes "cust.db" and "CUST.DB"
// stays as given. The result is resolved through the environment.
static std::string DbPath(Env& env, const std::string& path) {
  std::string p = StripDbExt(path);
  std::string given = p.size() == path.size() ? p + ".db" : path;
  return env.resolve(given);
}

bool Table::Exists(const std::string& path, Env* env) {
  Env& e = env ? *env : *Env::Default();
  return e.exists(DbPath(e, path));
}

// All checks run before any file is touched. The .DB file and, for keyed tables, an empty .PX are
// then created inside one TableWrite and committed together.
void Table::Create(const std::string& path, const TableDef& def, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  std::string dbPath = DbPath(env, path);
  if (env.exists(dbPath)) Fail(errc::TableExists, "A tabela já existe: " + dbPath);
  // 1 to 255 fields; key fields from 0 up to the field count, and at most 16.
  if (def.fields.empty() || def.fields.size() > 255) Fail(errc::BadDefinition, "Número de campos inválido");
  if (def.keyFields < 0 || def.keyFields > int(def.fields.size()) || def.keyFields > 16)
    Fail(errc::BadDefinition, "Número de campos da chave inválido");
  if (def.codePage != 1252 && !CodePageWritable(def.codePage))
    Fail(errc::Unsupported, "Página de código não suportada: " + std::to_string(def.codePage));
  std::vector<FieldDesc> fields;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& d = def.fields[i];
    FieldDesc f{d.name, d.type, d.size};
    int fixed = FixedSize(d.type);
    // Fixed-size types ignore the given size. BCD keeps its size as a digit setting, defaulting to
    // 2 when 0.
    if (fixed && d.type != FieldType::BCD) f.size = fixed;
    // A blob field holds the given inline size (10 if 0) plus a 10-byte reference. For example,
    // size 0 stores 20 bytes.
    if (IsBlobType(d.type)) f.size = (d.size ? d.size : 10) + 10;
    if (d.type == FieldType::BCD && d.size == 0) f.size = 2;
    ValidateFieldDesc(f);
    if (int(i) < def.keyFields && IsBlobType(f.type))
      Fail(errc::BadDefinition, "Campo blob não pode fazer parte da chave: " + f.name);
    // Duplicate names are found regardless of letter case.
    for (size_t j = 0; j < i; ++j)
      if (Upper(fields[j].name) == Upper(f.name)) Fail(errc::BadDefinition, "Campo repetido: " + f.name);
    fields.push_back(f);
  }
  auto schema = Schema::Make(fields, def.keyFields);
  if (schema->recordSize > 32750) Fail(errc::BadDefinition, "Registro grande demais");
  int bs = def.blockSize ? def.blockSize : ChooseBlockSize(schema->recordSize);
  // A block must be a multiple of 1024 from 1024 to 32768 and hold at least one record after its
  // 6-byte header. For example, a 2000-byte record fits in 2048 ((2048 - 6) / 2000 = 1) but not in
  // 1024.
  if (bs < 1024 || bs > 32768 || bs % 1024 || (bs - 6) / schema->recordSize < 1)
    Fail(errc::BadDefinition, "Tamanho de bloco inválido");
  uint8_t type = def.keyFields ? kKeyedDb : kUnkeyedDb;
  // Binary order either way: Windows-1252 under its ANSI driver, any other code page under 'ascii'.
  const bool ansi = def.codePage == 1252;
  TableHeader h =
      TableHeader::Build(type, fields, def.keyFields, bs, def.codePage, ansi ? kSortOrderAnsiBinary : kSortOrderAscii,
                         ansi ? kSortOrderAnsiBinaryName : kSortOrderAsciiName, BaseName(dbPath));
  auto locks = TableLockFile::Open(env, dbPath);
  LockOwner owner = NewLockOwner();
  TableWrite w(env, locks, dbPath, owner, nullptr);
  BlockFile::CreateFile(*w, dbPath, h);
  // The primary index gets ".px" when the resolved .DB name ends in lower-case 'b', else ".PX". It
  // starts with root 0 and no levels, meaning no entries.
  if (def.keyFields) {
    BlockFile tmp(env, dbPath);
    // an empty primary index
    std::string pxPath = env.resolve(StripDbExt(dbPath) + (BaseName(dbPath).back() == 'b' ? ".px" : ".PX"));
    TableHeader ph = PxIndex::MakeHeader(kPrimaryIndex, h, def.keyFields);
    ph.setU16(hdr::IndexRoot, 0);
    ph.setU8(hdr::NumIndexLevels, 0);
    (*w).createFile(pxPath);
    (*w).write(pxPath, 0, ph.raw.data(), ph.raw.size());
  }
  w.commit();
}

// Takes the table's open lock (shared or exclusive) before reading any file, then loads everything
// under a read guard.
std::unique_ptr<Table> Table::Open(const std::string& path, OpenMode mode, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  auto impl = std::make_unique<TableImpl>();
  impl->env = &env;
  impl->path = DbPath(env, path);
  impl->base = StripDbExt(impl->path);
  impl->mode = mode;
  // Checked before any lock is taken.
  if (!env.exists(impl->path)) throw ETableNotFound("Tabela não encontrada: " + impl->path);
  impl->owner = NewLockOwner();
  impl->locks = TableLockFile::Open(env, impl->path);
  if (mode == OpenMode::Exclusive)
    impl->locks->openExclusive(impl->owner);
  else
    impl->locks->openShared(impl->owner);
  // Set as soon as the open lock is held, so that if a later step throws, the TableImpl destructor
  // still releases that lock.
  impl->opened = true;
  // Whoever opens a table alone may replace its files: no log of earlier writes may outlive them.
  if (mode == OpenMode::Exclusive) CheckpointJournal(env, *impl->locks, impl->path);
  impl->localFolder = env.localFolder(DirName(impl->path));
  {
    // Held only while the files are loaded. Later reads take their own guard and call ensureFresh.
    ReadGuard g(env, *impl->locks, impl->path);
    impl->openFiles();
  }
  // Takes the note left by recovery on the lock file's path and keeps it for recoveryNote().
  impl->recoveryNote = TakeRecoveryNote(impl->locks->path());
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

// Needs the table open exclusively, so it fails while another user has it open. It removes every
// family file whose stem matches, regardless of case.
void Table::Drop(const std::string& path, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  std::string dbPath = DbPath(env, path);
  auto locks = TableLockFile::Open(env, dbPath);
  LockOwner owner = NewLockOwner();
  locks->openExclusive(owner);
  // A dead writer's journal stays in the lock file, which outlives the table: settle it now, or
  // it would be rolled back into a new table of the same name.
  RecoverIfHot(env, *locks, dbPath);
  std::string dir = DirName(dbPath), stem = Upper(BaseName(StripDbExt(dbPath)));
  for (const auto& n : env.listDir(dir)) {
    size_t dot = n.rfind('.');
    if (dot == std::string::npos || Upper(n.substr(0, dot)) != stem) continue;
    std::string ext = Upper(n.substr(dot + 1));
    // DB, PX, MB and VAL files, and any three-letter extension starting with X or Y (secondary
    // indexes of both kinds).
    if (ext == "DB" || ext == "PX" || ext == "MB" || ext == "VAL" ||
        (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y')))
      env.remove(JoinPath(dir, n));
  }
  // Makes the removals durable before the exclusive lock is released.
  env.syncDir(dir);
  locks->releaseAll(owner);
}

// ---------------------------------------------------------------- read scopes

bool TableImpl::cachedStateCurrent() {
  // True only when state is held in memory for a local folder, the lock file's sequence still
  // equals the one last loaded, and nothing is stale or damaged.
  return localFolder && knownSeq != 0 && !stale && damage.empty() && locks->changeSequence() == knownSeq;
}

void TableImpl::setCacheOnly(bool on) {
  db->setCacheOnly(on);
  for (auto& s : secs) s.x->setCacheOnly(on);
}

ReadLock::ReadLock(TableImpl& t) {
  if (t.scopeDepth > 0) return;  // the scope holds the lock and checked for changes
  g.emplace(*t.env, *t.locks, t.path);
  t.ensureFresh(g->changeSequence());
}

// Only the outermost scope takes the guard and checks freshness. Nested scopes and the ReadLocks
// inside them reuse it, so a Cursor step is one consistent read.
Table::ReadScope::ReadScope(Table& t) : t_(*t.impl_) {
  if (t_.scopeDepth == 0) {
    t_.scopeGuard = std::make_unique<ReadGuard>(*t_.env, *t_.locks, t_.path);
    try {
      t_.ensureFresh(t_.scopeGuard->changeSequence());
    } catch (...) {
      // A failed freshness check drops the guard and leaves the depth unchanged, so the destructor
      // never runs for this scope.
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
const FieldDesc& Table::field(int i) const { return impl_->schema->fields.at(size_t(i)); }
int Table::fieldIndex(std::string_view name) const { return impl_->schema->fieldIndex(name); }
int Table::keyFieldCount() const { return impl_->schema->keyFields; }
bool Table::keyed() const { return impl_->schema->keyFields > 0; }
bool Table::readOnly() const { return !impl_->writable; }
// The first AutoInc field, or -1 when the table has none.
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

// First looks for an order whose fields are exactly the ones asked for. Failing that, it takes the
// first order that starts with them: asking for {2} finds {2, 3} when no {2} order exists. An
// empty list, or a keyless primary, never matches.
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

// Starts at 1, so the primary order is never found by name. Names compare regardless of case.
int Table::findOrderByName(std::string_view name) const {
  for (size_t i = 1; i < impl_->orders.size(); ++i)
    if (Upper(impl_->orders[i].name) == Upper(std::string(name))) return int(i);
  return -1;
}

const TableHeader& Table::header() const { return impl_->db->header(); }
const std::string& Table::recoveryNote() const { return impl_->recoveryNote; }

// Stores the value as given, with no check against the values already in the table.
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

// Rows from..end-1 of order 0 a block at a time (one look-up of each block, not one
// per row): f(row, stored bytes). f reads no other block.
template <class F>
void EachStoredRow(TableImpl& t, uint32_t from, uint32_t end, F&& f) {
  // Each run is handed to f from one block's buffer, where records sit after the 6-byte block
  // header at recordSize strides.
  BlockFile& db = *t.db;
  const size_t size = size_t(t.schema->recordSize);
  for (uint32_t k = from; k < end;) {
    const RecPos pos = db.posOfRow(k);
    // Read-ahead is used only when the rows wanted reach past the current block.
    if (end - k > db.countAt(pos.chainIdx)) {
      // the next blocks with one read, straight from its buffer
      const size_t got = db.readAhead(pos.chainIdx, 16);
      for (size_t j = 0; j < got && k < end; ++j) {
        // Only the first block starts mid-block, at the row's slot; the blocks after it start at
        // slot 0.
        const uint32_t slot = j ? 0 : uint32_t(pos.slot);
        const uint32_t run = std::min(end - k, db.countAt(pos.chainIdx + j) - slot);
        const uint8_t* p = db.aheadBlock(j) + 6 + size_t(slot) * size;
        for (uint32_t i = 0; i < run; ++i) f(k + i, p + size_t(i) * size);
        k += run;
      }
      // When the read-ahead returned nothing, control falls through to the one-block path below
      // for the same row.
      if (got) continue;
    }
    // For example, a row at slot 5 of a 30-record block, with 100 rows still wanted, gives a run
    // of 25.
    const uint32_t run = std::min(end - k, db.countAt(pos.chainIdx) - uint32_t(pos.slot));
    db.recordAt(RecPos{pos.chainIdx, pos.slot + int(run) - 1});  // the block still holds the run
    const uint8_t* p = db.recordAt(pos);
    for (uint32_t i = 0; i < run; ++i) f(k + i, p + size_t(i) * size);
    k += run;
  }
}

// Clamps from + n to the record count without overflowing 32 bits, and never goes below from. For
// example, from = 10 with n = UINT32_MAX gives min(count, UINT32_MAX); a from past the end gives
// from itself, meaning zero rows.
uint32_t EndOf(TableImpl& t, uint32_t from, uint32_t n) {
  return std::max(from, std::min<uint32_t>(t.db->count(), from + std::min<uint32_t>(n, UINT32_MAX - from)));
}

}  // namespace

// out ends up holding exactly end - from records, one per row of the order starting at from. Each
// record's recNo is its row in the table, not its position in the order.
void Table::readRows(int order, uint32_t from, uint32_t n, std::vector<Record>& out) {
  Reading(*impl_, [&] {
    TableImpl& t = *impl_;
    const uint32_t end = EndOf(t, from, n);
    // The records already in `out` are filled again: a scan reading batch after batch
    // allocates nothing per row.
    const size_t count = end - from;
    // Extra records from an earlier, larger batch are dropped; missing ones are built with the
    // table's schema.
    if (out.size() > count) out.resize(count);
    out.reserve(count);
    while (out.size() < count) out.emplace_back(t.schema);
    auto fresh = [&](Record& r) -> uint8_t* {
      // A record from another schema, such as one left by a different table, is rebuilt. Pending
      // blob values from earlier use are discarded.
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
        r.setRecNo(t.copyRowLocked(order, k, fresh(r)));
      }
    } catch (...) {
      out.clear();  // no half-read batch
      throw;
    }
  });
}

// Appends the stored bytes of rows from..end-1 after whatever out already holds, and returns how
// many rows were appended. Rows of secondary orders come out in that index's order.
uint32_t Table::readRowBytes(int order, uint32_t from, uint32_t n, std::vector<uint8_t>& out) {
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

int64_t Table::rowOf(int order, const Record& r) {
  return Reading(*impl_, [&] { return rowOfLocked(order, r); });
}

// Returns the record's current row in the given order, or -1. The caller must already hold the
// read lock.
int64_t Table::rowOfLocked(int order, const Record& r) {
  TableImpl& t = *impl_;
  if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
  // With no key, only the record number identifies the row, and the stored bytes must still equal
  // r's.
  if (!t.schema->keyFields) {
    if (r.recNo() < 0 || uint64_t(r.recNo()) >= t.db->count()) return -1;
    const uint8_t* p = t.db->recordAt(t.db->posOfRow(uint32_t(r.recNo())));
    return std::memcmp(p, r.data().data(), r.data().size()) == 0 ? r.recNo() : -1;
  }
  uint32_t row = t.findPrimaryRow(r.data().data());
  if (row == UINT32_MAX) return -1;
  if (order == 0) return row;
  SecondaryIndex& s = t.secs[size_t(order - 1)];
  // Builds the entry from the stored record with hint 0. The search below uses keyLen, which
  // excludes the hint.
  std::string xr = t.secondaryRecord(s, t.db->recordAt(t.db->posOfRow(row)), 0);
  uint32_t xrow = s.x->lowerBound(reinterpret_cast<const uint8_t*>(xr.data()), size_t(s.keyLen));
  return xrow < s.x->count() ? int64_t(xrow) : -1;
}

// Where r would be placed in the given order: the first row whose key is not less than r's.
int64_t Table::placeOf(int order, const Record& r) {
  return Reading(*impl_, [&]() -> int64_t {
    TableImpl& t = *impl_;
    if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
    // Unkeyed tables use the record number clamped to 0..count, so -1 gives 0.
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

// Looks for nFields leading fields of the order's key taken from key. The result is the row in
// that order, or -1 when Exact or Prefix finds no match. When out is given and the row exists, the
// record is read into it as well.
int64_t Table::seekLocked(int order, const Record& key, int nFields, SeekMode mode, Record* out) {
  TableImpl& t = *impl_;
  if (order < 0 || order >= int(t.orders.size())) Fail(errc::NotFound, "Índice inexistente");
  const IndexDef& o = t.orders[size_t(order)];
  if (o.fields.empty()) Fail(errc::Unsupported, "Busca por chave numa tabela sem chave: " + t.path);
  // nFields must be between 1 and the order's field count.
  if (nFields < 1 || nFields > int(o.fields.size())) Fail(errc::BadValue, "Número de campos da busca inválido");
  std::string prefix;
  for (int i = 0; i < nFields; ++i) {
    int f = o.fields[size_t(i)];
    const FieldDesc& fd = t.schema->fields[size_t(f)];
    const char* p = reinterpret_cast<const char*>(key.fieldData(f));
    size_t n = size_t(fd.storedBytes());
    // In Prefix mode, the last field searched, if Alpha, is cut at its first NUL byte. So "SMI"
    // stored in a 20-byte field matches "SMITH".
    if (mode == SeekMode::Prefix && i == nFields - 1 && fd.type == FieldType::Alpha) {
      size_t used = 0;
      while (used < n && p[used]) ++used;
      n = used;
    }
    prefix.append(p, n);
  }
  BlockFile* bf = order == 0 ? t.db.get() : t.secs[size_t(order - 1)].x.get();
  const uint8_t* kp = reinterpret_cast<const uint8_t*>(prefix.data());
  // After uses the upper bound, so it lands past every entry equal to the prefix.
  uint32_t row = mode == SeekMode::After ? bf->upperBound(kp, prefix.size()) : bf->lowerBound(kp, prefix.size());
  // Nearest and After accept any position, including one equal to the count, which means past the
  // end.
  if (mode != SeekMode::Nearest && mode != SeekMode::After &&
      (row >= bf->count() || bf->compareKeys(bf->recordAt(bf->posOfRow(row)), kp, prefix.size()) != 0))
    return -1;
  if (out && row < bf->count()) *out = t.readRowLocked(order, row);
  return row;
}

std::string Table::readBlob(const Record& r, int field) { return r.getBytes(field); }

uint64_t Table::changeSequence() { return impl_->locks->changeSequence(); }

// Any change by any writer, this one included, counts.
bool Table::changedSince(uint64_t seen) { return changeSequence() != seen; }

// ---------------------------------------------------------------- writing

uint32_t Table::insert(Record& r) {
  // Runs inside one TableWrite. Its steps: auto-increment, key and unique checks, blobs, the
  // record itself, hints of moved records, secondary entries, and the header and indexes.
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    TableHeader& h = t.db->header();
    int ai = autoIncField();
    // A null AutoInc value takes counter + 1 and advances the counter (41 gives 42). An explicit
    // value above the counter raises the counter to it (100 sets 100). An explicit value at or
    // below the counter is kept as given.
    if (ai >= 0) {
      uint32_t counter = h.u32(hdr::AutoInc);
      if (r.isNull(ai)) {
        // The counter stops at the largest positive 32-bit signed value.
        if (counter >= 0x7FFFFFFF) Fail(errc::BadValue, "Auto-incremento esgotado");
        r.setInt(ai, int64_t(counter) + 1);
        h.setU32(hdr::AutoInc, counter + 1);
      } else if (r.getInt(ai) > int64_t(counter)) {
        h.setU32(hdr::AutoInc, uint32_t(r.getInt(ai)));
      }
    }
    // A record whose key is already stored is refused before any file changes.
    if (t.schema->keyFields && t.findPrimaryRow(r.data().data()) != UINT32_MAX)
      throw EKeyViolation("Violação de chave em " + t.path);
    t.checkUnique(r.data().data(), nullptr);
    // Blobs are stored first because their references go into the record bytes that are about to
    // be inserted.
    t.storeBlobs(*w, r, nullptr);
    std::vector<BlockFile::Moved> moved;
    // The table BlockFile reports records it moves between blocks while inserting, so their
    // secondary hints can be rewritten.
    t.db->trackMoves(&moved);
    uint32_t row;
    if (t.schema->keyFields)
      row = t.db->insertKeyed(*w, r.data().data());
    else
      row = t.db->append(*w, r.data().data());
    t.db->trackMoves(nullptr);
    t.refreshHints(*w, moved);
    // The new record's hint is the number of the block it ended up in.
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

// Removes the entry matching xr over keyLen, which ignores the hint. No match is not an error.
static void EraseSecondary(WriteTx& w, SecondaryIndex& s, const std::string& xr) {
  uint32_t xrow = s.x->lowerBound(reinterpret_cast<const uint8_t*>(xr.data()), size_t(s.keyLen));
  if (xrow < s.x->count() && std::memcmp(s.x->recordAt(s.x->posOfRow(xrow)), xr.data(), size_t(s.keyLen)) == 0)
    s.x->erase(w, xrow);
}

// Finds the stored row of oldRec, by key when keyed or by record number when not, and fails unless
// the stored bytes still equal oldRec's. That is how a change made meanwhile by another user is
// detected.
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

// A changed key is applied as an erase and a keyed insert, which can move the record to another
// row. Otherwise the bytes are replaced in place. newRec's recNo is set to the row it ends in.
void Table::update(const Record& oldRec, Record& newRec) {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    uint32_t row = LocateForChange(t, oldRec);
    const size_t kl = size_t(t.schema->keySize());
    // Only the leading keySize bytes are compared; unkeyed tables never count as key changes.
    bool keyChanged = t.schema->keyFields && std::memcmp(oldRec.data().data(), newRec.data().data(), kl) != 0;
    if (keyChanged && t.findPrimaryRow(newRec.data().data()) != UINT32_MAX)
      throw EKeyViolation("Violação de chave em " + t.path);
    // oldRec is copied out because its bytes are still needed after the row is rewritten: for blob
    // release, the secondary entries and the moved-record filter.
    std::vector<uint8_t> oldBytes = oldRec.data();
    t.checkUnique(newRec.data().data(), oldBytes.data());
    t.storeBlobs(*w, newRec, oldBytes.data());
    int ai = autoIncField();
    if (ai >= 0 && newRec.getInt(ai) > int64_t(t.db->header().u32(hdr::AutoInc)))
      t.db->header().setU32(hdr::AutoInc, uint32_t(newRec.getInt(ai)));
    // The old hint is taken before the erase, so it names the block that held the old entry.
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
      // An unchanged secondary value and key keep the existing entry.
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
    // Every blob field's storage is released, whatever the record held.
    for (int i = 0; i < fieldCount(); ++i)
      if (field(i).isBlob()) t.mb->release(*w, oldBytes.data() + t.schema->offsets[size_t(i)], field(i));
    for (auto& s : t.secs) {
      // Hint 0 is enough, since EraseSecondary matches entries without their hint.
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

// Erases every table record and index entry. An existing blob file is replaced by a new empty one,
// so blob storage does not carry over.
void Table::emptyTable() {
  TableImpl& t = *impl_;
  return Writing(t, [&](TableWrite& w) {
    t.db->eraseAll(*w);
    for (auto& s : t.secs) s.x->eraseAll(*w);
    // The shared block held in memory is dropped before the file is recreated, so no stale block
    // is reused.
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
  // journal only once its files were synced); without one the files are synced as they are.
  if (CheckpointJournal(*impl_->env, *impl_->locks, impl_->path)) return;
  // Secondary .X/.Y files are not in this list.
  for (const std::string& p : {impl_->path, impl_->px->path(), impl_->mb->path()}) {
    if (!impl_->env->exists(p)) continue;
    auto f = impl_->env->open(p, false, false);
    f->sync();
  }
}

// ---------------------------------------------------------------- locks, transactions

RecordLock Table::lockRecord(const Record& r) {
  // The lock is taken under the joined transaction's owner if there is one, so it is held with the
  // transaction's other locks rather than with the table's own.
  TableImpl& t = *impl_;
  // Opened exclusively, the table has no other user, here or elsewhere, to meet the lock.
  if (t.mode == OpenMode::Exclusive) return RecordLock();
  uint64_t key = t.lockKeyOf(r);
  LockOwner owner = t.tx ? t.tx->owner() : t.owner;
  t.locks->lockRecord(owner, key);
  RecordLock l;
  // Type-erased ownership with a matching deleter. Destroying the last RecordLock holding it
  // unlocks the record.
  l.impl_ =
      std::shared_ptr<void>(new LockHandle{t.locks, owner, key}, [](void* p) { delete static_cast<LockHandle*>(p); });
  return l;
}

// Reports only locks held by owners other than this table's or its transaction's.
bool Table::isRecordLocked(const Record& r) {
  TableImpl& t = *impl_;
  return t.locks->recordLockedByOther(t.tx ? t.tx->owner() : t.owner, t.lockKeyOf(r));
}

// Read-only tables cannot join.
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
  // Inside an active transaction the transaction holds the allocation lock, and unlockAllocation
  // leaves it to the transaction.
  if (t.tx && t.tx->active())
    t.tx->holdAllocation(t.locks);
  else
    t.locks->lockAllocation(t.owner);
}

void Table::unlockAllocation() {
  TableImpl& t = *impl_;
  if (!(t.tx && t.tx->active())) t.locks->unlockAllocation(t.owner);
}

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(Table& t, int order) : table_(&t), order_(order) { first(); }

// Clears loaded_ first, so a position off either end leaves no current record. seen_ records the
// sequence at which rec_ was read.
void Cursor::load() {
  loaded_ = false;
  uint32_t n = table_->recordCount();
  eof_ = row_ >= int64_t(n);
  bof_ = row_ < 0;
  if (!eof_ && !bof_) {
    rec_ = table_->readRow(order_, uint32_t(row_));
    seen_ = table_->changeSequence();
    loaded_ = true;
  }
}

void Cursor::first() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  row_ = 0;
  load();
  // bof_ is set even when row 0 was loaded, marking the cursor as at the start.
  bof_ = true;
}
void Cursor::last() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  row_ = int64_t(table_->recordCount()) - 1;
  load();
  // eof_ is set even when the last row was loaded. An empty table leaves row_ at -1 with both
  // flags set.
  eof_ = true;
  if (row_ < 0) bof_ = true;
}
bool Cursor::next() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  refreshPosition();
  uint32_t n = table_->recordCount();
  // Stops at the last row without moving and reports the end.
  if (row_ + 1 >= int64_t(n)) {
    eof_ = true;
    return false;
  }
  ++row_;
  load();
  return true;
}
bool Cursor::prior() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  refreshPosition();
  if (row_ <= 0) {
    bof_ = true;
    return false;
  }
  --row_;
  load();
  return true;
}
// Steps one row at a time and stops at the first step that fails, returning false.
bool Cursor::moveBy(int64_t n) {
  bool ok = true;
  for (; n > 0 && ok; --n) ok = next();
  for (; n < 0 && ok; ++n) ok = prior();
  return ok;
}
bool Cursor::seek(const Record& key, int nFields, SeekMode mode) {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  int64_t r = table_->seek(order_, key, nFields, mode);
  if (r < 0) return false;
  row_ = r;
  load();
  // Nearest and After can land at the count itself, which loads nothing and reports false.
  return !eof_;
}
void Cursor::refreshPosition() {
  // another writer may have moved our record: find it again by its key
  if (loaded_ && table_->changedSince(seen_)) {
    int64_t r = table_->rowOf(order_, rec_);
    if (r >= 0) row_ = r;
  }
}
// If the table changed since rec_ was read, the record is found again by key and reloaded. It
// fails when it can no longer be loaded at the position found.
const Record& Cursor::record() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  if (!loaded_) Fail(errc::NotFound, "Cursor sem registro corrente");
  if (table_->changedSince(seen_)) {
    refreshPosition();
    load();
    if (!loaded_) Fail(errc::RecordChanged, "O registro foi excluído por outro usuário");
  }
  return rec_;
}

}  // namespace paradox

namespace paradox {

// ---------------------------------------------------------------- secondary indexes

namespace {
// Nobody else may have the table open while its orders change: their order numbers
// would shift under them. A shared open is raised for the change (ETableLocked when
// another has the table open).
struct ExclusiveUse {
  // Raises a shared open to exclusive for the object's lifetime. Its constructor throws if another
  // user holds the table open. For an exclusive open it does nothing.
  TableImpl& t;
  bool raised = false;
  explicit ExclusiveUse(TableImpl& tt) : t(tt) {
    if (t.mode != OpenMode::Exclusive) {
      t.locks->openExclusive(t.owner);
      raised = true;
    }
  }
  ~ExclusiveUse() {
    if (!raised) return;
    try {
      // Errors here are swallowed because this runs in a destructor.
      t.locks->closeOpen(t.owner);  // back to the shared open
    } catch (...) {
    }
  }
};
}  // namespace

// Builds a new secondary index from the current rows and adds it as the last order. The table is
// held exclusively throughout, and all file creation happens inside one TableWrite.
void Table::addIndex(const IndexDef& def, ProgressFn progress) {
  TableImpl& t = *impl_;
  ExclusiveUse only(t);
  if (!keyed()) Fail(errc::Unsupported, "Índice secundário exige chave primária: " + t.path);
  if (def.fields.empty() || def.fields.size() > 16) Fail(errc::BadDefinition, "Índice com campos demais ou nenhum");
  for (int f : def.fields)
    if (f < 0 || f >= fieldCount() || field(f).isBlob()) Fail(errc::BadDefinition, "Campo de índice inválido");
  // The index is named after its field when it has one field and either no name or exactly that
  // field's name, ignoring case.
  const bool fieldNamed =
      def.fields.size() == 1 && (def.name.empty() || Upper(def.name) == Upper(field(def.fields[0]).name));
  // Only a single-field, case-sensitive index takes its field's name (and an .Xnn of its number).
  // Letter case is folded by Windows-1252's alphabet.
  if (def.caseInsensitive && t.schema->codePage != 1252)
    Fail(errc::Unsupported, "Índice sem distinção de maiúsculas só em tabelas da página de código 1252");
  if (fieldNamed && def.caseInsensitive)
    Fail(errc::BadDefinition, "Índice sem distinção de maiúsculas precisa de um nome diferente do campo");
  const bool single = fieldNamed;
  std::string name = single ? field(def.fields[0]).name : def.name;
  if (name.empty()) Fail(errc::BadDefinition, "Índice composto sem nome");
  if (findOrderByName(name) > 0) Fail(errc::BadDefinition, "Índice já existe: " + name);
  Writing(t, [&](TableWrite& w) {
    std::string ext;
    uint8_t xt;
    char buf[8];
    if (single) {
      // The extension is the 1-based field number in two hex digits: field index 2 gives
      // ".X03"/".Y03".
      std::snprintf(buf, sizeof buf, "%02X", def.fields[0] + 1);
      ext = buf;
      xt = kSecondaryNonInc;
    } else {
      // Composite indexes take the first free ".XG0" to ".XGF".
      int n = 0;
      for (; n < 16; ++n) {
        std::snprintf(buf, sizeof buf, "G%X", n);
        if (!t.env->exists(t.familyPath(std::string(".X") + buf))) break;
      }
      if (n == 16) Fail(errc::Unsupported, "Índices compostos demais");
      ext = buf;
      xt = kSecondaryNonIncG;
    }
    std::string xpath = t.familyPath(".X" + ext), ypath = t.familyPath(".Y" + ext);
    if (t.env->exists(xpath)) Fail(errc::BadDefinition, "Índice já existe: " + BaseName(xpath));
    std::vector<FieldDesc> xf;
    std::vector<uint16_t> nums;
    for (int f : def.fields) {
      xf.push_back(field(f));
      nums.push_back(uint16_t(f + 1));
    }
    for (int f = 0; f < keyFieldCount(); ++f) {
      xf.push_back(field(f));
      nums.push_back(uint16_t(f + 1));
    }
    // The hint field closes the record with field number 0. The header key count covers every
    // field except the hint.
    xf.push_back(FieldDesc{"Hint", FieldType::Short, 2});
    nums.push_back(0);
    const TableHeader& dh = t.db->header();
    TableHeader xh = TableHeader::Build(xt, xf, int(xf.size()) - 1, dh.blockSize, dh.codePage ? dh.codePage : 1252,
                                        dh.sortOrder, dh.sortOrderName, dh.tableName, nums, single ? "" : name);
    // The first indexed field's 1-based number goes in the header.
    xh.setU8(hdr::IndexFieldNumber, uint8_t(def.fields[0] + 1));
    xh.setU8(hdr::RefIntegrity,
             uint8_t(kIndexV7 | (def.descending ? kIndexDescending : 0) |
                     (def.caseInsensitive ? kIndexCaseInsensitive : 0) | (def.unique ? kIndexUnique : 0)));
    SecondaryIndex s;
    s.def = def;
    s.def.name = name;
    s.def.fileName = BaseName(xpath).substr(BaseName(xpath).rfind('.'));
    // keyLen excludes the 2-byte hint, matching loadSecondaries.
    s.keyLen = xh.recordSize - 2;
    s.x = std::make_unique<BlockFile>(*t.env, xpath);
    s.x->setHeldWrites(t.locks.get());
    s.x->setKeyLen(s.keyLen);
    s.x->setKeyOrder(KeyOrderOf(*t.schema, s.def));
    s.x->setIndexPath(ypath);
    // The index file is written through this write's own TableWrite while it is being built.
    s.x->setWriter(&*w);
    // The entries first: a unique index over repeated values is refused before any file changes.
    std::vector<std::string> recs;
    const uint32_t n = t.db->count();
    for (uint32_t row = 0; row < n; ++row) {
      RecPos p = t.db->posOfRow(row);
      recs.push_back(t.secondaryRecord(s, t.db->recordAt(p), t.db->blockAt(p.chainIdx)));
      // Progress runs over 2n steps: rows 0..n-1 while collecting entries, then n..2n-1 while
      // appending. Returning false cancels the operation.
      if (progress && row % 1000 == 0 && !progress(row, uint64_t(n) * 2)) Fail(errc::Cancelled, "Operação cancelada");
    }
    // Sorted by the index's own key order over keyLen, so the entries can be appended in sequence.
    SortEntries(*s.x, recs, size_t(s.keyLen));
    const size_t secLen = size_t(s.keyLen) - size_t(t.schema->keySize());
    if (s.def.unique)
      for (size_t i = 1; i < recs.size(); ++i)
        if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(recs[i - 1].data()),
                             reinterpret_cast<const uint8_t*>(recs[i].data()), secLen) == 0)
          throw EKeyViolation("Valores repetidos impedem o índice único " + name + " de " + t.path);
    // The file is created only after the unique check passes.
    BlockFile::CreateFile(*w, xpath, xh);
    s.x->load();
    for (size_t i = 0; i < recs.size(); ++i) {
      s.x->append(*w, reinterpret_cast<const uint8_t*>(recs[i].data()));
      if (progress && i % 1000 == 0 && !progress(n + i, uint64_t(n) * 2)) Fail(errc::Cancelled, "Operação cancelada");
    }
    s.y = std::make_unique<PxIndex>(*t.env, ypath);
    t.secs.push_back(std::move(s));
    // The new index becomes the last order, so existing order numbers keep their meaning.
    t.buildOrders();
    t.finishWrite(w, false);
  });
}

// Removes a secondary index by name, with the table held exclusively. Orders after it shift down
// by one.
void Table::dropIndex(std::string_view name) {
  TableImpl& t = *impl_;
  ExclusiveUse only(t);
  int o = findOrderByName(name);
  if (o <= 0) Fail(errc::NotFound, "Índice inexistente: " + std::string(name));
  std::string xpath, ypath;
  Writing(t, [&](TableWrite& w) {
    SecondaryIndex& s = t.secs[size_t(o - 1)];
    xpath = s.x->path();
    ypath = s.y->path();
    // emptied inside the journaled write; the files themselves go after it
    (*w).truncate(xpath, 0);
    if (t.env->exists(ypath)) (*w).truncate(ypath, 0);
    // Removed from secs before finishWrite, so the dropped index is no longer rewritten.
    t.secs.erase(t.secs.begin() + (o - 1));
    t.buildOrders();
    t.finishWrite(w, false);
  });
  // Removal happens after the committed write, once the files are empty.
  t.env->remove(xpath);
  t.env->remove(ypath);
  t.env->syncDir(DirName(xpath));
}

}  // namespace paradox

namespace paradox {

// ---------------------------------------------------------------- verification

std::vector<Table::Problem> Table::verify(ProgressFn progress) {
  // Checks the table and every index against the records under one read guard. Problems found are
  // returned rather than thrown; only cancellation throws.
  TableImpl& t = *impl_;
  std::vector<Problem> out;
  ReadGuard g(*t.env, *t.locks, t.path);
  try {
    // On failure the state is marked stale, so the next read does a full reload.
    t.db->load(true);
  } catch (const EParadox& e) {
    out.push_back({Problem::kUnreadable, e.what(), t.path});
    t.stale = true;
    return out;
  }
  const uint32_t n = t.db->count();
  const size_t kl = size_t(t.db->keyLen());
  std::string prev;
  for (uint32_t row = 0; row < n; ++row) {
    if (progress && row % 1000 == 0 && !progress(row, n)) Fail(errc::Cancelled, "Operação cancelada");
    std::string rec(reinterpret_cast<const char*>(t.db->recordAt(t.db->posOfRow(row))), size_t(t.db->recordSize()));
    if (kl) {
      // Keys must rise strictly in byte order. The first equal or falling key is reported with its
      // 1-based record number, and the row scan stops there, so later rows' blobs go unchecked.
      if (row > 0 && std::memcmp(prev.data(), rec.data(), kl) >= 0) {
        out.push_back(
            {Problem::kKeyOrder, "Chaves fora de ordem ou repetidas no registro " + std::to_string(row + 1), t.path});
        break;
      }
      prev = rec;
    }
    for (int i = 0; i < fieldCount(); ++i) {
      const FieldDesc& f = field(i);
      if (!f.isBlob()) continue;
      const uint8_t* fp = reinterpret_cast<const uint8_t*>(rec.data()) + t.schema->offsets[size_t(i)];
      // A zero in the first four bytes of the field's trailing ten-byte part is skipped, with no
      // blob check.
      if (codec::Le32(fp + f.size - 10) == 0) continue;
      std::string why = t.mb->check(fp, f);
      if (!why.empty()) out.push_back({Problem::kBlob, why, t.mb->path()});
    }
  }
  // Keyed tables have their .PX checked against the blocks. An unkeyed header beside a .PX file is
  // reported on its own.
  if (kl) {
    std::string why = t.px->verify(*t.db, keyFieldCount());
    if (!why.empty()) out.push_back({Problem::kPrimaryIndex, why, t.px->path()});
  } else if (t.keylessWithIndex) {
    out.push_back(
        {Problem::kPrimaryIndex, "Cabeçalho sem chave primária, mas a tabela tem índice primário", t.px->path()});
  }
  for (auto& s : t.secs) {
    try {
      s.x->load(true);
    } catch (const EParadox& e) {
      out.push_back({Problem::kSecondaryIndex, e.what(), s.x->path()});
      continue;
    }
    std::vector<std::string> want;
    // Expected entries are built from every row with hint 0 and cut to keyLen. They are then
    // sorted the way the index sorts, for a row-by-row comparison that ignores hints.
    for (uint32_t row = 0; row < n; ++row)
      want.push_back(t.secondaryRecord(s, t.db->recordAt(t.db->posOfRow(row)), 0).substr(0, size_t(s.keyLen)));
    SortEntries(*s.x, want, size_t(s.keyLen));
    // A count that differs from the table's fails at once.
    bool same = s.x->count() == n;
    for (uint32_t row = 0; same && row < n; ++row)
      same = std::memcmp(s.x->recordAt(s.x->posOfRow(row)), want[row].data(), size_t(s.keyLen)) == 0;
    if (!same) out.push_back({Problem::kSecondaryIndex, "Índice secundário difere da tabela", s.x->path()});
    // Repeated secondary values are found among the sorted expected entries, so they are reported
    // even when the index file agrees with them.
    const size_t secLen = size_t(s.keyLen) - kl;
    if (s.def.unique)
      for (size_t i = 1; i < want.size(); ++i)
        if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(want[i - 1].data()),
                             reinterpret_cast<const uint8_t*>(want[i].data()), secLen) == 0) {
          out.push_back({Problem::kSecondaryIndex, "Valores repetidos em índice único", s.x->path()});
          break;
        }
    std::string why = s.y->verify(*s.x, int(s.x->header().fields.size()) - 1);
    if (!why.empty()) out.push_back({Problem::kSecondaryIndex, why, s.y->path()});
  }
  // The cached primary index is dropped, so the next use rebuilds it from the blocks.
  t.px->forget();
  return out;
}

}  // namespace paradox
