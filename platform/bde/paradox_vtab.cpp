#include "platform/bde/paradox_vtab.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bde/collation.h"
#include "platform/bde/errors.h"
#include "platform/bde/kept_buffers.h"
#include "platform/paradox/format/table.h"

namespace bde::sql {
namespace {

using paradox::FieldType;
using paradox::Record;

ColType ColTypeOf(FieldType t) {
  switch (t) {
    case FieldType::Alpha:
      return ColType::Text;
    case FieldType::Memo:
    case FieldType::FmtMemo:
      return ColType::Memo;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      return ColType::Integer;
    case FieldType::Number:
    case FieldType::BCD:
      return ColType::Real;
    case FieldType::Money:
      return ColType::Money;
    case FieldType::Date:
      return ColType::Date;
    case FieldType::Time:
      return ColType::Time;
    case FieldType::Timestamp:
      return ColType::Timestamp;
    case FieldType::Logical:
      return ColType::Boolean;
    default:
      return ColType::Blob;
  }
}

struct VTab {
  sqlite3_vtab base{};
  ParadoxModule* module = nullptr;
  std::unique_ptr<paradox::Table> table;
  std::shared_ptr<const paradox::Schema> schema;
  // The hidden columns after the fields: each text field again, under the Portuguese collation.
  std::vector<int> twinOf;
  // The names of its code page in that order, from their stored bytes; made at the first need.
  bool orderTried = false;
  std::optional<PortugueseByteOrder> byteOrder;
  const PortugueseByteOrder* names() {
    if (!orderTried) {
      orderTried = true;
      const uint16_t cp = schema->codePage;
      byteOrder =
          PortugueseByteOrder::Make([cp](char b) { return paradox::CodePageToUtf8(cp, std::string_view(&b, 1)); });
    }
    return byteOrder ? &*byteOrder : nullptr;
  }
};

// One step of a plan: a constraint's operator on the k-th field of the order.
struct Step {
  char op;  // 'E' =, 'g' >, 'G' >=, 'l' <, 'L' <=
  int key;  // position of the field in the order's fields
};

// Rows are kept as their stored bytes, side by side: a cursor reads many rows
// and decodes only the fields SQLite asks for.
struct Cursor {
  sqlite3_vtab_cursor base{};
  int order = 0;
  uint32_t row = 0, count = 0;
  size_t size = 0;  // bytes of a row
  std::vector<uint8_t> batch;
  uint32_t batchFrom = 0, batchRows = 0;
  uint32_t ahead = 1;  // rows per read: a look-up reads one, a scan reads more and more
  // Bounds on the order's fields, as stored bytes (which compare like the values).
  int eqFields = 0;
  std::string eqKey;    // stored bytes of the equality fields
  int upperField = -1;  // field number with an upper bound
  std::string upper;
  bool upperInclusive = false;
  bool done = false;
  // A cursor looked up again and again (the inner table of a join) reads its
  // order once for the statement and seeks in memory, as SQLite would build a
  // transient index; the rows are read in batches under the read lock, as a scan.
  // Only a table within kBulkLookupBytes (see the header).
  uint32_t lookups = 0;
  int bulkOrder = -1;
  std::vector<uint8_t> all;
  uint32_t allRows = 0;
  Record key;  // reused by every look-up
  // The row whose fields SQLite reads, for the record's decoders; `viewOf` the bytes it holds.
  Record view;
  const uint8_t* viewOf = nullptr;
  // The read lock, held from the first look-up until SQLite closes the cursor (the end of
  // the statement's run), so its reads cost no system call each.
  std::unique_ptr<paradox::Table::ReadScope> scope;
  // The leading `flatFields` fields of every row of `all`, side by side, for binary search.
  int flatFields = 0;
  size_t keyLen = 0;
  std::vector<uint8_t> flat;     // keys longer than 8 bytes
  std::vector<uint64_t> flat64;  // keys that fit 8 bytes, as big-endian numbers
  // Equality look-ups on keys that fit 8 bytes: the first row of each key, by hash (open
  // addressing; UINT32_MAX: empty), the key compared in the row itself.
  std::vector<uint32_t> hash;
  struct KeyPart {
    size_t offset, bytes;
  };
  std::vector<KeyPart> keyParts;  // where the `flatFields` fields stand in a row
  struct Slot {
    uint64_t key;
    uint32_t row;  // UINT32_MAX: empty
  };
  // Equality on fields no order holds: a scan that skips other keys the first time;
  // from the second look-up on, every row of order 0 in `all`, its rows chained by key.
  std::vector<int> keyFields;  // of this filter; empty: no such equality
  std::string want, rowKey;
  bool chained = false;
  uint32_t keyRuns = 0;
  std::vector<int> chainFields;     // fields of the chains built
  std::vector<uint32_t> chainNext;  // the next row of the same key; UINT32_MAX: none
  std::vector<Slot> chainHeads;     // key's hash -> first row of the key
  std::string keys;                 // every row's key, side by side
  std::vector<uint32_t> keyAt;      // where each row's key starts in `keys`
  // Rows in the Portuguese order of one text field: the primary keys in that order (keyBytes
  // each; the row numbers of order 0 in an unkeyed table), each row read by its key when reached,
  // so a row another process changed meanwhile is read as it stands and a row gone is passed over.
  bool collated = false;
  std::vector<uint8_t> ordered;
  size_t keyBytes = 0;
  int orderedField = -1;  // the field `ordered` follows: built once for the statement

