/*
 * Presents an engine table as a dataset whose rows are numbered 0 to count-1 in the chosen index
 * order, optionally narrowed to a key range and optionally re-sorted by the numbers in a text key.
 * Impl holds the state all members share: the order, the absolute index rows [lo, hi) of the
 * range, the change sequence the count stands on, a read-ahead cache, the current and edited
 * records and their locks. Positions become index rows through absOf and fromAbs. Reads compare
 * the change sequence and throw ERowsMoved when other writers changed the table, and InternalSync
 * then counts again. Writes first join the session's transaction, then drop the cache and count or
 * re-find the row.
 */
#include "platform/bde/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bde/engine_errors.h"
#include "platform/bde/session.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace bde {

using paradox::FieldType;
using paradox::Record;

namespace {

// Engine times are milliseconds; dividing by this gives the fraction of a day, so 43200000 ms
// becomes 0.5.
constexpr double kMsPerDay = 86400000.0;
// Upper bound of rows per read while reading in sequence (1, 4, 16, 64, then 256).
constexpr uint32_t kReadAhead = 256;

// Engine field type to dataset field type; Blob and OLE share ftBlob.
TFieldType FieldTypeOf(FieldType t) {
  switch (t) {
    case FieldType::Alpha:
      return TFieldType::ftString;
    case FieldType::Date:
      return TFieldType::ftDate;
    case FieldType::Short:
      return TFieldType::ftSmallint;
    case FieldType::Long:
      return TFieldType::ftInteger;
    case FieldType::Money:
      return TFieldType::ftCurrency;
    case FieldType::Number:
      return TFieldType::ftFloat;
    case FieldType::Logical:
      return TFieldType::ftBoolean;
    case FieldType::Memo:
      return TFieldType::ftMemo;
    case FieldType::FmtMemo:
      return TFieldType::ftFmtMemo;
    case FieldType::Blob:
    case FieldType::OLE:
      return TFieldType::ftBlob;
    case FieldType::Graphic:
      return TFieldType::ftGraphic;
    case FieldType::Time:
      return TFieldType::ftTime;
    case FieldType::Timestamp:
      return TFieldType::ftDateTime;
    case FieldType::AutoInc:
      return TFieldType::ftAutoInc;
    case FieldType::BCD:
      return TFieldType::ftBCD;
    case FieldType::Bytes:
      return TFieldType::ftBytes;
  }
  // Reached only for an engine type not listed in the switch.
  return TFieldType::ftUnknown;
}

// A record read from the table (a default one has no schema yet).
bool Loaded(const Record& r) { return r.schemaPtr() != nullptr; }

// Groups of the numeric order: 0 blank, 1 digits only, 2 any other text.
int CodeGroup(std::string_view s) {
  // Examples: "" is 0, "0042" is 1, "4A" and " 42" are 2.
  if (s.empty()) return 0;
  for (char c : s)
    if (c < '0' || c > '9') return 2;
  return 1;
}

// The numeric order of two codes: by group, codes of digits by their numbers
// (of any length); 0 for two texts of group 0 or 2, which keep the index's order.
int CompareCodes(std::string_view a, std::string_view b) {
  // Blank texts sort before codes of digits, and those before any other text.
  const int ga = CodeGroup(a), gb = CodeGroup(b);
  if (ga != gb) return ga < gb ? -1 : 1;
  // Two texts of group 0 or 2 compare equal, so the stable sort in buildView keeps them in index
  // order.
  if (ga != 1) return 0;
  // Leading zeros are dropped; an all-zero code becomes empty, so "0" equals "000".
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // With no leading zeros, the longer number is the greater one: "007" against "12" compares "7"
  // with "12", and the shorter size gives -1. This holds for any length, with no integer overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Joins names with ';' between them, e.g. {"A","B"} gives "A;B".
std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ";") + n;
  return s;
}

}  // namespace

// State of an open table. InternalOpen and InternalClose reset it as a whole.
struct TTable::Impl {
  // Engine order number in use; 0 when no index was named.
  int order = 0;
  // Change sequence read when lo and hi were counted; a different value means the counted rows may
  // have moved.
  uint64_t seen = 0;
  // Range keys as given to SetRange, one value per leading index field.
  bool hasRange = false;
  Row rangeStart, rangeEnd;
  // Absolute index rows of the range: lo is the first, hi is one past the last.
  int64_t lo = 0, hi = 0;
  // -1 means the cache holds nothing; any other value is the order its rows were read in.
  int cacheOrder = -1;
  // Absolute index row of cache[0].
  int64_t cacheFrom = 0;
  uint32_t ahead = 1;  // rows per read: grows while rows are read in sequence
  std::vector<Record> cache;
  Record current;  // engine record of the current row
  Record editRec;  // as read when the edit lock was taken
  paradox::RecordLock editLock;
  bool editing = false;
  // Generation of the session transaction this table joined; 0 when it joined none.
  uint64_t joinedGen = 0;
  // True when LockAllocation took the allocation lock outside a transaction, so this table must
  // release it itself.
  bool allocHeld = false;
  // The numeric order (SetNumericOrder) in use: row k of it is row viewAt[k]
  // of the index, viewPos the reverse (index row - lo), viewKey each row's text.
  bool view = false;
  // Sized hi - lo. viewAt maps a view position to an absolute row, and viewPos maps (absolute -
  // lo) back to a view position.
  std::vector<uint32_t> viewAt, viewPos;
  std::vector<std::string> viewKey;

