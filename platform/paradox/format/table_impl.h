#pragma once
// Internal state of an open table (shared by table.cpp and the utility code).
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/format/blobs.h"
#include "platform/paradox/format/blocks.h"
#include "platform/paradox/format/pxindex.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/storage/transaction.h"

namespace paradox {

class TableWrite;
class TableImpl;
struct KeptTable;

// Helpers of the table's files (table*.cpp).
namespace table_detail {

inline std::string StripDbExt(const std::string& p) {
  std::string base = BaseName(p);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = base.substr(dot);
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".db") return p.substr(0, p.size() - (base.size() - dot));
  }
  return p;
}

inline std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Byte 0x55 of a secondary index: 0x01 set in every version 7 index, 0x10 descending (0x11, as
// written by Paradox 7); our own marks, where the public descriptions say nothing: 0x20
// case-insensitive, 0x40 unique.
inline constexpr uint8_t kIndexV7 = 0x01, kIndexDescending = 0x10, kIndexCaseInsensitive = 0x20, kIndexUnique = 0x40;

inline std::vector<KeySegment> KeyOrderOf(const Schema& schema, const IndexDef& def) {
  if (!def.descending && !def.caseInsensitive) return {};
  std::vector<KeySegment> out;
  for (int f : def.fields) {
    const FieldDesc& fd = schema.fields[size_t(f)];
    out.push_back(KeySegment{fd.storedBytes(), def.descending, def.caseInsensitive && fd.type == FieldType::Alpha});
  }
  return out;
}

// A code page iconv converts to and from (the record layer's conversion).
inline bool CodePageWritable(uint16_t cp) {
  try {
    Utf8ToCodePage(cp, "A");
    return true;
  } catch (const EParadox&) {
    return false;
  }
}

}  // namespace table_detail

// Sorts secondary-index entries in the index's order (over their first keyLen bytes).
inline void SortEntries(const BlockFile& x, std::vector<std::string>& entries, size_t keyLen) {
  std::sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
    return x.compareKeys(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()),
                         keyLen) < 0;
  });
}

// The read lock of one engine read, unless a Table::ReadScope already holds it.
struct ReadLock {
  explicit ReadLock(TableImpl& t);
  std::optional<ReadGuard> g;
};

struct SecondaryIndex {
  IndexDef def;
  std::unique_ptr<BlockFile> x;  // .Xnn: index fields + primary key + hint
  std::unique_ptr<PxIndex> y;    // .Ynn over it
  int keyLen = 0;                // bytes of index fields + primary key
};

class TableImpl {
 public:
  Env* env = nullptr;
  std::string path;  // the .DB path as stored
  std::string base;  // path without extension
  OpenMode mode = OpenMode::Shared;
  LockOwner owner = 0;
  std::shared_ptr<TableLockFile> locks;
  std::unique_ptr<BlockFile> db;
  std::unique_ptr<PxIndex> px;
  std::shared_ptr<MbFile> mb;
  std::vector<SecondaryIndex> secs;
  std::shared_ptr<Schema> schema;
  std::vector<IndexDef> orders;
  bool writable = true;
  bool stale = false;
  std::string recoveryNote;  // what the recovery at this open left aside (Table::recoveryNote)
  std::string damage;
  bool keylessWithIndex = false;  // the header says unkeyed, yet a primary index is there  // why the chain of the
                                  // table or an index could not be read ("" = sound)
  Transaction* tx = nullptr;
  bool opened = false;
  // The files a kept state held open and their stamps, taken over with it: the next close holds
  // them again instead of opening them anew (kept_tables.h).
  std::vector<std::pair<std::string, FileStamp>> heldStamps;
  std::vector<std::shared_ptr<File>> heldFiles;
  uint64_t heldSeq = 0;  // the change sequence at which heldStamps were found at their paths
  // The file held for path, which its block file reads through too (null when none is held).
  std::shared_ptr<File> heldFile(const std::string& path) const;

  ~TableImpl();
  // Loads the files, taking over what `kept` holds when it is still current at change sequence
  // `seq` (what it hands over is moved out of it). `dbStamp`: the .DB's stamp just taken.
  void openFiles(KeptTable* kept = nullptr, uint64_t seq = 0, const FileStamp* dbStamp = nullptr);
  // The secondary indexes found among the folder's names (sorted; null: listed here).
  void loadSecondaries(KeptTable* kept = nullptr, const std::vector<std::string>* sortedNames = nullptr);
  void buildOrders();
  // Under a read guard (with the change sequence it saw) or the write lock (seq 0):
  // reloads what another writer changed; ECorruptTable when damaged.
  void ensureFresh(uint64_t seq = 0);
  uint64_t knownSeq = 0;                  // change sequence the cached state matches (0 = check the header)
  int scopeDepth = 0;                     // open Table::ReadScope objects
  std::unique_ptr<ReadGuard> scopeGuard;  // held while scopeDepth > 0
  bool localFolder = false;               // the folder is on this machine's disk (Env::localFolder)
  int memorySkips = 0;                    // reads left that go straight to the lock after a cache miss
  bool missedOnce = false;                // a read from memory has missed since the open
  // True when what this object holds in memory is the table as it stands now: nobody changed it
  // since (the change sequence is still knownSeq). Costs one read of the sequence at most.
  bool cachedStateCurrent();
  // Block reads of the table and its secondary indexes served from the cache only (see Reading).
  void setCacheOnly(bool on);
  void loadAll();  // the table and its indexes; records damage instead of failing
  // The family file with extension ext ("." and capitals): its name as the .DB's case style
  // gives it, and its path as stored (resolved, or found in the folder's sorted names).
  std::string familyName(const std::string& ext) const;
  std::string familyPath(const std::string& ext) const;
  std::string familyPath(const std::string& ext, const std::vector<std::string>& sortedNames) const;