  ~Cursor() {
    Keep<KeptKind::InnerRows>(all);
    Keep<KeptKind::InnerHash>(hash);
  }
};

// Stored keys compare as their bytes; up to 8 bytes, as this big-endian number.
uint64_t KeyNumber(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? p[i] : 0);
  return v;
}

constexpr uint32_t kLookupsBeforeBulk = 64;
constexpr int kKeyPlan = -2;       // equality on fields no order holds
constexpr int kCollatedPlan = -3;  // every row, in the Portuguese order of one text field

size_t HashOf(uint64_t key, size_t mask) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

// The key over `flatFields` fields of row i of `all`, as a number (it fits 8 bytes).
uint64_t RowKey64(const Cursor* c, uint32_t i) {
  const uint8_t* row = c->all.data() + size_t(i) * c->size;
  uint8_t key[8];
  uint8_t* out = key;
  for (const Cursor::KeyPart& k : c->keyParts) {
    std::memcpy(out, row + k.offset, k.bytes);
    out += k.bytes;
  }
  return KeyNumber(key, c->keyLen);
}

// The first row of every key of `all`, sorted on it.
void HashKeys(Cursor* c) {
  size_t size = 16;
  while (size < size_t(c->count) * 2) size *= 2;
  TakeKept<KeptKind::InnerHash>(c->hash);
  c->hash.assign(size, UINT32_MAX);
  uint64_t last = 0;
  for (uint32_t i = 0; i < c->count; ++i) {
    const uint64_t key = RowKey64(c, i);
    if (i > 0 && key == last) continue;
    last = key;
    size_t h = HashOf(key, size - 1);
    while (c->hash[h] != UINT32_MAX) h = (h + 1) & (size - 1);
    c->hash[h] = i;
  }
}

VTab* Tab(sqlite3_vtab* v) { return reinterpret_cast<VTab*>(v); }
Cursor* Cur(sqlite3_vtab_cursor* c) { return reinterpret_cast<Cursor*>(c); }

int Fail(sqlite3_vtab* v, const std::string& message) {
  sqlite3_free(v->zErrMsg);
  v->zErrMsg = sqlite3_mprintf("%s", message.c_str());
  return SQLITE_ERROR;
}

std::string QuoteId(const std::string& s) {
  std::string r = "\"";
  for (char c : s) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* module = static_cast<ParadoxModule*>(aux);
  const std::string* path = argc >= 4 ? module->PathOf(argv[3]) : nullptr;
  if (!path) {
    *err = sqlite3_mprintf("tabela não registrada");
    return SQLITE_ERROR;
  }
  auto tab = std::make_unique<VTab>();
  tab->module = module;
  try {
    tab->table = paradox::Table::Open(*path, paradox::OpenMode::ReadOnly);
  } catch (const std::exception& e) {
    *err = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
  std::string ddl = "CREATE TABLE x(";
  for (int i = 0; i < tab->table->fieldCount(); ++i) {
    const auto& f = tab->table->field(i);
    ddl += (i ? ", " : "") + QuoteId(f.name) + " " + DeclType(ColTypeOf(f.type));
  }
  for (int i = 0; i < tab->table->fieldCount(); ++i) {
    const auto& f = tab->table->field(i);
    if (f.type != FieldType::Alpha) continue;
    ddl += ", " + QuoteId(CollatedTwin(f.name)) + " BLOB HIDDEN";
    tab->twinOf.push_back(i);
  }
  ddl += ")";
  int rc = sqlite3_declare_vtab(db, ddl.c_str());
  if (rc != SQLITE_OK) return rc;
  tab->schema = tab->table->schema();
  module->Connected(argv[3], *tab->schema);
  *out = &tab.release()->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* v) {
  delete Tab(v);
  return SQLITE_OK;
}

bool Usable(FieldType t, bool range) {
  switch (t) {
    case FieldType::Alpha:
      return !range;  // code-page byte order is not SQLite's UTF-8 order
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Date:
    case FieldType::Logical:
      return true;
    default:
      return false;
  }
}

// Kinds whose values SQLite sees can serve as a key: text as SQLite reads it, numbers as doubles.
bool KeyKind(FieldType t) {
  switch (t) {
    case FieldType::Alpha:
    case FieldType::Date:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Logical:
      return true;
    default:
      return false;
  }
}

bool TextKey(FieldType t) { return t == FieldType::Alpha || t == FieldType::Date; }

// No order serves: equalities on other fields are looked up by their values' hash
// (plan "H" and the field numbers); otherwise a scan.
int KeyPlan(paradox::Table& t, sqlite3_index_info* info, double rows) {
  std::vector<int> fields, use;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0 || !KeyKind(t.field(c.iColumn).type)) continue;
    const char* coll = sqlite3_vtab_collation(info, i);
    if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
    if (std::find(fields.begin(), fields.end(), c.iColumn) != fields.end()) continue;
    fields.push_back(c.iColumn);
    use.push_back(i);
  }
  if (fields.empty()) {
    info->idxNum = -1;
    info->estimatedCost = rows * 2;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    return SQLITE_OK;
  }
  std::string plan = "H";
  for (size_t k = 0; k < fields.size(); ++k) {
    info->aConstraintUsage[use[k]].argvIndex = static_cast<int>(k) + 1;
    info->aConstraintUsage[use[k]].omit = 0;
    plan += (k ? "," : "") + std::to_string(fields[k]);
  }
  info->idxNum = kKeyPlan;
  info->idxStr = sqlite3_mprintf("%s", plan.c_str());
  info->needToFreeIdxStr = 1;
  // Dearer than an order's look-up of the same fields: the first run scans, the second builds the hash.
  const double found = std::max(1.0, rows / std::pow(10.0, 2.0 * static_cast<double>(fields.size())));
  info->estimatedRows = static_cast<sqlite3_int64>(found);
  info->estimatedCost = found + 20;
  return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  paradox::Table& t = *Tab(v)->table;
  double rows = std::max<double>(1, t.recordCount());
  int bestOrder = -1, bestEq = 0;
  bool bestRange = false;
  for (int o = 0; o < t.orderCount(); ++o) {
    const auto& def = t.order(o);
    if (def.fields.empty() || def.descending || def.caseInsensitive) continue;
    auto has = [&](int field, bool eq, bool range) {
      for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.iColumn != field) continue;
        const char* coll = sqlite3_vtab_collation(info, i);
        if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
        if (eq && c.op == SQLITE_INDEX_CONSTRAINT_EQ) return true;
        if (range && (c.op == SQLITE_INDEX_CONSTRAINT_GT || c.op == SQLITE_INDEX_CONSTRAINT_GE ||
                      c.op == SQLITE_INDEX_CONSTRAINT_LT || c.op == SQLITE_INDEX_CONSTRAINT_LE))
          return true;
      }
      return false;
    };
    int eq = 0;
    while (eq < static_cast<int>(def.fields.size()) && Usable(t.field(def.fields[eq]).type, false) &&
           has(def.fields[eq], true, false))
      ++eq;
    bool range = eq < static_cast<int>(def.fields.size()) && Usable(t.field(def.fields[eq]).type, true) &&
                 has(def.fields[eq], false, true);
    if (eq * 2 + range > bestEq * 2 + bestRange) bestOrder = o, bestEq = eq, bestRange = range;
  }
  if (bestEq == 0 && !bestRange) {
    // Rows in the order asked of a text field, read as they are needed: no sort of every row
    // before the first one comes (the first page of a long listing).
    const int fields = t.fieldCount();
    if (info->nOrderBy == 1 && !info->aOrderBy[0].desc && info->aOrderBy[0].iColumn >= fields && Tab(v)->names()) {
      const int field = Tab(v)->twinOf[size_t(info->aOrderBy[0].iColumn - fields)];
      info->idxNum = kCollatedPlan;
      info->idxStr = sqlite3_mprintf("C%d", field);
      info->needToFreeIdxStr = 1;
      info->orderByConsumed = 1;
      info->estimatedCost = rows * 2;
      info->estimatedRows = static_cast<sqlite3_int64>(rows);
      return SQLITE_OK;
    }
  }
  if (bestOrder < 0) return KeyPlan(t, info, rows);
  const auto& def = t.order(bestOrder);
  std::string plan;
  int argv = 0;
  for (int k = 0; k < bestEq + (bestRange ? 1 : 0); ++k) {
    int field = def.fields[k];
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (!c.usable || c.iColumn != field || info->aConstraintUsage[i].argvIndex) continue;
      const char* coll = sqlite3_vtab_collation(info, i);
      if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
      char op = 0;
      if (k < bestEq) {
        if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) op = 'E';
      } else if (c.op == SQLITE_INDEX_CONSTRAINT_GT)
        op = 'g';
      else if (c.op == SQLITE_INDEX_CONSTRAINT_GE)
        op = 'G';
      else if (c.op == SQLITE_INDEX_CONSTRAINT_LT)
        op = 'l';
      else if (c.op == SQLITE_INDEX_CONSTRAINT_LE)
        op = 'L';
      if (!op) continue;
      info->aConstraintUsage[i].argvIndex = ++argv;
      info->aConstraintUsage[i].omit = 0;  // SQLite checks again: the plan only narrows the rows read
      plan += op;
      plan += static_cast<char>('0' + k);
      if (k < bestEq) break;  // one equality per field
    }
  }
  info->idxNum = bestOrder;
  info->idxStr = sqlite3_mprintf("%s", plan.c_str());
  info->needToFreeIdxStr = 1;
  double selectivity = bestEq ? std::pow(10.0, 2.0 * bestEq) : 4;
  bool unique = (def.primary || def.unique) && bestEq == static_cast<int>(def.fields.size());
  info->estimatedRows = unique ? 1 : static_cast<sqlite3_int64>(std::max(1.0, rows / selectivity));
  info->estimatedCost = unique ? 1 : std::max(2.0, rows / selectivity) + 10;
  if (unique) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
  return SQLITE_OK;
}