  // Any change of order, range or table contents must call this, or recordAt would serve stale
  // rows.
  void dropCache() {
    cache.clear();
    cacheOrder = -1;
  }
};

// ---------------------------------------------------------------- index definitions

void TIndexDefs::Update() {
  // Uses the open engine table if there is one. Otherwise it opens the file read-only for the
  // duration of this call; temp owns it.
  TTable& t = *owner_;
  std::unique_ptr<paradox::Table> temp;
  paradox::Table* table = t.EngineTable();
  if (!table) {
    temp = EngineCall(
        [&] { return paradox::Table::Open(t.TablePath(), paradox::OpenMode::ReadOnly, &t.Session().Env()); });
    table = temp.get();
  }
  items_.clear();
  for (const auto& d : table->indexes()) {
    TIndexDef def;
    def.Name = d.name;
    std::vector<std::string> names;
    for (int f : d.fields) names.push_back(table->field(f).name);
    def.Fields = Join(names);
    // A primary index is also reported as unique.
    def.Options = (d.primary ? unsigned(ixPrimary) : 0u) | (d.unique || d.primary ? unsigned(ixUnique) : 0u) |
                  (d.descending ? unsigned(ixDescending) : 0u) | (d.caseInsensitive ? unsigned(ixCaseInsensitive) : 0u);
    items_.push_back(std::move(def));
  }
}

// ---------------------------------------------------------------- open / close

TTable::TTable(TSession* session) : session_(session ? session : &bde::Session()), st_(std::make_unique<Impl>()) {}

// Close may throw, but a destructor must not, so errors are dropped here.
TTable::~TTable() {
  try {
    Close();
  } catch (...) {
  }
}

// A name holding '/' or '\' is used as written. Otherwise DatabaseName is put in front of it. Any
// name with no extension gets ".db", so "CLIENTES" is opened as "CLIENTES.db".
std::string TTable::GivenPath() const {
  std::string name = TableName;
  bool full = name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
  std::string path = full || DatabaseName.empty() ? name : rtl::IncluiBarra(DatabaseName) + name;
  path = rtl::NativePath(path);
  if (rtl::ExtractFileExt(path).empty()) path += ".db";
  return path;
}

std::string TTable::TablePath() const { return session_->Env().resolve(GivenPath()); }

bool TTable::Exists() const { return paradox::Table::Exists(TablePath(), &session_->Env()); }

// The steps run in this order: open the file, reset the state, create the fields, choose the
// index, count the rows, read the index definitions, register with the session.
void TTable::InternalOpen() {
  if (TableName.empty()) Error("Table name is missing");
  // The engine finds the stored name itself.
  std::string path = GivenPath();
  // Exclusive wins over ReadOnly when both are set.
  auto mode = Exclusive  ? paradox::OpenMode::Exclusive
              : ReadOnly ? paradox::OpenMode::ReadOnly
                         : paradox::OpenMode::Shared;
  try {
    table_ = paradox::Table::Open(path, mode, &session_->Env());
  } catch (const paradox::EParadox& e) {
    // The session's password handler runs for an encrypted table, but the open still fails with
    // the engine's error.
    if (e.code() == paradox::ErrorCode::EncryptedTable && session_->OnPassword) session_->OnPassword(*session_);
    ThrowEngineError(e);
  }
  *st_ = Impl();
  ClearFields();
  for (int i = 0; i < table_->fieldCount(); ++i) {
    const auto& f = table_->field(i);
    // Only Alpha, Bytes and BCD fields carry a size into the dataset field.
    int size = f.type == FieldType::Alpha || f.type == FieldType::Bytes || f.type == FieldType::BCD ? f.size : 0;
    AddField(f.name, FieldTypeOf(f.type), size);
  }
  // Index field names win over an index name. InternalOpen uses whichever of the two setters
  // stored while the table was closed.
  try {
    if (!indexFieldNames_.empty())
      SetIndexFieldNames(indexFieldNames_);
    else if (!indexName_.empty())
      SetIndexName(indexName_);
  } catch (...) {
    // A bad index name leaves the table closed rather than half open.
    table_.reset();
    throw;
  }
  computeRange();
  IndexDefs.Update();
  session_->RegisterDataSet(this);
}

// The edit lock, the allocation lock and the transaction are let go while table_ still exists,
// since each needs it.
void TTable::InternalClose() {
  st_->editLock.release();
  releaseAllocation();
  if (table_ && st_->joinedGen) table_->leave();
  table_.reset();
  *st_ = Impl();
  session_->UnregisterDataSet(this);
}

// Called when the session's transaction ends.
void TTable::TransactionEnded() {
  if (table_ && st_->joinedGen) table_->leave();
  st_->joinedGen = 0;
  // The allocation lock ended with the transaction, so releaseAllocation must not unlock it again.
  st_->allocHeld = false;  // the transaction held it
}

