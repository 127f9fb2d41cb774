/*
 * Adds and removes secondary indexes on a keyed table. Both methods take exclusive use of the
 * table through ExclusiveUse, then do all their file changes inside Writing, so the journal covers
 * them. addIndex checks the definition and picks the .Xnn/.Ynn extension. It then builds and sorts
 * every entry from the .DB rows and refuses repeated values for a unique index, and only after
 * that creates and fills the .Xnn. dropIndex empties both files inside the journaled write and
 * deletes them once the write is over. Both end by calling buildOrders, so the numbers of orders
 * after the changed one shift.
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

// ---------------------------------------------------------------- secondary indexes

namespace {
// Nobody else may have the table open while its orders change: their order numbers
// would shift under them. A shared open is raised for the change (ETableLocked when
// another has the table open).
struct ExclusiveUse {
  TableImpl& t;
  // Set only when the constructor raised a shared open, so the destructor lowers only what this
  // object raised and leaves an exclusive open as it was.
  bool raised = false;
  explicit ExclusiveUse(TableImpl& tt) : t(tt) {
    if (t.mode != OpenMode::Exclusive) {
      t.locks->openExclusive(t.owner);
      raised = true;
    }
  }
  // Errors from closeOpen are swallowed because this destructor may run while an exception from
  // the index change is still unwinding.
  ~ExclusiveUse() {
    if (!raised) return;
    try {
      t.locks->closeOpen(t.owner);  // back to the shared open
    } catch (...) {
    }
  }
};
}  // namespace

void Table::addIndex(const IndexDef& def, ProgressFn progress) {
  TableImpl& t = *impl_;
  ExclusiveUse only(t);
  if (!keyed()) Fail(errc::Unsupported, "Índice secundário exige chave primária: " + t.path);
  // An index takes 1 to 16 fields, and none of them may be a blob.
  if (def.fields.empty() || def.fields.size() > 16) Fail(errc::BadDefinition, "Índice com campos demais ou nenhum");
  for (int f : def.fields)
    if (f < 0 || f >= fieldCount() || field(f).isBlob()) Fail(errc::BadDefinition, "Campo de índice inválido");
  // True for one field left unnamed or named as that field, compared with case folded: fields {2}
  // named "city" against field "CITY" counts as field-named.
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
  // findOrderByName searches from order 1, so the primary order never clashes; any result above 0
  // is an existing secondary index.
  if (findOrderByName(name) > 0) Fail(errc::BadDefinition, "Índice já existe: " + name);
  Writing(t, [&](TableWrite& w) {
    std::string ext;
    uint8_t xt;
    char buf[8];
    if (single) {
      // The extension is the field number plus one in two hex digits: field index 10 gives "0B",
      // so the files are .X0B and .Y0B.
      std::snprintf(buf, sizeof buf, "%02X", def.fields[0] + 1);
      ext = buf;
      xt = kSecondaryNonInc;
    } else {
      // Composite indexes take the first free name from G0 to GF; when all sixteen .XG files
      // exist, n reaches 16 and the call fails.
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
    // Each entry is laid out as the index fields, then the primary key fields, then a 2-byte Short
    // hint. nums holds the 1-based field numbers, with 0 for the hint.
    for (int f : def.fields) {
      xf.push_back(field(f));
      nums.push_back(uint16_t(f + 1));
    }
    for (int f = 0; f < keyFieldCount(); ++f) {
      xf.push_back(field(f));
      nums.push_back(uint16_t(f + 1));
    }
    xf.push_back(FieldDesc{"Hint", FieldType::Short, 2});
    nums.push_back(0);
    const TableHeader& dh = t.db->header();
    // Every field except the hint counts as key. A .DB header with code page 0 gives the index
    // 1252.
    TableHeader xh = TableHeader::Build(xt, xf, int(xf.size()) - 1, dh.blockSize, dh.codePage ? dh.codePage : 1252,
                                        dh.sortOrder, dh.sortOrderName, dh.tableName, nums, single ? "" : name);
    xh.setU8(hdr::IndexFieldNumber, uint8_t(def.fields[0] + 1));
    xh.setU8(hdr::RefIntegrity,
             uint8_t(kIndexV7 | (def.descending ? kIndexDescending : 0) |
                     (def.caseInsensitive ? kIndexCaseInsensitive : 0) | (def.unique ? kIndexUnique : 0)));
    SecondaryIndex s;
    s.def = def;
    s.def.name = name;
    s.def.fileName = BaseName(xpath).substr(BaseName(xpath).rfind('.'));
    // The key length leaves out the trailing 2-byte hint.
    s.keyLen = xh.recordSize - 2;
    s.x = std::make_unique<BlockFile>(*t.env, xpath);
    s.x->setHeldWrites(t.locks.get());
    s.x->setKeyLen(s.keyLen);
    s.x->setKeyOrder(KeyOrderOf(*t.schema, s.def));
    s.x->setIndexPath(ypath);
    s.x->setWriter(&*w);
    // The entries first: a unique index over repeated values is refused before any file changes.
    std::vector<std::string> recs;
    const uint32_t n = t.db->count();
    for (uint32_t row = 0; row < n; ++row) {
      RecPos p = t.db->posOfRow(row);
      recs.push_back(t.secondaryRecord(s, t.db->recordAt(p), t.db->blockAt(p.chainIdx)));
      // Progress runs over 2n steps: rows 0..n-1 while building entries, then n..2n-1 while
      // appending them. It is reported every 1000th row.
      if (progress && row % 1000 == 0 && !progress(row, uint64_t(n) * 2)) Fail(errc::Cancelled, "Operação cancelada");
    }
    SortEntries(*s.x, recs, size_t(s.keyLen));
    // Only the index fields, without the primary key suffix. Because the entries are sorted,
    // repeats are neighbours: with keyLen 14 and keySize 4, neighbours are compared over their
    // first 10 bytes.
    const size_t secLen = size_t(s.keyLen) - size_t(t.schema->keySize());
    if (s.def.unique)
      for (size_t i = 1; i < recs.size(); ++i)
        if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(recs[i - 1].data()),
                             reinterpret_cast<const uint8_t*>(recs[i].data()), secLen) == 0)
          throw EKeyViolation("Valores repetidos impedem o índice único " + name + " de " + t.path);
    BlockFile::CreateFile(*w, xpath, xh);
    s.x->load();
    for (size_t i = 0; i < recs.size(); ++i) {
      s.x->append(*w, reinterpret_cast<const uint8_t*>(recs[i].data()));
      if (progress && i % 1000 == 0 && !progress(n + i, uint64_t(n) * 2)) Fail(errc::Cancelled, "Operação cancelada");
    }
    s.y = std::make_unique<PxIndex>(*t.env, ypath);
    // The index joins secs before buildOrders so the new order is included, and finishWrite then
    // completes the write.
    t.secs.push_back(std::move(s));
    t.buildOrders();
    t.finishWrite(w, false);
  });
}

void Table::dropIndex(std::string_view name) {
  TableImpl& t = *impl_;
  ExclusiveUse only(t);
  // Order 0 is the primary order and cannot be dropped. -1 means no secondary index has that name.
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
    // secs is indexed by order minus one, because order 0 is the primary.
    t.secs.erase(t.secs.begin() + (o - 1));
    t.buildOrders();
    t.finishWrite(w, false);
  });
  // The files are removed only after the write has finished, and then the folder is synced.
  t.env->remove(xpath);
  t.env->remove(ypath);
  t.env->syncDir(DirName(xpath));
}

}  // namespace paradox