int Open(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  *out = &(new Cursor)->base;
  Tab(v)->module->Opened(*out);
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) {
  Tab(c->pVtab)->module->Closed(c);
  delete Cur(c);
  return SQLITE_OK;
}

// A SQLite value in a field of `r`; false when the value is not of the field's kind.
bool SetValue(Record& r, int field, sqlite3_value* v) {
  int type = sqlite3_value_type(v);
  FieldType ft = r.schema().fields[field].type;
  try {
    switch (ft) {
      case FieldType::Alpha:
        if (type != SQLITE_TEXT) return false;
        r.setString(field, reinterpret_cast<const char*>(sqlite3_value_text(v)));
        return true;
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc:
      case FieldType::Logical: {
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
        double d = sqlite3_value_double(v);
        if (d != std::floor(d)) return false;
        if (ft == FieldType::Logical)
          r.setBool(field, d != 0);
        else
          r.setInt(field, static_cast<int64_t>(d));
        return true;
      }
      case FieldType::Number:
      case FieldType::Money:
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
        r.setDouble(field, sqlite3_value_double(v));
        return true;
      case FieldType::Date: {
        if (type != SQLITE_TEXT || sqlite3_value_bytes(v) != 10) return false;
        int y, m, d;
        if (std::sscanf(reinterpret_cast<const char*>(sqlite3_value_text(v)), "%4d-%2d-%2d", &y, &m, &d) != 3)
          return false;
        r.setDate(field, paradox::DaysFromCivil(y, m, d));
        return true;
      }
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;  // too long, outside the code page, out of range: no index use
  }
}

std::string FieldBytes(const Record& r, int field) {
  const auto& f = r.schema().fields[field];
  return std::string(reinterpret_cast<const char*>(r.fieldData(field)), f.storedBytes());
}

// The stored bytes of the cursor's row; null past the end.
bool FetchCollated(Cursor* c, paradox::Table& t);

const uint8_t* Current(Cursor* c, paradox::Table& t) {
  if (c->collated) {
    if (c->batchRows == 1 && c->batchFrom == c->row) return c->batch.data();
    return c->row < c->count && FetchCollated(c, t) ? c->batch.data() : nullptr;
  }
  if (c->bulkOrder >= 0 && c->bulkOrder == c->order)
    return c->row < c->allRows ? c->all.data() + size_t(c->row) * c->size : nullptr;
  if (c->row < c->batchFrom || c->row >= c->batchFrom + c->batchRows) {
    c->batch.clear();
    c->viewOf = nullptr;  // the buffer is filled again
    c->batchRows = t.readRowBytes(c->order, c->row, c->ahead, c->batch);
    c->ahead = std::min<uint32_t>(c->ahead * 4, 256);
    c->batchFrom = c->row;
    if (c->batchRows == 0) return nullptr;
  }
  return c->batch.data() + size_t(c->row - c->batchFrom) * c->size;
}

// Row c->row of the Portuguese order into the batch, read by its key; false when it is gone.
bool FetchCollated(Cursor* c, paradox::Table& t) {
  const uint8_t* key = c->ordered.data() + size_t(c->row) * c->keyBytes;
  c->batch.clear();
  c->batchRows = 0;
  c->viewOf = nullptr;
  if (t.keyFieldCount() == 0) {
    uint32_t row;
    std::memcpy(&row, key, sizeof row);
    if (t.readRowBytes(0, row, 1, c->batch) != 1) return false;
  } else {
    if (!c->key.schemaPtr()) c->key = t.newRecord();
    std::memcpy(c->key.mutableData().data(), key, c->keyBytes);
    if (!c->view.schemaPtr()) c->view = t.newRecord();
    if (t.seekRecord(0, c->key, t.keyFieldCount(), paradox::SeekMode::Exact, &c->view) < 0) return false;
    c->batch.assign(c->view.data().begin(), c->view.data().end());
  }
  c->batchFrom = c->row;
  c->batchRows = 1;
  return true;
}

// From c->row on, the first row of the Portuguese order still there.
void SkipGone(Cursor* c, paradox::Table& t) {
  while (c->row < c->count && !FetchCollated(c, t)) ++c->row;
  c->done = c->row >= c->count;
}

// Every row's key in the Portuguese order of a text field. The names come from an index that
// leads with the field when there is one (its entries alone, far fewer bytes than the rows),
// else from the rows; equal names keep the order of their keys, as a sort of a scan would.
void BuildCollated(Cursor* c, VTab& vt, int field) {
  paradox::Table& t = *vt.table;
  const paradox::Schema& schema = *vt.schema;
  const PortugueseByteOrder& order = *vt.names();
  const bool keyed = t.keyFieldCount() > 0;
  c->keyBytes = keyed ? size_t(schema.keySize()) : sizeof(uint32_t);
  int source = 0;
  size_t entry = size_t(schema.recordSize), nameAt = size_t(schema.offsets[size_t(field)]), keyAt = 0;
  for (int o = 1; keyed && o < t.orderCount(); ++o) {
    const auto& def = t.order(o);
    if (def.fields.empty() || def.fields[0] != field) continue;
    source = o;
    entry = t.indexEntryBytes(o);
    nameAt = 0;
    for (int f : def.fields) keyAt += size_t(schema.fields[size_t(f)].storedBytes());
    break;
  }
  const size_t width = size_t(schema.fields[size_t(field)].storedBytes());
  struct Item {
    uint64_t hi, lo;  // the first sixteen primary weights
    uint32_t at;      // the row's place in the source (its key's order among equal names)
    bool text;        // false: a blank field, SQL's NULL, first
  };
  std::vector<Item> items;
  std::string names;
  std::vector<uint32_t> nameAt32{0};
  std::vector<uint8_t> keys, buf;
  const size_t expected = t.recordCount();
  items.reserve(expected);
  nameAt32.reserve(expected + 1);
  names.reserve(expected * width);  // pages are touched only as names fill them
  keys.reserve(expected * c->keyBytes);
  for (uint32_t from = 0;; from += 4096) {
    buf.clear();
    const uint32_t got = source ? t.readIndexEntries(source, from, 4096, buf) : t.readRowBytes(0, from, 4096, buf);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* p = buf.data() + size_t(i) * entry;
      const char* name = reinterpret_cast<const char*>(p + nameAt);
      const size_t len = strnlen(name, width);
      Item it{0, 0, uint32_t(items.size()), !(len == 0 && paradox::codec::IsBlank(p + nameAt, width))};
      uint8_t prefix[16];
      order.prefix(std::string_view(name, len), prefix, sizeof prefix);
      it.hi = KeyNumber(prefix, 8);
      it.lo = KeyNumber(prefix + 8, 8);
      items.push_back(it);
      names.append(name, len);
      nameAt32.push_back(uint32_t(names.size()));
      if (keyed) {
        keys.insert(keys.end(), p + keyAt, p + keyAt + c->keyBytes);
      } else {
        const uint32_t row = from + i;
        keys.insert(keys.end(), reinterpret_cast<const uint8_t*>(&row), reinterpret_cast<const uint8_t*>(&row) + 4);
      }
    }
    if (got < 4096) break;
  }
  auto nameOf = [&](uint32_t k) { return std::string_view(names).substr(nameAt32[k], nameAt32[k + 1] - nameAt32[k]); };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.text != b.text) return b.text;
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    if (a.text) {
      const int cmp = order.compare(nameOf(a.at), nameOf(b.at));
      if (cmp != 0) return cmp < 0;
    }
    return a.at < b.at;
  });
  c->ordered.resize(items.size() * c->keyBytes);
  for (size_t k = 0; k < items.size(); ++k)
    std::memcpy(c->ordered.data() + k * c->keyBytes, keys.data() + size_t(items[k].at) * c->keyBytes, c->keyBytes);
  c->count = uint32_t(items.size());
  c->collated = true;
}