// Must run before every write. A new transaction generation means a new transaction: the old one
// is left before the new one is joined.
void TTable::joinTransaction() {
  paradox::Transaction* tx = session_->Transaction();
  uint64_t gen = session_->TransactionGeneration();
  if (tx && st_->joinedGen != gen) {
    if (st_->joinedGen) table_->leave();
    EngineCall([&] { table_->join(*tx); });
    st_->joinedGen = gen;
  } else if (!tx && st_->joinedGen) {
    TransactionEnded();
  }
}

// ---------------------------------------------------------------- values

namespace {

// The first branch reads Alpha, Money and Number straight from the record bytes: all-blank bytes
// are null, and Alpha text stops at its first NUL within the field size before code-page
// conversion. Dates become day numbers counted from the dataset epoch, and times become fractions
// of a day.
Variant ValueOf(const Record& r, int i) {
  // The plain types straight from the stored bytes: every row read goes through here.
  const paradox::FieldDesc& f = r.schema().fields[i];
  if (f.type == FieldType::Alpha || f.type == FieldType::Money || f.type == FieldType::Number) {
    const uint8_t* p = r.fieldData(i);
    if (paradox::codec::IsBlank(p, static_cast<size_t>(f.size))) return std::monostate{};
    if (f.type != FieldType::Alpha) return paradox::codec::GetDouble(p);
    size_t n = 0;
    while (n < static_cast<size_t>(f.size) && p[n]) ++n;
    return paradox::CodePageToUtf8(r.schema().codePage, std::string_view(reinterpret_cast<const char*>(p), n));
  }
  if (r.isNull(i)) return std::monostate{};
  switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FmtMemo:
      return r.getString(i);
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      return r.getInt(i);
    case FieldType::Money:
    case FieldType::Number:
      return r.getDouble(i);
    case FieldType::BCD:
      return std::strtod(r.getBcd(i).c_str(), nullptr);
    case FieldType::Logical:
      return r.getBool(i);
    case FieldType::Date:
      return static_cast<double>(r.getDate(i) - paradox::kDateTimeEpochDays);
    case FieldType::Time:
      return r.getTime(i) / kMsPerDay;
    case FieldType::Timestamp:
      return r.getTimestamp(i) / kMsPerDay - paradox::kDateTimeEpochDays;
    default:
      // Bytes, blobs and any other type come back as raw byte strings.
      return r.getBytes(i);
  }
}

}  // namespace

void TTable::toRow(const Record& r, Row& out) const {
  int n = r.fieldCount();
  out.resize(n);
  for (int i = 0; i < n; ++i) out[i] = ValueOf(r, i);
}

// Only the listed fields are read; every other field of out is null.
void TTable::InternalReadFields(int64_t pos, const std::vector<int>& fields, Row& out) {
  const Record& r = recordAt(pos);
  out.assign(FieldCount(), Variant{});
  for (int f : fields) out[f] = ValueOf(r, f);
}

// Writes row into r field by field. A null value clears the field. Fields past the end of row keep
// what r already held, which InternalUpdate relies on.
void TTable::fromRow(const Row& row, Record& r) const {
  for (int i = 0; i < r.fieldCount() && i < static_cast<int>(row.size()); ++i) {
    const Variant& v = row[i];
    if (std::holds_alternative<std::monostate>(v)) {
      r.clear(i);
      continue;
    }
    const TField& f = *Fields(i);
    switch (r.schema().fields[i].type) {
      case FieldType::Alpha:
      case FieldType::Memo:
      case FieldType::FmtMemo:
        r.setString(i, f.TextOf(v));
        break;
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc:
        r.setInt(i, std::get<int64_t>(f.Convert(v)));
        break;
      case FieldType::Money:
      case FieldType::Number:
        r.setDouble(i, std::get<double>(f.Convert(v)));
        break;
      case FieldType::BCD: {
        char buf[64];
        // BCD goes in as text printed with the field's size as the number of decimals.
        std::snprintf(buf, sizeof buf, "%.*f", r.schema().fields[i].size, std::get<double>(f.Convert(v)));
        r.setBcd(i, buf);
        break;
      }
      case FieldType::Logical:
        r.setBool(i, std::get<bool>(f.Convert(v)));
        break;
      case FieldType::Date:
        // The day number is floored, so any time of day in a date value is dropped.
        r.setDate(i, static_cast<int32_t>(std::floor(std::get<double>(f.Convert(v)))) + paradox::kDateTimeEpochDays);
        break;
      case FieldType::Time: {
        double d = std::get<double>(f.Convert(v));
        // Only the fraction of the day is kept: 1.25 becomes 0.25 * 86400000 = 21600000 ms.
        r.setTime(i, static_cast<int32_t>(std::llround((d - std::floor(d)) * kMsPerDay)));
        break;
      }
      case FieldType::Timestamp:
        r.setTimestamp(i, std::round((std::get<double>(f.Convert(v)) + paradox::kDateTimeEpochDays) * kMsPerDay));
        break;
      default:
        r.setBytes(i, std::get<std::string>(v));
    }
  }
}

