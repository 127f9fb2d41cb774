#pragma once
// The public table API of the engine: what the dataset layer builds on.
//
// A Table is one open Paradox table (its .DB with .PX, .Xnn/.Ynn, .MB, .VAL).
// Rows are addressed by an order and a row number inside that order:
//   order 0  = primary-key order (keyed table) or physical order (unkeyed table)
//   order n  = the n-th secondary index of indexes() (n >= 1)
// Row numbers are 0-based and cheap to reach (RecNo, row k of an order).
// Every read takes the table's read lock for its length and first notices
// whether another process or table object changed the table (change sequence);
// every write is one atomic journaled change under the table's write lock.
// A Table object (and its cursors) belongs to one thread; open one per thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/format/record.h"

namespace paradox {

class Env;
class Transaction;
class TableImpl;

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Alpha;
  int size = 0;  // A: characters; Y: bytes; M/F/B/G/O: leader bytes (0 = default 10); #: decimals
};

struct TableDef {
  std::vector<FieldDef> fields;
  int keyFields = 0;  // the first keyFields fields form the primary key
  int blockSize = 0;  // bytes (2048..32768, multiple of 1024); 0 = chosen by record size
  uint16_t codePage = 1252;
};

struct IndexDef {
  std::string name;         // secondary: index name ("" for the single-field index)
  std::vector<int> fields;  // field numbers, 0-based
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool caseInsensitive = false;
  std::string fileName;  // ".PX", ".X02", ".XG0", ...
};

enum class OpenMode {
  Shared,     // others may open and write
  Exclusive,  // nobody else may have the table open (ETableLocked otherwise)
  ReadOnly,   // shared, no writes through this object
};

enum class SeekMode {
  Exact,    // first row whose leading key fields equal the key
  Nearest,  // first row whose leading key fields are >= the key (may be rowCount)
  Prefix,   // like Exact, the last given alpha field compared as a prefix
  After,    // first row whose leading key fields are > the key (the end of a range)
};

// Progress of long operations: (done, total); returning false cancels (EAbort-like
// EParadox with code kCancelled is thrown by the operation).
using ProgressFn = std::function<bool(uint64_t done, uint64_t total)>;

// A record lock held by a table object; released by release() or destruction.
class RecordLock {
 public:
  RecordLock() = default;
  RecordLock(RecordLock&&) noexcept;
  RecordLock& operator=(RecordLock&&) noexcept;
  ~RecordLock();
  void release();
  bool held() const { return impl_ != nullptr; }

 private:
  friend class Table;
  std::shared_ptr<void> impl_;
};

class Table {
 public:
  // Creates the table files (.DB, and .PX when keyed); fails with EParadox when
  // the table exists. `path` is the .DB path (with or without ".db").
  static void Create(const std::string& path, const TableDef& def, Env* env = nullptr);
  static std::unique_ptr<Table> Open(const std::string& path, OpenMode mode = OpenMode::Shared, Env* env = nullptr);
  static bool Exists(const std::string& path, Env* env = nullptr);
  // Removes the table and every file of its family (not the lock file); needs exclusive use.
  static void Drop(const std::string& path, Env* env = nullptr);
  // For files built under a name of their own, then thrown away or renamed (a restructure's), that
  // nobody has open. RollBackAbandoned rolls back the journal a build left live (and the
  // transaction's super-journal it named); RemoveEngineFiles removes the engine's own file beside
  // the table (the lock file, with the journal in it).
  static void RollBackAbandoned(const std::string& path, Env* env = nullptr);
  static void RemoveEngineFiles(const std::string& path, Env* env = nullptr);

  ~Table();
  void close();

  // ---- description ----
  const std::string& path() const;
  std::shared_ptr<const Schema> schema() const;
  int fieldCount() const;
  const FieldDesc& field(int i) const;
  int fieldIndex(std::string_view name) const;  // case-insensitive, -1 when absent
  int keyFieldCount() const;
  bool keyed() const;
  bool readOnly() const;     // opened read-only or a sort order we cannot write
  int autoIncField() const;  // -1 when none
  Record newRecord() const;  // all fields blank

  // Orders: index 0 is the primary index (keyed) or physical order; secondaries follow.
  std::vector<IndexDef> indexes() const;
  int orderCount() const;
  const IndexDef& order(int n) const;
  // An order whose fields are exactly `fields`, else the first whose leading fields
  // equal them; -1 when none.
  int findOrder(const std::vector<int>& fields) const;
  int findOrderByName(std::string_view name) const;  // secondary index name, -1 when none

  // Secondary indexes (ascending, case-sensitive; a composite one needs a name). Both
  // fail with ETableLocked while another has the table open (their orders would shift).
  void addIndex(const IndexDef& def, ProgressFn progress = nullptr);
  void dropIndex(std::string_view name);

  // ---- reading ----
  // Holds the read lock (and the check for other writers' changes) for its life, so the
  // reads inside it cost no system call each. Scopes nest. Keep them short: writers of
  // other processes wait for it. Writes of this object inside a scope are allowed.
  class ReadScope {
   public:
    explicit ReadScope(Table& t);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    TableImpl& t_;
  };