// Stops the scan at the first row past the bounds.
void CheckBounds(Cursor* c, paradox::Table& t, const paradox::Schema& schema) {
  if (c->row >= c->count) {
    c->done = true;
    return;
  }
  if (c->eqFields == 0 && c->upperField < 0) return;
  const uint8_t* r = Current(c, t);
  if (!r) {
    c->done = true;
    return;
  }
  const auto& fields = t.order(c->order).fields;
  size_t at = 0;
  for (int k = 0; k < c->eqFields; ++k) {
    const int f = fields[k];
    size_t n = schema.fields[f].storedBytes();
    if (std::memcmp(r + schema.offsets[f], c->eqKey.data() + at, n) != 0) {
      c->done = true;
      return;
    }
    at += n;
  }
  if (c->upperField >= 0) {
    size_t n = schema.fields[c->upperField].storedBytes();
    int cmp = std::memcmp(r + schema.offsets[c->upperField], c->upper.data(), n);
    if (cmp > 0 || (cmp == 0 && !c->upperInclusive)) c->done = true;
  }
}

// Every row of an order into `all`, for the rest of the statement.
void LoadAll(Cursor* c, paradox::Table& t, int order) {
  c->all.clear();
  TakeKept<KeptKind::InnerRows>(c->all);
  c->all.reserve(size_t(c->count) * c->size);
  c->allRows = 0;
  for (uint32_t from = 0; from < c->count; from += 4096) {
    const uint32_t got = t.readRowBytes(order, from, 4096, c->all);
    c->allRows += got;
    if (got == 0) break;
  }
  c->count = c->allRows;
  c->bulkOrder = order;
  c->flatFields = 0;
  c->chainFields.clear();
}