// A search key: the first count fields of the index take their values from key, and all other
// fields stay null.
Record TTable::keyRecord(const Row& key, const std::vector<int>& fields, int count) const {
  Record r = table_->newRecord();
  Row row(FieldCount());
  for (int k = 0; k < count && k < static_cast<int>(fields.size()); ++k) row[fields[k]] = key[fields[k]];
  EngineCall([&] { fromRow(row, r); });
  return r;
}

// ---------------------------------------------------------------- positions

// Also notes the change sequence the count stands on (read first: a write in
// between makes the count newer, never older, and the next read counts again).
void TTable::computeRange() {
  // The numeric view applies only when the current index has exactly one field, that field is
  // Alpha, and its name matches numericField_ ignoring case.
  const std::vector<int> fields = IndexFieldList();
  const bool view = !numericField_.empty() && fields.size() == 1 && table_->field(fields[0]).type == FieldType::Alpha &&
                    rtl::SameText(table_->field(fields[0]).name, numericField_);
  // Cleared first, so a failed build leaves plain index positions.
  st_->view = false;
  if (view) {
    EngineCall([&] {
      paradox::Table::ReadScope scope(*table_);  // the rows put in order are the rows counted
      countRange();
      buildView();
    });
  } else {
    countRange();
  }
}

// The rows of the range: from lo to hi of the index, noting the change sequence.
void TTable::countRange() {
  // With no range, the whole table is counted: lo is 0 and hi is the record count.
  if (!st_->hasRange) {
    st_->lo = 0;
    EngineCall([&] {
      st_->seen = table_->changeSequence();
      st_->hi = static_cast<int64_t>(table_->recordCount());
    });
    return;
  }
  std::vector<int> fields = IndexFieldList();
  // Range keys longer than the index are cut to the index's fields; an empty start or end key
  // leaves that side open.
  int n = static_cast<int>(std::min(fields.size(), st_->rangeStart.size()));
  Row start(FieldCount()), end(FieldCount());
  for (int k = 0; k < n; ++k) start[fields[k]] = st_->rangeStart[k];
  int m = static_cast<int>(std::min(fields.size(), st_->rangeEnd.size()));
  for (int k = 0; k < m; ++k) end[fields[k]] = st_->rangeEnd[k];
  EngineCall([&] {
    paradox::Table::ReadScope scope(*table_);
    st_->seen = table_->changeSequence();
    uint32_t count = table_->recordCount();
    st_->lo = n ? table_->seek(st_->order, keyRecord(start, fields, n), n, paradox::SeekMode::Nearest) : 0;
    int64_t hi = m ? table_->seek(st_->order, keyRecord(end, fields, m), m, paradox::SeekMode::Nearest) : count;
    Row row;
    // The end key is inclusive. From the end key's nearest position, hi moves past every row whose
    // range fields equal the end key, so rows equal to the end stay in the range.
    while (m && hi < count) {  // past the rows equal to the end key
      toRow(table_->readRow(st_->order, static_cast<uint32_t>(hi)), row);
      bool equal = true;
      for (int k = 0; k < m && equal; ++k) equal = CompareValues(row[fields[k]], end[fields[k]]) == 0;
      if (!equal) break;
      ++hi;
    }
    // A start key after the end key gives an empty range rather than a negative count.
    st_->hi = std::max(hi, st_->lo);
  });
}

// Reads the key text of each row in the range and sorts the rows by CompareCodes. The stable sort
// keeps index order among equal codes and among blank or non-digit texts. Example: index rows
// "10", "9", "A" at lo give order [1,0,2], viewAt lo+[1,0,2], viewPos[1]=0, viewPos[0]=1, and
// viewKey "9", "10", "A".
void TTable::buildView() {
  Impl& s = *st_;
  const int field = IndexFieldList()[0];
  const paradox::Schema& schema = *table_->schema();
  const size_t size = size_t(schema.recordSize), at = size_t(schema.offsets[field]);
  const size_t width = size_t(schema.fields[field].size);
  const uint32_t n = uint32_t(s.hi - s.lo);
  s.viewKey.clear();
  s.viewKey.reserve(n);
  std::vector<uint8_t> bytes;
  // Raw row bytes are read 4096 rows at a time, and each key is cut at its offset within the
  // record.
  for (uint32_t from = 0; from < n; from += 4096) {
    bytes.clear();
    const uint32_t got =
        table_->readRowBytes(s.order, uint32_t(s.lo) + from, std::min<uint32_t>(4096, n - from), bytes);
    for (uint32_t r = 0; r < got; ++r) {
      const char* p = reinterpret_cast<const char*>(bytes.data() + r * size + at);
      s.viewKey.push_back(paradox::CodePageToUtf8(schema.codePage, std::string_view(p, strnlen(p, width))));
    }
    // A read that returns no rows ends the loop; the size check below then reports the shortfall.
    if (got == 0) break;
  }
  if (s.viewKey.size() != n) Error("Record not found");
  std::vector<uint32_t> order(n);
  for (uint32_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return CompareCodes(s.viewKey[a], s.viewKey[b]) < 0; });
  std::vector<std::string> keys(n);
  s.viewAt.resize(n);
  s.viewPos.resize(n);
  for (uint32_t k = 0; k < n; ++k) {
    s.viewAt[k] = uint32_t(s.lo) + order[k];
    s.viewPos[order[k]] = k;
    keys[k] = std::move(s.viewKey[order[k]]);
  }
  s.viewKey = std::move(keys);
  s.view = true;
}