  Record makeRecord(const uint8_t* bytes, int64_t recNo) const;
  Record readRowLocked(int order, uint32_t k);
  // Copies the stored bytes of row k of an order to `out` (recordSize bytes); returns its
  // row number in order 0.
  uint32_t copyRowLocked(int order, uint32_t k, uint8_t* out);
  std::string secondaryRecord(const SecondaryIndex& s, const uint8_t* rec, uint16_t hint) const;
  uint32_t findPrimaryRow(const uint8_t* rec);  // keyed: row of the key; UINT32_MAX when absent
  // EKeyViolation when a unique secondary index already holds rec's values (oldRec: the record
  // being replaced, whose own values do not count).
  void checkUnique(const uint8_t* rec, const uint8_t* oldRec);
  // Points the secondary entries of records that changed block at their new block.
  void refreshHints(WriteTx& w, const std::vector<BlockFile::Moved>& moved);
  void checkWritable() const;
  void finishWrite(TableWrite& w, bool keyChanged);
  void storeBlobs(WriteTx& w, Record& r, const uint8_t* oldBytes);
  uint64_t lockKeyOf(const Record& r) const;
};

// One engine read (body: reads only, safe to run twice). On a local folder, when nobody changed the
// table since this object last looked (its change sequence is the one the cache matches), the read
// is served from the blocks in memory without the read lock: a writer advances the sequence before
// it changes any byte, so the cache is the table as of the moment the sequence was read. A block
// not in memory ends that attempt, and the read runs again under the read lock. Network folders
// always take the lock (their clients see other machines' writes only under it).
template <class F>
auto Reading(TableImpl& t, F&& body) {
  // After a miss the next reads (random look-ups over a large table, say) skip the attempt.
  if (t.memorySkips > 0) {
    --t.memorySkips;
  } else if (t.scopeDepth == 0 && t.cachedStateCurrent()) {
    struct CacheOnly {
      TableImpl& t;
      explicit CacheOnly(TableImpl& tt) : t(tt) { t.setCacheOnly(true); }
      ~CacheOnly() { t.setCacheOnly(false); }
    } only(t);
    try {
      return body();
    } catch (const BlockCacheMiss&) {
      // The first miss of a table just opened says nothing of the reads to come. Blocks a scan
      // reads ahead never enter the cache, so an empty cache is no sign of a first miss.
      if (t.missedOnce) t.memorySkips = 8;
      t.missedOnce = true;
    }
  }
  ReadLock g(t);
  return body();
}

// Reads of the table's block files go through the write while it lasts (its changes are held back
// in it until commit).
struct WriterScope {
  TableImpl& t;
  WriterScope(TableImpl& tt, WriteTx& w) : t(tt) {
    t.db->setWriter(&w);
    for (auto& s : t.secs) s.x->setWriter(&w);
  }
  ~WriterScope() {
    t.db->setWriter(nullptr);
    for (auto& s : t.secs) s.x->setWriter(nullptr);
  }
};

// One atomic change: the write lock, fresh state, and stale state after any failure
// (the journal has rolled the files back). Its writes are held back until commit, so one journal
// sync covers all their before-images.
template <class F>
auto Writing(TableImpl& t, F&& body) {
  t.checkWritable();
  if (t.tx && !t.tx->active()) t.tx = nullptr;  // the transaction ended: writes stand alone again
  if (!t.damage.empty()) t.loadAll();
  if (!t.damage.empty()) throw ECorruptTable("A tabela precisa ser reconstruída: " + t.damage);
  TableWrite w(*t.env, t.locks, t.path, t.tx ? t.tx->owner() : t.owner, t.tx);
  try {
    t.ensureFresh(t.locks->changeSequence());  // no other writer can advance it while we hold the write lock
    t.knownSeq = 0;                            // set again by finishWrite to the sequence our own change produced
    w->deferWrites();
    WriterScope reads(t, *w);
    return body(w);
  } catch (...) {
    t.stale = true;
    throw;
  }
}

}  // namespace paradox