void DateText(int32_t days, char (&buf)[32]) {
  int y, m, d;
  paradox::CivilFromDays(days, &y, &m, &d);
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
}

void AppendText(std::string& key, const char* p, size_t n) {
  const auto len = static_cast<uint32_t>(n);
  key.append(reinterpret_cast<const char*>(&len), sizeof len);
  key.append(p, n);
}

void AppendNumber(std::string& key, double v) {
  if (v == 0) v = 0;  // -0 equals 0
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The key of a row's fields, from the values xColumn gives SQLite; false when one is NULL
// (it equals nothing).
bool RowKey(const paradox::Schema& schema, const uint8_t* row, const std::vector<int>& fields, std::string& key) {
  key.clear();
  for (int i : fields) {
    const paradox::FieldDesc& f = schema.fields[i];
    const uint8_t* p = row + schema.offsets[i];
    const bool blank = paradox::codec::IsBlank(p, size_t(f.storedBytes()));
    switch (f.type) {
      case FieldType::Alpha: {
        size_t n = 0;
        bool ascii = true;
        for (; n < size_t(f.size) && p[n]; ++n) ascii = ascii && p[n] < 0x80;
        if (n == 0 && blank) return false;
        if (ascii) {
          AppendText(key, reinterpret_cast<const char*>(p), n);
        } else {
          const std::string text =
              paradox::CodePageToUtf8(schema.codePage, std::string_view(reinterpret_cast<const char*>(p), n));
          AppendText(key, text.data(), text.size());
        }
        break;
      }
      case FieldType::Date: {
        if (blank) return false;
        char buf[32];
        DateText(paradox::codec::GetLong(p), buf);
        AppendText(key, buf, std::strlen(buf));
        break;
      }
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc:
      case FieldType::Logical:
        if (blank) return false;
        AppendNumber(key, f.type == FieldType::Short     ? paradox::codec::GetShort(p)
                          : f.type == FieldType::Logical ? (paradox::codec::GetLogical(p) ? 1 : 0)
                                                         : paradox::codec::GetLong(p));
        break;
      default: {  // Number, Money
        const double d = paradox::codec::GetDouble(p);
        if (blank || std::isnan(d)) return false;
        AppendNumber(key, d);
      }
    }
  }
  return true;
}

// The key SQLite's value would have in a field; false when the kinds differ
// (SQLite's own comparison decides, over a scan).
bool ValueKey(FieldType t, sqlite3_value* v, std::string& key) {
  const int type = sqlite3_value_type(v);
  if (TextKey(t)) {
    if (type != SQLITE_TEXT) return false;
    AppendText(key, reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
    return true;
  }
  if (type == SQLITE_INTEGER)
    AppendNumber(key, static_cast<double>(sqlite3_value_int64(v)));
  else if (type == SQLITE_FLOAT)
    AppendNumber(key, sqlite3_value_double(v));
  else
    return false;
  return true;
}

uint64_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::string_view KeyOfRow(const Cursor* c, uint32_t row) {
  return std::string_view(c->keys).substr(c->keyAt[row], c->keyAt[row + 1] - c->keyAt[row]);
}

// The slot of a key in `chainHeads`: its first row's, else an empty one.
Cursor::Slot& HeadOf(Cursor* c, std::string_view key) {
  const uint64_t h = KeyHash(key);
  const size_t mask = c->chainHeads.size() - 1;
  size_t at = h & mask;
  while (c->chainHeads[at].row != UINT32_MAX &&
         (c->chainHeads[at].key != h || KeyOfRow(c, c->chainHeads[at].row) != key))
    at = (at + 1) & mask;
  c->chainHeads[at].key = h;
  return c->chainHeads[at];
}

// Chains the rows of `all` (order 0) by their key over `fields`, in row order.
void BuildChains(Cursor* c, const paradox::Schema& schema, const std::vector<int>& fields) {
  c->keys.clear();
  c->keyAt.assign(size_t(c->count) + 1, 0);
  c->chainNext.assign(c->count, UINT32_MAX);
  std::vector<uint8_t> hasKey(c->count, 0);
  for (uint32_t i = 0; i < c->count; ++i) {
    hasKey[i] = RowKey(schema, c->all.data() + size_t(i) * c->size, fields, c->rowKey);
    if (hasKey[i]) c->keys += c->rowKey;
    c->keyAt[i + 1] = static_cast<uint32_t>(c->keys.size());
  }
  size_t size = 16;
  while (size < size_t(c->count) * 2) size *= 2;
  c->chainHeads.assign(size, Cursor::Slot{0, UINT32_MAX});
  for (uint32_t i = c->count; i-- > 0;) {  // backwards, so each chain runs in row order
    if (!hasKey[i]) continue;
    Cursor::Slot& head = HeadOf(c, KeyOfRow(c, i));
    c->chainNext[i] = head.row;
    head.row = i;
  }
  c->chainFields = fields;
}

// From `c->row` on, the first row with the wanted key (the first run's scan).
void SkipToKey(Cursor* c, paradox::Table& t, const paradox::Schema& schema) {
  for (;; ++c->row) {
    const uint8_t* r = c->row < c->count ? Current(c, t) : nullptr;
    if (!r) {
      c->done = true;
      return;
    }
    if (RowKey(schema, r, c->keyFields, c->rowKey) && c->rowKey == c->want) return;
  }
}

// Equality on fields no order holds; the plan is "H" and the field numbers.
void FilterByKey(Cursor* c, paradox::Table& t, const paradox::Schema& schema, const char* idxStr, int argc,
                 sqlite3_value** argv) {
  std::vector<int> fields;
  for (const char* p = idxStr && *idxStr == 'H' ? idxStr + 1 : ""; *p; ++p) {
    fields.push_back(static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10)));
    if (!*p) break;
  }
  c->order = 0;
  c->count = c->bulkOrder == 0 ? c->allRows : t.recordCount();
  c->want.clear();
  if (static_cast<int>(fields.size()) != argc) fields.clear();
  for (int a = 0; a < static_cast<int>(fields.size()); ++a) {
    if (sqlite3_value_type(argv[a]) == SQLITE_NULL) {  // nothing compares equal to NULL
      c->done = true;
      return;
    }
    if (!ValueKey(schema.fields[fields[a]].type, argv[a], c->want)) {
      CheckBounds(c, t, schema);  // a plain scan
      return;
    }
  }
  if (fields.empty()) return CheckBounds(c, t, schema);
  c->keyFields = fields;
  if (c->chainFields != fields && ++c->keyRuns > 1) {
    if (c->bulkOrder != 0) LoadAll(c, t, 0);
    BuildChains(c, schema, fields);
  }
  if (c->chainFields != fields) return SkipToKey(c, t, schema);
  c->chained = true;
  c->row = HeadOf(c, c->want).row;
  c->done = c->row == UINT32_MAX;
}