int64_t TTable::absOf(int64_t pos) const { return st_->view ? int64_t(st_->viewAt[size_t(pos)]) : pos + st_->lo; }

// Returns -1 for a row outside the range.
int64_t TTable::fromAbs(int64_t abs) const {
  if (st_->view) return abs >= st_->lo && abs < st_->hi ? int64_t(st_->viewPos[size_t(abs - st_->lo)]) : -1;
  if (st_->hasRange && (abs < st_->lo || abs >= st_->hi)) return -1;
  return abs - st_->lo;
}

// Counted again whenever the table changes (InternalSync, writes, Refresh), so
// asking is free.
int64_t TTable::InternalRecordCount() { return st_->hi - st_->lo; }

// Serves a row from the cache, or reads a new block starting at the row asked for. A read that
// continues right after the cached block grows the block fourfold up to kReadAhead; any other read
// starts again at one row.
const Record& TTable::recordAt(int64_t pos) {
  // In the view, positions past the rows that were sorted can only come from a change since
  // counting.
  if (st_->view && (pos < 0 || pos >= st_->hi - st_->lo)) {
    // Past the rows put in order: another writer's rows, or none.
    if (EngineCall([&] { return table_->changeSequence(); }) != st_->seen) throw ERowsMoved();
    Error("Record not found");
  }
  int64_t abs = absOf(pos);
  Impl& s = *st_;
  if (s.cacheOrder != s.order || abs < s.cacheFrom || abs >= s.cacheFrom + static_cast<int64_t>(s.cache.size())) {
    bool sequential = s.cacheOrder == s.order && abs == s.cacheFrom + static_cast<int64_t>(s.cache.size());
    s.ahead = sequential ? std::min(s.ahead * 4, kReadAhead) : 1;
    s.dropCache();
    bool moved = false;
    EngineCall([&] {
      table_->readRows(s.order, static_cast<uint32_t>(abs), s.ahead, s.cache);
      // If the sequence differs from the one noted at counting, positions may have shifted, so the
      // rows are dropped and the caller must count again.
      moved = table_->changeSequence() != s.seen;  // the rows may not be those counted
    });
    if (moved) {
      s.dropCache();
      throw ERowsMoved();
    }
    if (s.cache.empty()) Error("Record not found");
    s.cacheOrder = s.order;
    s.cacheFrom = abs;
  }
  return s.cache[static_cast<size_t>(abs - s.cacheFrom)];
}

int64_t TTable::positionOf(const Record& r) {
  int64_t p = EngineCall([&] { return table_->rowOf(st_->order, r); });
  return p < 0 ? -1 : fromAbs(p);
}

// Counting and finding share one read lock, so the position found belongs to the count just made.
int64_t TTable::countAndFind(const Record& r) {
  int64_t p = -1;
  EngineCall([&] {
    paradox::Table::ReadScope scope(*table_);  // one read lock for both
    computeRange();
    p = positionOf(r);
  });
  return p;
}

void TTable::InternalReadRow(int64_t pos, Row& out) { toRow(recordAt(pos), out); }

void TTable::InternalCurrentLoaded(int64_t pos) { st_->current = recordAt(pos); }

// The bookmark is the stored record bytes followed by the 8 bytes of its record number. The
// current record is used when it is at hand, so nothing is read.
TBookmark TTable::InternalBookmark(int64_t pos, const Row&) {
  const Record& r = pos == CurrentPos() && Loaded(st_->current) ? st_->current : recordAt(pos);
  int64_t recNo = r.recNo();
  TBookmark b(reinterpret_cast<const char*>(r.data().data()), r.data().size());
  b.append(reinterpret_cast<const char*>(&recNo), sizeof recNo);
  return b;
}

// A bookmark of the wrong length, e.g. from a table with another record size, is not found rather
// than misread.
int64_t TTable::InternalFindBookmark(const TBookmark& b) {
  Record r = table_->newRecord();
  if (b.size() != r.data().size() + sizeof(int64_t)) return -1;
  std::memcpy(r.mutableData().data(), b.data(), r.data().size());
  int64_t recNo;
  std::memcpy(&recNo, b.data() + r.data().size(), sizeof recNo);
  r.setRecNo(recNo);
  return positionOf(r);
}

// Does nothing while the change sequence is unchanged. Otherwise it counts again and finds the
// current row in the new count.
void TTable::InternalSync() {
  if (!table_) return;
  uint64_t seq = EngineCall([&] { return table_->changeSequence(); });
  if (seq == st_->seen) return;
  st_->dropCache();
  computeRange();
  if (CurrentPos() < 0 || !Loaded(st_->current)) {
    Reposition(-1);
    return;
  }
  int64_t p = positionOf(st_->current);
  if (p >= 0) {
    Reposition(p);
    return;
  }
  // Deleted (or moved out of the range) by another writer: stand where it stood.
  if (st_->view) {
    Row row;
    toRow(st_->current, row);
    RepositionGone(viewSeek(row, 1, true));
    return;
  }
  // The row is gone: the cursor stands at the place it would take in the order, clamped into the
  // range.
  int64_t place = EngineCall([&] { return table_->placeOf(st_->order, st_->current); });
  RepositionGone(std::clamp<int64_t>(place - st_->lo, 0, st_->hi - st_->lo));
}

