#include "platform/paradox/format/table.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/kept_tables.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/folder_names.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/rtl/strings.h"

namespace paradox {

using namespace table_detail;

namespace {

// A new value for the header's update stamp at every write, so a header changed in place never
// reads as before. Drawn from a base taken once per process (NewSalt asks for the process id on
// every call) and a counter; a forked child takes a base of its own.
std::atomic<uint64_t> gStampBase{0};
std::atomic<uint64_t> gStampCount{0};

uint32_t WriteStamp() {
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
    gStampBase.compare_exchange_strong(base, fresh);
    base = gStampBase.load();
  }
  for (;;) {
    // splitmix64 of base + n: distinct inputs give distinct outputs
    uint64_t z = base + 0x9E3779B97F4A7C15ull * ++gStampCount;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    if (uint32_t(z) != 0) return uint32_t(z);
  }
}

// Whether n is "<stem>.<ext>" with no other dot after the stem, the stem compared in capitals
// (stemUpper given so): a family file of the table. No copy made, as it runs over a whole folder.
bool InFamily(const std::string& n, const std::string& stemUpper) {
  const size_t k = stemUpper.size();
  if (n.size() <= k || n[k] != '.' || n.find('.', k + 1) != std::string::npos) return false;
  for (size_t i = 0; i < k; ++i)
    if (char(std::toupper(static_cast<unsigned char>(n[i]))) != stemUpper[i]) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- TableImpl

TableImpl::~TableImpl() {
  if (locks && opened) {
    try {
      locks->releaseAll(owner);
    } catch (...) {
    }
  }
}

std::string TableImpl::familyName(const std::string& ext) const {
  // keep the case style of the .DB's extension for new family files
  std::string dbExt = path.substr(base.size());
  bool lower = dbExt.size() > 1 && std::islower(static_cast<unsigned char>(dbExt[1]));
  std::string e = ext;
  if (lower)
    for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return base + e;
}

std::string TableImpl::familyPath(const std::string& ext) const { return env->resolve(familyName(ext)); }

std::string TableImpl::familyPath(const std::string& ext, const std::vector<std::string>& sortedNames) const {
  // As Env::resolve finds it, from the folder's names: the name itself, else its first case
  // variant, else the name as given (a file not there).
  const std::string given = familyName(ext), name = BaseName(given);
  if (std::binary_search(sortedNames.begin(), sortedNames.end(), name)) return given;
  for (const auto& n : sortedNames)
    if (rtl::SameText(n, name)) return JoinPath(DirName(path), n);
  return given;
}

void TableImpl::openFiles(KeptTable* kept, uint64_t seq, const FileStamp* dbStamp) {
  // The folder listed once: the table's family files are found among its names.
  std::shared_ptr<const std::vector<std::string>> names;
  try {
    names = SortedFolderNames(*env, DirName(path));
  } catch (const EParadox&) {
  }
  const bool listed = names != nullptr;
  // The table's own names, picked out of the listing once: a shared folder holds hundreds.
  std::vector<std::string> own;
  if (listed) {
    const std::string stem = Upper(BaseName(base));
    for (const auto& n : *names)
      if (InFamily(n, stem)) own.push_back(n);
  }
  auto family = [&](const char* ext) { return listed ? familyPath(ext, own) : familyPath(ext); };
  {
    // While the kept files are the ones at their paths, the header is read through the one held.
    File* heldDb = kept ? kept->heldFileIfCurrent(*env, seq, path, dbStamp) : nullptr;
    TableHeader h = heldDb ? TableHeader::Parse(ReadHeaderBytes(*heldDb)) : ReadTableHeader(*env, path);
    if (h.fileType != kKeyedDb && h.fileType != kUnkeyedDb)
      throw EInvalidHeader("invalid header: not a table file: " + path);
    if (kept && !(heldDb && kept->current(h.raw))) kept = nullptr;
    if (kept) {
      db = std::move(kept->db);
      heldStamps = std::move(kept->stamps);
      heldFiles = std::move(kept->held);
      heldSeq = seq;
      if (auto f = heldFile(db->path())) db->readThrough(std::move(f));
      // Each file kept was just found at its path, as stored.
      for (const auto& [p, stamp] : heldStamps) locks->knowStoredName(p, &stamp);
    } else {
      db = std::make_unique<BlockFile>(*env, path);
      int kl = 0;
      for (int i = 0; i < h.keyFields && i < int(h.fields.size()); ++i) kl += h.fields[size_t(i)].storedBytes();
      db->setKeyLen(h.fileType == kKeyedDb ? kl : 0);
    }
    db->setHeldWrites(locks.get());
    db->setHeaderWrittenByCaller(true);  // finishWrite writes it
  }
  if (!kept) {
    if (db->keyLen()) db->setIndexPath(family(".PX"));
    try {
      db->load();
    } catch (const ECorruptTable& e) {
      db->loadHeaderOnly();
      damage = e.what();
    }
  }
  const TableHeader& h = db->header();
  std::vector<FieldDesc> fields = h.fields;
  schema = Schema::Make(fields, h.fileType == kKeyedDb ? h.keyFields : 0, h.codePage ? h.codePage : 1252);
  if (!SortOrderIsBinary(h.sortOrder, h.sortOrderName) && schema->keyFields > 0) writable = false;
  // Written in its own code page when we can convert to it (iconv), else read only.
  if (h.codePage && h.codePage != 1252 && !CodePageWritable(h.codePage)) writable = false;
  if (mode == OpenMode::ReadOnly) writable = false;
  // A header that lost its key (key-field count 0, or the unkeyed file type) beside a primary
  // index: written as unkeyed, it would take duplicates and leave its indexes stale.
  const std::string pxPath = family(".PX");
  keylessWithIndex = schema->keyFields == 0 && env->exists(pxPath);
  if (keylessWithIndex) writable = false;
  px = kept && kept->px ? std::move(kept->px) : std::make_unique<PxIndex>(*env, pxPath);
  mb = std::make_shared<MbFile>(*env, family(".MB"));
  mb->setHeldWrites(locks.get());
  loadSecondaries(kept, listed ? &own : nullptr);
  buildOrders();
}

std::shared_ptr<File> TableImpl::heldFile(const std::string& p) const {
  for (size_t i = 0; i < heldStamps.size() && i < heldFiles.size(); ++i)
    if (heldStamps[i].first == p) return heldFiles[i];
  return nullptr;
}

void TableImpl::loadSecondaries(KeptTable* kept, const std::vector<std::string>* sortedNames) {
  secs.clear();
  if (!schema->keyFields) return;
  std::string dir = DirName(path), stem = Upper(BaseName(base));
  std::vector<std::string> listed;
  if (!sortedNames) {
    try {
      listed = env->listDir(dir);
    } catch (const EParadox&) {
    }
    std::sort(listed.begin(), listed.end());
    sortedNames = &listed;
  }
  for (const auto& n : *sortedNames) {
    if (!InFamily(n, stem)) continue;
    const size_t dot = stem.size();
    std::string ext = Upper(n.substr(dot + 1));
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    bool single = ext.size() == 3 && ext[0] == 'X' && hex(ext[1]) && hex(ext[2]);
    bool composite = ext.size() == 3 && ext[0] == 'X' && ext[1] == 'G' && hex(ext[2]);
    if (!single && !composite) continue;
    if (kept) {
      auto k = std::find_if(kept->secs.begin(), kept->secs.end(),
                            [&](const SecondaryIndex& x) { return x.x && x.x->path() == JoinPath(dir, n); });
      if (k != kept->secs.end()) {
        k->x->setHeldWrites(locks.get());
        k->x->setHeaderWrittenByCaller(true);
        if (auto f = heldFile(k->x->path())) k->x->readThrough(std::move(f));
        secs.push_back(std::move(*k));
        continue;
      }
    }
    SecondaryIndex s;
    s.x = std::make_unique<BlockFile>(*env, JoinPath(dir, n));
    s.x->setHeldWrites(locks.get());
    s.x->setHeaderWrittenByCaller(true);  // finishWrite writes it
    TableHeader xh = ReadTableHeader(*env, s.x->path());
    int pk = schema->keyFields;
    int nsec = int(xh.fields.size()) - pk - 1;
    if (nsec < 1 || nsec > 16) throw ECorruptTable("secondary index of unexpected shape: " + n);
    s.keyLen = xh.recordSize - 2;
    s.x->setKeyLen(s.keyLen);
    std::string yname = n.substr(0, dot + 1) + (n[dot + 1] == 'x' ? "y" : "Y") + n.substr(dot + 2);
    s.x->setIndexPath(JoinPath(dir, yname));
    try {
      s.x->load();
    } catch (const ECorruptTable& e) {
      s.x->loadHeaderOnly();
      damage = e.what();
    }
    for (int i = 0; i < nsec; ++i) {
      int fn = int(xh.fieldNumbers.size()) > i ? xh.fieldNumbers[size_t(i)] - 1 : -1;
      if (fn < 0 || fn >= int(schema->fields.size()))
        throw ECorruptTable("secondary index names a missing field: " + n);
      s.def.fields.push_back(fn);
    }
    s.def.name = xh.indexName.empty() ? schema->fields[size_t(s.def.fields[0])].name : xh.indexName;
    const uint8_t flags = xh.u8(hdr::RefIntegrity);
    s.def.descending = (flags & kIndexDescending) != 0;
    s.def.caseInsensitive = (flags & kIndexCaseInsensitive) != 0;
    s.def.unique = (flags & kIndexUnique) != 0;
    s.x->setKeyOrder(KeyOrderOf(*schema, s.def));
    s.def.fileName = n.substr(dot);
    s.y = std::make_unique<PxIndex>(*env, JoinPath(dir, yname));
    secs.push_back(std::move(s));
  }
}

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
  px->forget();
  stale = false;
}

void TableImpl::ensureFresh(uint64_t seq) {
  if (seq != 0 && seq == knownSeq && !stale && damage.empty()) return;
  if (stale || !damage.empty() || (seq != 0 && knownSeq != 0)) {
    // Another writer changed the table since we last looked: its header may read the same as
    // ours (an update in place), so the blocks and indexes we hold are no proof of anything.
    loadAll();
  } else {
    try {
      if (db->reloadIfChanged()) {
        loadSecondaries();
        buildOrders();
        px->forget();
      }
    } catch (const ECorruptTable&) {
      loadAll();
    }
  }
  if (!damage.empty()) throw ECorruptTable("A tabela precisa ser reconstruída: " + damage);
  knownSeq = seq;
}

Record TableImpl::makeRecord(const uint8_t* bytes, int64_t recNo) const {
  Record r(schema);
  std::memcpy(r.mutableData().data(), bytes, size_t(schema->recordSize));
  r.setRecNo(recNo);
  r.setBlobSource(mb);
  return r;
}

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

void TableImpl::checkUnique(const uint8_t* rec, const uint8_t* oldRec) {
  for (auto& s : secs) {
    if (!s.def.unique) continue;
    const size_t secLen = size_t(s.keyLen) - size_t(schema->keySize());
    std::string xr = secondaryRecord(s, rec, 0);
    auto key = reinterpret_cast<const uint8_t*>(xr.data());
    if (oldRec) {
      std::string xo = secondaryRecord(s, oldRec, 0);
      if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(xo.data()), key, secLen) == 0) continue;
    }
    const uint32_t row = s.x->lowerBound(key, secLen);
    if (row < s.x->count() && s.x->compareKeys(s.x->recordAt(s.x->posOfRow(row)), key, secLen) == 0)
      throw EKeyViolation("Valor repetido no índice único " + s.def.name + " de " + path);
  }
}