int Filter(sqlite3_vtab_cursor* cc, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  Cursor* c = Cur(cc);
  paradox::Table& t = *Tab(cc->pVtab)->table;
  const paradox::Schema& schema = *Tab(cc->pVtab)->schema;
  try {
    if (!c->scope) c->scope = std::make_unique<paradox::Table::ReadScope>(t);
    c->size = size_t(schema.recordSize);
    c->batch.clear();
    c->batchRows = 0;
    c->viewOf = nullptr;
    c->batchFrom = 0;
    c->ahead = 1;
    c->done = false;
    c->eqFields = 0;
    c->eqKey.clear();
    c->upperField = -1;
    c->order = 0;
    c->row = 0;
    c->keyFields.clear();
    c->chained = false;
    c->collated = false;
    if (idxNum == kCollatedPlan) {
      const int field = idxStr && *idxStr == 'C' ? std::atoi(idxStr + 1) : 0;
      if (c->orderedField != field) BuildCollated(c, *Tab(cc->pVtab), field);
      c->orderedField = field;
      c->count = uint32_t(c->ordered.size() / c->keyBytes);
      c->collated = true;
      SkipGone(c, t);
      return SQLITE_OK;
    }
    if (idxNum == kKeyPlan) {
      FilterByKey(c, t, schema, idxStr, argc, argv);
      return SQLITE_OK;
    }
    c->count = c->bulkOrder >= 0 && c->bulkOrder == idxNum ? c->allRows : t.recordCount();
    if (idxNum >= 0) {
      const auto& fields = t.order(idxNum).fields;
      if (!c->key.schemaPtr()) c->key = t.newRecord();
      Record& key = c->key;
      for (int k = 0; k < static_cast<int>(fields.size()); ++k) key.clear(fields[k]);
      int seekFields = 0;
      bool usable = true;
      const char* plan = idxStr ? idxStr : "";
      if (static_cast<int>(std::strlen(plan)) < 2 * argc) usable = false;
      for (int a = 0; a < argc && usable; ++a) {
        char op = plan[2 * a];
        int k = plan[2 * a + 1] - '0';
        if (sqlite3_value_type(argv[a]) == SQLITE_NULL) {  // nothing compares equal to NULL
          c->done = true;
          return SQLITE_OK;
        }
        if (op == 'E') {
          usable = SetValue(key, fields[k], argv[a]);
          if (usable) c->eqKey += FieldBytes(key, fields[k]), c->eqFields = k + 1, seekFields = k + 1;
        } else if (op == 'g' || op == 'G') {
          usable = SetValue(key, fields[k], argv[a]);
          if (usable) seekFields = k + 1;
        } else {
          Record bound = t.newRecord();
          usable = SetValue(bound, fields[k], argv[a]);
          if (usable) c->upperField = fields[k], c->upper = FieldBytes(bound, fields[k]), c->upperInclusive = op == 'L';
        }
      }
      if (usable) {
        c->order = idxNum;
        if (seekFields && ++c->lookups > kLookupsBeforeBulk && c->bulkOrder != idxNum &&
            uint64_t(c->count) * c->size <= kBulkLookupBytes && !Tab(cc->pVtab)->module->ReadAsNeeded())
          LoadAll(c, t, idxNum);
        if (seekFields && c->bulkOrder == idxNum) {
          if (c->flatFields != seekFields) {
            c->keyLen = 0;
            c->keyParts.clear();
            for (int f = 0; f < seekFields; ++f) {
              const size_t n = schema.fields[fields[f]].storedBytes();
              c->keyParts.push_back({size_t(schema.offsets[fields[f]]), n});
              c->keyLen += n;
            }
            c->flat.clear();
            c->flat64.clear();
            c->hash.clear();
            c->flatFields = seekFields;
          }
          uint8_t want[8];
          size_t wantLen = 0;
          std::string wide;  // a key longer than 8 bytes
          for (int f = 0; f < seekFields; ++f) {
            const size_t n = schema.fields[fields[f]].storedBytes();
            if (c->keyLen <= 8)
              std::memcpy(want + wantLen, key.fieldData(fields[f]), n);
            else
              wide.append(reinterpret_cast<const char*>(key.fieldData(fields[f])), n);
            wantLen += n;
          }
          if (c->keyLen <= 8 && seekFields == c->eqFields) {
            // Only rows equal to the key matter: where the first one stands, else past the end.
            if (c->hash.empty()) HashKeys(c);
            const uint64_t w = KeyNumber(want, c->keyLen);
            const size_t mask = c->hash.size() - 1;
            size_t h = HashOf(w, mask);
            while (c->hash[h] != UINT32_MAX && RowKey64(c, c->hash[h]) != w) h = (h + 1) & mask;
            c->row = c->hash[h] != UINT32_MAX ? c->hash[h] : c->count;
          } else if (c->keyLen <= 8) {
            if (c->flat64.size() != c->count) {
              c->flat64.resize(c->count);
              for (uint32_t i = 0; i < c->count; ++i) c->flat64[i] = RowKey64(c, i);
            }
            const uint64_t w = KeyNumber(want, c->keyLen);
            c->row = static_cast<uint32_t>(std::lower_bound(c->flat64.begin(), c->flat64.end(), w) - c->flat64.begin());
          } else {
            if (c->flat.size() != c->keyLen * c->count) {
              c->flat.resize(c->keyLen * c->count);
              for (uint32_t i = 0; i < c->count; ++i) {
                uint8_t* out = c->flat.data() + i * c->keyLen;
                const uint8_t* row = c->all.data() + size_t(i) * c->size;
                for (const Cursor::KeyPart& k : c->keyParts) {
                  std::memcpy(out, row + k.offset, k.bytes);
                  out += k.bytes;
                }
              }
            }
            uint32_t lo = 0, hi = c->count;  // first row whose key is >= want
            while (lo < hi) {
              uint32_t mid = lo + (hi - lo) / 2;
              if (std::memcmp(c->flat.data() + mid * c->keyLen, wide.data(), c->keyLen) < 0)
                lo = mid + 1;
              else
                hi = mid;
            }
            c->row = lo;
          }
        } else if (seekFields) {
          int64_t p = t.seek(idxNum, key, seekFields, paradox::SeekMode::Nearest);
          c->row = static_cast<uint32_t>(std::max<int64_t>(p, 0));
        }
      } else {
        c->eqFields = 0;
        c->upperField = -1;
        if (c->bulkOrder >= 0) c->count = t.recordCount();  // a scan of order 0 from the table
      }
    }
    CheckBounds(c, t, schema);
  } catch (const std::exception& e) {
    return Fail(cc->pVtab, e.what());
  }
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cc) {
  Cursor* c = Cur(cc);
  try {
    // Under one read lock until the statement's caller lets the tables go (ReleaseReads).
    if (!c->scope) c->scope = std::make_unique<paradox::Table::ReadScope>(*Tab(cc->pVtab)->table);
    if (c->chained) {
      c->row = c->chainNext[c->row];
      c->done = c->row == UINT32_MAX;
      return SQLITE_OK;
    }
    ++c->row;
    if (c->collated)
      SkipGone(c, *Tab(cc->pVtab)->table);
    else if (!c->keyFields.empty())
      SkipToKey(c, *Tab(cc->pVtab)->table, *Tab(cc->pVtab)->schema);
    else
      CheckBounds(c, *Tab(cc->pVtab)->table, *Tab(cc->pVtab)->schema);
  } catch (const std::exception& e) {
    return Fail(cc->pVtab, e.what());
  }
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cc) { return Cur(cc)->done ? 1 : 0; }

