#pragma once
// TTable: a dataset over one Paradox table of the engine. DatabaseName is a
// folder; TableName a file name with or without ".db" (any letter case) or a
// full path. The current order is the primary index (physical order when
// unkeyed) or a secondary index chosen by IndexFieldNames/IndexName. Edit
// takes the record lock at once (ERecordLocked otherwise) and re-reads the
// row; a duplicate key raises EKeyViolation at Post. Writes made while the
// session has a transaction join it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bde/dataset.h"

namespace paradox {
class Table;
class Record;
class RecordLock;
}  // namespace paradox

namespace bde {

class TSession;
class TTable;

enum TIndexOption : unsigned { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };

struct TIndexDef {
  std::string Name;    // "" for the primary index and single-field secondaries
  std::string Fields;  // "A;B"
  unsigned Options = 0;
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TTable* owner) : owner_(owner) {}
  // Reads the definitions from the table (opening it for a moment when closed).
  void Update();
  int Count() const { return static_cast<int>(items_.size()); }
  const TIndexDef& operator[](int i) const { return items_.at(i); }
  const TIndexDef& Items(int i) const { return items_.at(i); }

 private:
  friend class TTable;
  TTable* owner_;
  std::vector<TIndexDef> items_;
};

class TTable : public TDataSet {
 public:
  explicit TTable(TSession* session = nullptr);  // the default session when null
  ~TTable() override;

  std::string DatabaseName;  // a folder
  std::string TableName;     // as given; read back unchanged
  bool Exclusive = false;
  bool ReadOnly = false;
  TIndexDefs IndexDefs{this};

  TSession& Session() const { return *session_; }
  std::string TablePath() const;  // the .db file the names lead to
  bool Exists() const;

  // ---- orders ----
  // The stored index whose fields equal the list, else the first whose leading
  // fields do (names case-insensitive); EDatabaseError when none. "" selects the
  // primary order. The current record stays current.
  void SetIndexFieldNames(std::string_view fields);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexName(std::string_view name);  // "" = primary order
  const std::string& IndexName() const { return indexName_; }
  std::vector<int> IndexFieldList() const override;
  TField* FindAutoIncField() const;

  // Codes in the order of their numbers: while the current index is the one
  // text field `field` alone, its rows come blank first, then the texts made
  // only of digits by their numbers (1, 2, 10, 100), then the other texts, each
  // group in the index's own order. The index and its files stay as they are:
  // this object keeps the order as a view of the index, read again when the
  // table changes. "" (the default) keeps the index's own order.
  void SetNumericOrder(std::string_view field);
  const std::string& NumericOrder() const { return numericField_; }

  // ---- ranges on the current index ----
  void SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end);
  void CancelRange();
  bool HasRange() const;  // another order drops it

  // ---- writing ----
  void FlushBuffers();  // posted rows durable on disk
  void EmptyTable();    // needs the table opened exclusively
  // "Last number + 1" of a field, under the table's allocation lock, which is
  // held until the row is posted or cancelled (inside a transaction: until it
  // ends). Other allocators wait for it up to the engine's bound (ETableLocked).
  int64_t NextNumber(std::string_view field);
  // The same allocation lock without reading a number, for numbers made
  // another way (a code with a prefix); the same holding rules.
  void LockAllocation();

  bool CanModify() const override { return !ReadOnly; }
  paradox::Table* EngineTable() const { return table_.get(); }
  // The session's transaction ended: locks it held for this table are gone.
  void TransactionEnded();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int64_t InternalRecordCount() override;
  void InternalReadRow(int64_t pos, Row& out) override;
  void InternalReadFields(int64_t pos, const std::vector<int>& fields, Row& out) override;
  TBookmark InternalBookmark(int64_t pos, const Row& row) override;
  int64_t InternalFindBookmark(const TBookmark& b) override;
  int64_t InternalInsert(Row& row) override;
  int64_t InternalUpdate(int64_t pos, const Row& oldRow, Row& newRow) override;
  void InternalDelete(int64_t pos, const Row& row) override;
  void InternalEdit(int64_t pos, Row& row) override;
  void InternalReleaseEdit() override;
  void InternalRefresh() override;
  void InternalSync() override;
  void InternalCurrentLoaded(int64_t pos) override;
  int64_t InternalSeek(const Row& key, int count, bool nearest) override;
  int64_t InternalLocate(const std::vector<int>& fields, const Row& values, TLocateOptions options) override;

 private:
  std::string GivenPath() const;  // the .db file the names give, as given (unresolved)
  struct Impl;
  void joinTransaction();
  void setOrder(int order);
  void computeRange();
  void countRange();
  void buildView();                                                // the numeric order of the rows counted
  int64_t absOf(int64_t pos) const;                                // row of the index of row pos
  int64_t fromAbs(int64_t abs) const;                              // the reverse; -1 outside the range
  int64_t viewSeek(const Row& key, int count, bool nearest);       // InternalSeek in the numeric order
  const paradox::Record& recordAt(int64_t pos);                    // row pos of the current order (range applied)
  int64_t positionOf(const paradox::Record& r);                    // -1 when gone or outside the range
  int64_t countAndFind(const paradox::Record& r);                  // computeRange, then positionOf, under one read lock
  int64_t findPosted(const paradox::Record& r, int64_t fallback);  // fallback when it cannot be read
  void toRow(const paradox::Record& r, Row& out) const;
  void fromRow(const Row& row, paradox::Record& r) const;
  paradox::Record keyRecord(const Row& key, const std::vector<int>& fields, int count) const;
  void releaseAllocation();

  TSession* session_;
  std::unique_ptr<paradox::Table> table_;
  std::unique_ptr<Impl> st_;
  std::string indexFieldNames_, indexName_, numericField_;
};

}  // namespace bde