void TableImpl::refreshHints(WriteTx& w, const std::vector<BlockFile::Moved>& moved) {
  for (auto& s : secs) {
    for (auto& m : moved) {
      std::string xr = secondaryRecord(s, reinterpret_cast<const uint8_t*>(m.record.data()), m.block);
      auto key = reinterpret_cast<const uint8_t*>(xr.data());
      const uint32_t row = s.x->lowerBound(key, size_t(s.keyLen));
      if (row >= s.x->count()) continue;
      const uint8_t* have = s.x->recordAt(s.x->posOfRow(row));
      if (std::memcmp(have, key, size_t(s.keyLen)) == 0 && std::memcmp(have, key, xr.size()) != 0)
        s.x->replace(w, row, key);
    }
  }
}

uint32_t TableImpl::findPrimaryRow(const uint8_t* rec) {
  size_t kl = size_t(db->keyLen());
  uint32_t row = db->lowerBound(rec, kl);
  if (row < db->count() && std::memcmp(db->recordAt(db->posOfRow(row)), rec, kl) == 0) return row;
  return UINT32_MAX;
}

uint32_t TableImpl::copyRowLocked(int order, uint32_t k, uint8_t* out) {
  if (order < 0 || order >= int(orders.size())) Fail(errc::NotFound, "Índice inexistente");
  if (k >= db->count()) Fail(errc::NotFound, "Registro além do fim da tabela");
  uint32_t row = k;
  if (order != 0) {
    SecondaryIndex& s = secs[size_t(order - 1)];
    if (k >= s.x->count()) throw ECorruptTable("secondary index shorter than the table: " + s.x->path());
    std::string xr(reinterpret_cast<const char*>(s.x->recordAt(s.x->posOfRow(k))), size_t(s.x->recordSize()));
    size_t secLen = size_t(s.keyLen) - size_t(schema->keySize());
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

uint64_t TableImpl::lockKeyOf(const Record& r) const {
  if (schema->keyFields) {
    std::string k = r.keyBytes();
    return KeyHash(k.data(), k.size());
  }
  if (r.recNo() < 0) Fail(errc::NotFound, "Registro sem posição");
  return RecordNumberKey(uint64_t(r.recNo()));
}

void TableImpl::storeBlobs(WriteTx& w, Record& r, const uint8_t* oldBytes) {
  for (auto& [i, value] : r.pendingBlobs()) {
    const FieldDesc& f = schema->fields[size_t(i)];
    if (oldBytes) mb->release(w, oldBytes + schema->offsets[size_t(i)], f);
    mb->store(w, r.mutableFieldData(i), f, value);
  }
  r.clearPendingBlobs();
  mb->closeFile();
}

void TableImpl::finishWrite(TableWrite& w, bool keyChanged) {
  TableHeader& h = db->header();
  if (keyChanged) h.setU8(hdr::ChangeCount, uint8_t(h.u8(hdr::ChangeCount) + 1));
  if (h.hasExtension()) h.setU32(hdr::UpdateTime, WriteStamp());
  db->writeHeader(*w);
  if (schema->keyFields) px->write(*w, *db, schema->keyFields, kPrimaryIndex, px->needsCreate());
  for (auto& s : secs) {
    s.x->writeHeader(*w);
    uint8_t yType = s.x->header().fileType >= kSecondaryNonIncG ? kSecondaryIndexPxG : kSecondaryIndexPx;
    s.y->write(*w, *s.x, int(s.x->header().fields.size()) - 1, yType, s.y->needsCreate());
  }
  // Our change advanced the sequence when it began; what we hold in memory is that state.
  knownSeq = locks->changeSequence();
  w.commit();
}

}  // namespace paradox