void ResultDate(sqlite3_context* ctx, int32_t days) {
  char buf[32];
  DateText(days, buf);
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void ResultTime(sqlite3_context* ctx, int64_t msOfDay, const char* prefix) {
  int64_t s = msOfDay / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", prefix, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

int Column(sqlite3_vtab_cursor* cc, sqlite3_context* ctx, int i) {
  Cursor* c = Cur(cc);
  try {
    paradox::Table& t = *Tab(cc->pVtab)->table;
    const uint8_t* bytes = Current(c, t);
    if (!bytes) {
      sqlite3_result_null(ctx);
      return SQLITE_OK;
    }
    // The common kinds straight from the stored bytes; the rest through the record's decoders.
    const paradox::Schema& schema = *Tab(cc->pVtab)->schema;
    if (i >= static_cast<int>(schema.fields.size())) {
      // A text field's twin: the key of its Portuguese order, which SQLite compares as bytes.
      const int f = Tab(cc->pVtab)->twinOf[size_t(i) - schema.fields.size()];
      const paradox::FieldDesc& fd = schema.fields[size_t(f)];
      const char* p = reinterpret_cast<const char*>(bytes + schema.offsets[size_t(f)]);
      const size_t n = strnlen(p, size_t(fd.size));
      if (n == 0 && paradox::codec::IsBlank(bytes + schema.offsets[size_t(f)], size_t(fd.storedBytes()))) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
      }
      const std::string key = PortugueseSortKey(paradox::CodePageToUtf8(schema.codePage, std::string_view(p, n)));
      sqlite3_result_blob(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      return SQLITE_OK;
    }
    const paradox::FieldDesc& f = schema.fields[i];
    const uint8_t* p = bytes + schema.offsets[i];
    switch (f.type) {
      case FieldType::Alpha: {
        size_t n = 0;
        bool ascii = true;
        for (; n < size_t(f.size) && p[n]; ++n) ascii = ascii && p[n] < 0x80;
        if (n == 0) {
          if (paradox::codec::IsBlank(p, size_t(f.storedBytes())))
            sqlite3_result_null(ctx);
          else
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
          return SQLITE_OK;
        }
        if (!ascii) break;  // the code page's own letters
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(p), static_cast<int>(n), SQLITE_TRANSIENT);
        return SQLITE_OK;
      }
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc:
      case FieldType::Number:
      case FieldType::Money:
        if (paradox::codec::IsBlank(p, size_t(f.storedBytes())))
          sqlite3_result_null(ctx);
        else if (f.type == FieldType::Short)
          sqlite3_result_int64(ctx, paradox::codec::GetShort(p));
        else if (f.type == FieldType::Number || f.type == FieldType::Money)
          sqlite3_result_double(ctx, paradox::codec::GetDouble(p));
        else
          sqlite3_result_int64(ctx, paradox::codec::GetLong(p));
        return SQLITE_OK;
      default:
        break;
    }
    if (c->viewOf != bytes) {
      if (!c->view.schemaPtr()) c->view = t.newRecord();
      std::memcpy(c->view.mutableData().data(), bytes, c->size);
      c->viewOf = bytes;
    }
    const Record* r = &c->view;
    if (r->isNull(i)) {
      sqlite3_result_null(ctx);
      return SQLITE_OK;
    }
    switch (r->schema().fields[i].type) {
      case FieldType::Alpha:
      case FieldType::Memo:
      case FieldType::FmtMemo: {
        std::string s = r->getString(i);
        sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc:
        sqlite3_result_int64(ctx, r->getInt(i));
        break;
      case FieldType::Number:
      case FieldType::Money:
        sqlite3_result_double(ctx, r->getDouble(i));
        break;
      case FieldType::BCD:
        sqlite3_result_double(ctx, std::strtod(r->getBcd(i).c_str(), nullptr));
        break;
      case FieldType::Logical:
        sqlite3_result_int(ctx, r->getBool(i) ? 1 : 0);
        break;
      case FieldType::Date:
        ResultDate(ctx, r->getDate(i));
        break;
      case FieldType::Time:
        ResultTime(ctx, r->getTime(i), "");
        break;
      case FieldType::Timestamp: {
        double ms = r->getTimestamp(i);
        auto days = static_cast<int32_t>(std::floor(ms / 86400000.0));
        int y, m, d;
        paradox::CivilFromDays(days, &y, &m, &d);
        char date[24];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d ", y, m, d);
        ResultTime(ctx, static_cast<int64_t>(ms - days * 86400000.0), date);
        break;
      }
      default: {
        std::string b = r->getBytes(i);
        sqlite3_result_blob(ctx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      }
    }
  } catch (const std::exception& e) {
    return Fail(cc->pVtab, e.what());
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cc, sqlite3_int64* out) {
  *out = Cur(cc)->row;
  return SQLITE_OK;
}

sqlite3_module MakeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = Connect;
  m.xConnect = Connect;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xDestroy = Disconnect;
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  return m;
}

const sqlite3_module kModule = MakeModule();

}  // namespace

ParadoxModule::ParadoxModule(sqlite3* db) : db_(db) {
  if (sqlite3_create_module_v2(db, "paradox", &kModule, this, nullptr) != SQLITE_OK)
    throw EDatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db));
}