void TTable::InternalRefresh() {
  st_->dropCache();
  computeRange();
}

// ---------------------------------------------------------------- orders

void TTable::setOrder(int order) {
  if (!Active()) {  // while opening
    st_->order = order;
    st_->dropCache();
    st_->hasRange = false;
    return;
  }
  // The bookmark is taken before the order changes, so the same row can be found again in the new
  // order.
  TBookmark b = Active() && CurrentPos() >= 0 && State() == TDataSetState::dsBrowse ? GetBookmark() : TBookmark();
  st_->order = order;
  st_->dropCache();
  // A range belongs to the index it was set on, so changing the order drops it.
  st_->hasRange = false;
  computeRange();
  Resync(b.empty() ? -1 : InternalFindBookmark(b));
}

// On a closed table the names are only stored for InternalOpen. An empty or blank list selects
// order 0. Names and index name exclude each other.
void TTable::SetIndexFieldNames(std::string_view fields) {
  if (!table_) {
    indexFieldNames_ = std::string(fields);
    indexName_.clear();
    return;
  }
  if (Active()) CheckBrowseMode();
  int order = 0;
  if (!rtl::Trim(fields).empty()) {
    std::vector<int> list = ParseFieldList(fields);
    order = table_->findOrder(list);
    // The error is raised before any state changes, so the old order stays in effect.
    if (order < 0) Error("No index for fields '" + std::string(fields) + "'");
  }
  indexFieldNames_ = std::string(fields);
  indexName_.clear();
  setOrder(order);
}

void TTable::SetIndexName(std::string_view name) {
  if (!table_) {
    indexName_ = std::string(name);
    indexFieldNames_.clear();
    return;
  }
  if (Active()) CheckBrowseMode();
  int order = 0;
  if (!name.empty()) {
    order = table_->findOrderByName(name);
    if (order < 0) Error("Index does not exist. Index: " + std::string(name));
  }
  indexName_ = std::string(name);
  indexFieldNames_.clear();
  setOrder(order);
}

// Applying the current order again makes computeRange build or drop the numeric view.
void TTable::SetNumericOrder(std::string_view field) {
  if (rtl::SameText(field, numericField_)) return;
  if (Active()) CheckBrowseMode();
  numericField_ = std::string(field);
  if (table_) setOrder(st_->order);
}

std::vector<int> TTable::IndexFieldList() const {
  if (!table_) return {};
  return table_->order(st_->order).fields;
}

TField* TTable::FindAutoIncField() const {
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i)->DataType() == TFieldType::ftAutoInc) return Fields(i);
  return nullptr;
}

// Each value is converted to the type of its index field; values beyond the index's field count
// are ignored.
void TTable::SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end) {
  CheckBrowseMode();
  std::vector<int> fields = IndexFieldList();
  if (fields.empty()) Error("No index currently active");
  auto convert = [&](const std::vector<Variant>& v) {
    Row r;
    for (size_t k = 0; k < v.size() && k < fields.size(); ++k) r.push_back(Fields(fields[k])->Convert(v[k]));
    return r;
  };
  st_->rangeStart = convert(start);
  st_->rangeEnd = convert(end);
  st_->hasRange = true;
  st_->dropCache();
  computeRange();
  Resync(-1);
}

void TTable::CancelRange() {
  CheckBrowseMode();
  if (!st_->hasRange) return;
  TBookmark b = GetBookmark();
  st_->hasRange = false;
  computeRange();
  Resync(b.empty() ? -1 : InternalFindBookmark(b));
}

bool TTable::HasRange() const { return st_->hasRange; }

// ---------------------------------------------------------------- search

int64_t TTable::InternalSeek(const Row& key, int count, bool nearest) {
  std::vector<int> fields = IndexFieldList();
  if (fields.empty()) return TDataSet::InternalSeek(key, count, nearest);
  // With the numeric view on and at least one key field, the search goes through viewSeek.
  if (st_->view && count > 0) return viewSeek(key, count, nearest);
  Record k = keyRecord(key, fields, count);
  int64_t p = EngineCall([&] {
    return table_->seek(st_->order, k, count, nearest ? paradox::SeekMode::Nearest : paradox::SeekMode::Exact);
  });
  if (nearest) return std::clamp<int64_t>(p - st_->lo, 0, st_->hi - st_->lo);
  if (p < 0 || (st_->hasRange && (p < st_->lo || p >= st_->hi))) return -1;
  return p - st_->lo;
}