  uint32_t recordCount();
  // Row k (0-based) of an order; throws EParadox when k is out of range.
  Record readRow(int order, uint32_t k);
  // Rows from..from+n-1 of an order under one read lock (fewer at the end): for scans.
  void readRows(int order, uint32_t from, uint32_t n, std::vector<Record>& out);
  // The stored bytes of the same rows appended to `out` side by side (schema()->recordSize
  // each), without a Record per row: for scans that decode a few fields. Returns the rows added.
  uint32_t readRowBytes(int order, uint32_t from, uint32_t n, std::vector<uint8_t>& out);
  // The entries of secondary order `order` (>= 1) from..from+n-1, side by side, each its
  // indexed fields then the table's key fields as stored (indexEntryBytes each): a scan of
  // the index alone, without the rows. Returns the entries added.
  uint32_t readIndexEntries(int order, uint32_t from, uint32_t n, std::vector<uint8_t>& out);
  size_t indexEntryBytes(int order) const;
  // Lets go of the blocks kept from earlier reads (they are read again when needed): a
  // reader that goes on for long, page by page, holds no more than its current reads.
  void dropReadBlocks();
  // Row number in `order` of the record `r` (by its primary key, or its record
  // number when unkeyed); -1 when it is no longer there.
  int64_t rowOf(int order, const Record& r);
  // Where `r` stands in an order, or where it would stand when it is gone (the
  // row that follows it; recordCount() past the last): a cursor on a row another
  // process deleted moves on from there.
  int64_t placeOf(int order, const Record& r);
  // Seek on the leading `keyFieldCount` fields of `order` using the values of `key`
  // (a record of this table holding them in their own fields). Returns the row
  // number, or -1 (Exact/Prefix: not found); Nearest gives recordCount() past the end.
  int64_t seek(int order, const Record& key, int keyFieldCount, SeekMode mode);
  // The same, also reading the row found into *out (one read lock for both).
  int64_t seekRecord(int order, const Record& key, int keyFieldCount, SeekMode mode, Record* out);
  // Value of a blob field (M/F as UTF-8 text through getString; this gives the raw bytes).
  std::string readBlob(const Record& r, int field);

  // ---- change detection ----
  uint64_t changeSequence();  // advanced by every committed write from any process
  // True when the table changed since `seen` (and refreshes internal state).
  bool changedSince(uint64_t seen);

  // ---- writing (atomic each; EKeyViolation, ERecordLocked, ETableLocked...) ----
  // Inserts; fills the auto-increment field when blank. Returns the row number in order 0.
  uint32_t insert(Record& r);
  // Replaces `oldRec` (as read) by `newRec`; a key change moves the record.
  // Fails with EParadox (code kRecordChanged) when the stored record differs from oldRec.
  void update(const Record& oldRec, Record& newRec);
  void remove(const Record& oldRec);
  void emptyTable();
  // Makes the table durable (fdatasync of its files).
  void flush();

  // ---- record locks (fail at once with ERecordLocked when another holds it; a table opened
  // exclusively takes none) ----
  RecordLock lockRecord(const Record& r);
  bool isRecordLocked(const Record& r);  // by another holder

  // ---- transactions over several tables (storage's Transaction) ----
  // Writes of this table go into `tx` until it commits or rolls back (then they stand
  // alone again). Call leave() before the Transaction object is destroyed.
  void join(Transaction& tx);
  void leave();

  // Allocation of "last number + 1": holds the allocation lock until the joined
  // transaction ends (or release when not in a transaction).
  void lockAllocation();
  void unlockAllocation();

  // ---- table utility ----
  // Checks header, block chain, record counts, key order, .PX, secondary indexes and
  // blobs. The codes are the table utility's finding codes for the same damage.
  // An empty list means the table is sound. The callback may cancel (errc::Cancelled).
  struct Problem {
    enum Code : int {
      kPrimaryIndex = 15,    // .PX damaged
      kSecondaryIndex = 16,  // .Xnn/.Ynn damaged
      kUnreadable = 21,      // header or block chain unreadable
      kKeyOrder = 31,        // keys out of order or repeated
      kBlob = 32,            // a blob value unreadable
    };
    int code;
    std::string text;
    std::string file;
  };
  std::vector<Problem> verify(ProgressFn progress = nullptr);
  // What recovering a dead writer's damaged journal at this open had to leave aside ("" when
  // nothing): the table is then at the last state the journal could vouch for.
  const std::string& recoveryNote() const;
  // The auto-increment counter kept in the header, and a raise (or set) of it (journaled write).
  uint32_t autoIncCounter() const;
  void setAutoIncCounter(uint32_t value);
  TableImpl& impl() { return *impl_; }

 private:
  explicit Table(std::unique_ptr<TableImpl> impl);
  int64_t rowOfLocked(int order, const Record& r);
  int64_t seekLocked(int order, const Record& key, int nFields, SeekMode mode, Record* out);
  std::unique_ptr<TableImpl> impl_;
};

// Cursor over one order; re-finds its record after another writer's change.
class Cursor {
 public:
  Cursor(Table& t, int order = 0);
  void first();
  void last();
  bool next();   // false at the end (eof)
  bool prior();  // false before the first (bof)
  bool moveBy(int64_t n);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int64_t recNo() const { return row_; }  // 0-based row in the order, -1 when none
  bool seek(const Record& key, int keyFieldCount, SeekMode mode);
  const Record& record();  // the current row (re-read when the table changed)
  int order() const { return order_; }

 private:
  void load();
  void refreshPosition();
  Table* table_;
  int order_;
  int64_t row_ = -1;
  bool eof_ = true, bof_ = true;
  Record rec_;
  uint64_t seen_ = 0;
  bool loaded_ = false;
};

}  // namespace paradox