const std::string* ParadoxModule::PathOf(const std::string& name) const {
  auto it = paths_.find(name);
  return it == paths_.end() ? nullptr : &it->second;
}

TableRef ParadoxModule::Attach(const std::string& path) {
  if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
  std::string name = "pdx_" + std::to_string(next_++);
  paths_[name] = path;
  std::string sql = "CREATE VIRTUAL TABLE temp." + name + " USING paradox(" + name + ")";
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "erro";
    sqlite3_free(err);
    paths_.erase(name);
    throw EDatabaseError(message + ": " + path);
  }
  TableRef ref = std::move(connected_);
  ref.sqliteName = name;
  ref.collatedTwins = true;
  byPath_[path] = ref;
  return ref;
}

void ParadoxModule::ReleaseReads() {
  for (sqlite3_vtab_cursor* c : cursors_) Cur(c)->scope.reset();
  // The blocks the tables kept go too: an answer read page by page holds no more than a batch's.
  for (sqlite3_vtab_cursor* c : cursors_) Tab(c->pVtab)->table->dropReadBlocks();
}

void ParadoxModule::Connected(const std::string&, const paradox::Schema& schema) {
  // The columns as the table just opened for SQLite has them: no second open.
  connected_.columns.clear();
  for (const auto& f : schema.fields) connected_.columns.push_back({f.name, ColTypeOf(f.type)});
}

}  // namespace bde::sql