// A text equal to the key is found by the index (equal texts stand together in
// the numeric order too); the nearest row of a code of digits by its number,
// that of another text by the index among the other texts.
int64_t TTable::viewSeek(const Row& key, int count, bool nearest) {
  const int field = IndexFieldList()[0];
  const Impl& s = *st_;
  const int64_t n = s.hi - s.lo;
  if (!nearest) {
    Record k = keyRecord(key, {field}, count);
    const int64_t p = EngineCall([&] { return table_->seek(s.order, k, 1, paradox::SeekMode::Exact); });
    return p < 0 ? -1 : fromAbs(p);
  }
  const bool blank = std::holds_alternative<std::monostate>(key[field]);
  const std::string text = blank ? std::string() : Fields(field)->TextOf(key[field]);
  auto before = [](const std::string& row, const std::string& wanted) { return CompareCodes(row, wanted) < 0; };
  if (CodeGroup(text) != 2)
    return std::lower_bound(s.viewKey.begin(), s.viewKey.end(), text, before) - s.viewKey.begin();
  Record k = keyRecord(key, {field}, count);
  const int64_t p = EngineCall([&] { return table_->seek(s.order, k, 1, paradox::SeekMode::Nearest); });
  const auto others = std::lower_bound(s.viewKey.begin(), s.viewKey.end(), text, before) - s.viewKey.begin();
  return std::lower_bound(s.viewAt.begin() + others, s.viewAt.begin() + n, p) - s.viewAt.begin();
}

// Returns -2 when the index cannot answer, leaving the caller to decide by scanning; the comment
// at the catch below says so.
int64_t TTable::InternalLocate(const std::vector<int>& fields, const Row& values, TLocateOptions options) {
  // In the numeric view an empty text counts as null, as ValueOf reads a blank Alpha field.
  if (st_->view && fields.size() == 1 && fields == IndexFieldList()) {
    // The texts are at hand in the view's order: the first that matches.
    const TField& f = *Fields(fields[0]);
    for (size_t k = 0; k < st_->viewKey.size(); ++k) {
      const Variant v = st_->viewKey[k].empty() ? Variant{} : Variant(st_->viewKey[k]);
      if (MatchValue(f, v, values[0], options)) return int64_t(k);
    }
    return -1;
  }
  if (options & loCaseInsensitive) return -2;
  int order = table_->findOrder(fields);
  if (order < 0) return -2;
  const auto& def = table_->order(order);
  // Seeks work only on ascending, case-sensitive indexes.
  if (def.descending || def.caseInsensitive) return -2;
  Row key(FieldCount());
  for (size_t k = 0; k < fields.size(); ++k) key[fields[k]] = values[k];
  Record kr;
  try {
    kr = keyRecord(key, def.fields, static_cast<int>(fields.size()));
  } catch (const EDatabaseError&) {
    return -2;  // a value the field cannot hold: let the scan decide
  }
  int n = static_cast<int>(fields.size());
  // A partial key compares as a prefix.
  auto mode = options & loPartialKey ? paradox::SeekMode::Prefix : paradox::SeekMode::Exact;
  Record found;  // the seek reads the row it finds in the same engine read
  int64_t p = EngineCall([&] { return table_->seekRecord(order, kr, n, mode, &found); });
  if (p < 0) return -1;
  // A row found through another index is located again in the current order.
  int64_t pos = order == st_->order ? fromAbs(p) : positionOf(found);
  if (pos < 0) return -2;
  // The row just found becomes a one-row cache at its position.
  st_->dropCache();  // the row just read is the one the cursor loads next
  st_->cache.push_back(std::move(found));
  st_->cacheOrder = st_->order;
  st_->cacheFrom = absOf(pos);
  return pos;
}

// ---------------------------------------------------------------- writing

void TTable::InternalEdit(int64_t pos, Row& row) {
  joinTransaction();
  Record rec = pos == CurrentPos() && Loaded(st_->current) ? st_->current : recordAt(pos);
  paradox::RecordLock lock = EngineCall([&] { return table_->lockRecord(rec); });
  int64_t at = -1;  // the fresh row's place in the current order, when found there
  Record fresh = EngineCall([&] {
    paradox::Table::ReadScope scope(*table_);
    if (!table_->keyed()) {
      if (rec.recNo() < 0 || rec.recNo() >= table_->recordCount()) return Record();
      return table_->readRow(0, static_cast<uint32_t>(rec.recNo()));
    }
    at = table_->rowOf(st_->order, rec);
    return at < 0 ? Record() : table_->readRow(st_->order, static_cast<uint32_t>(at));
  });
  if (!Loaded(fresh)) Error("Record/Key deleted.");
  st_->dropCache();
  // editRec keeps the row as locked; InternalUpdate passes it to the engine as the old image.
  st_->editRec = fresh;
  st_->current = fresh;
  st_->editLock = std::move(lock);
  st_->editing = true;
  toRow(fresh, row);
  // A keyed table found the row in the current order already: no second search.
  int64_t p = at < 0 ? positionOf(fresh) : fromAbs(at);
  // The cursor follows the row when other writers moved it.
  if (p >= 0 && p != pos) Reposition(p);
}

// Inside a joined transaction the lock passes to the transaction and is held until it ends.
void TTable::InternalReleaseEdit() {
  if (st_->editing) {
    if (st_->joinedGen && session_->InTransaction())
      session_->Transaction()->keepUntilEnd(std::make_shared<paradox::RecordLock>(std::move(st_->editLock)));
    else
      st_->editLock.release();
    st_->editing = false;
  }
  releaseAllocation();
}

// The cursor position after insertion is where the new row counts; -1 when it cannot be found,
// e.g. outside the range.
int64_t TTable::InternalInsert(Row& row) {
  joinTransaction();
  Record r = table_->newRecord();
  EngineCall([&] {
    fromRow(row, r);
    table_->insert(r);
  });
  st_->dropCache();
  st_->current = r;  // what the dataset re-finds should it count again
  return findPosted(r, -1);
}

int64_t TTable::findPosted(const Record& r, int64_t fallback) {
  // The row is stored once the engine returned: a disk that fails the read placing the cursor
  // on it does not take that back (the next read meets the error).
  try {
    const int64_t p = countAndFind(r);
    return p >= 0 ? p : fallback;
  } catch (const EDatabaseError&) {
    return fallback;
  }
}

int64_t TTable::InternalUpdate(int64_t pos, const Row&, Row& newRow) {
  joinTransaction();
  // The new record starts as a copy of the locked one, so fields newRow does not reach keep their
  // stored values.
  Record r = st_->editRec;
  EngineCall([&] {
    fromRow(newRow, r);
    table_->update(st_->editRec, r);
  });
  st_->dropCache();
  st_->current = r;
  return findPosted(r, pos);
}

// The record to delete is chosen in this order: the edited record, then the current record, then
// the row at pos.
void TTable::InternalDelete(int64_t pos, const Row&) {
  joinTransaction();
  Record rec = st_->editing ? st_->editRec : pos == CurrentPos() && Loaded(st_->current) ? st_->current : recordAt(pos);
  EngineCall([&] {
    paradox::RecordLock lock;
    if (!st_->editing) lock = table_->lockRecord(rec);  // another holder's lock refuses the delete
    table_->remove(rec);
    // Deleted inside a transaction, the row is not gone for good before it ends: its lock stays
    // (and goes with the transaction's others at once).
    if (st_->joinedGen && session_->InTransaction())
      session_->Transaction()->keepUntilEnd(std::make_shared<paradox::RecordLock>(std::move(lock)));
  });
  st_->dropCache();
  computeRange();
}

// Only checks that the table is open.
void TTable::FlushBuffers() {
  // A posted row is durable when Post returns: the engine synced its journal, and recovery puts
  // the row in the table files whatever happens to them. Syncing the files themselves here would
  // cost two or three disk flushes per row for nothing.
  CheckActive();
}

// Emptying needs browse mode and an exclusive open.
void TTable::EmptyTable() {
  CheckBrowseMode();
  if (!Exclusive) Error("Table must be opened exclusively to be emptied");
  joinTransaction();
  EngineCall([&] { table_->emptyTable(); });
  st_->dropCache();
  computeRange();
  Resync(-1);
}

// Returns one more than the largest value of the field. The allocation lock taken first stays held
// after success, so the number can be used before others ask, and is released on failure. Null
// counts as 0, Alpha text is parsed by strtoll, and Money and Number are rounded.
int64_t TTable::NextNumber(std::string_view fieldName) {
  CheckActive();
  int field = FieldByName(fieldName)->Index();
  LockAllocation();
  try {
    return EngineCall([&] {
      paradox::Table::ReadScope scope(*table_);
      auto value = [&](const Record& r) -> int64_t {
        if (r.isNull(field)) return 0;
        FieldType t = r.schema().fields[field].type;
        if (t == FieldType::Alpha) return std::strtoll(r.getString(field).c_str(), nullptr, 10);
        if (t == FieldType::Money || t == FieldType::Number) return std::llround(r.getDouble(field));
        return r.getInt(field);
      };
      uint32_t n = table_->recordCount();
      int order = table_->findOrder({field});
      // An ascending index on a non-Alpha field has its largest value in the last row; an empty
      // table gives 1.
      if (order >= 0 && !table_->order(order).descending && table_->field(field).type != FieldType::Alpha)
        return n ? value(table_->readRow(order, n - 1)) + 1 : 1;
      // Otherwise every row is scanned, 512 at a time. Texts "7", "12" and "X" give 12 + 1 = 13,
      // and best starting at 0 means all-negative values still give 1.
      int64_t best = 0;
      std::vector<Record> rows;
      for (uint32_t from = 0; from < n; from += 512) {
        table_->readRows(0, from, 512, rows);
        for (const auto& r : rows) best = std::max(best, value(r));
      }
      return best + 1;
    });
  } catch (...) {
    releaseAllocation();
    throw;
  }
}

void TTable::LockAllocation() {
  CheckActive();
  joinTransaction();
  EngineCall([&] { table_->lockAllocation(); });
  // Inside a transaction the transaction holds the lock, so this table does not mark it held.
  if (!session_->InTransaction()) st_->allocHeld = true;
}

// The flag is cleared before unlocking, so a failed unlock is not tried again, and its errors are
// dropped.
void TTable::releaseAllocation() {
  if (st_->allocHeld && table_) {
    st_->allocHeld = false;
    try {
      table_->unlockAllocation();
    } catch (...) {
    }
  }
}

}  // namespace bde
