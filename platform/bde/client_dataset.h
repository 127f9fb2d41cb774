#pragma once
// The in-memory dataset: same field and navigation API as tables, rows kept
// in memory. IndexFieldNames sorts on any fields (texts the Portuguese way),
// ties in the order the rows were added.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bde/dataset.h"

namespace bde {

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;
  bool Required = false;
};

class TFieldDefs {
 public:
  void Add(std::string name, TFieldType type, int size = 0, bool required = false) {
    items_.push_back({std::move(name), type, size, required});
  }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TFieldDef& operator[](int i) const { return items_.at(i); }

 private:
  std::vector<TFieldDef> items_;
};

class TClientDataSet : public TDataSet {
 public:
  TFieldDefs FieldDefs;
  bool ReadOnly = false;

  // Opens an empty dataset with FieldDefs' fields (EDatabaseError when there are none).
  void CreateDataSet();
  void EmptyDataSet();
  // Replaces structure and rows with a copy of another open dataset's rows
  // (its current order and filter), leaving both cursors where they were.
  void CopyFrom(TDataSet& source);

  void SetIndexFieldNames(std::string_view names);  // "" = the order rows were added
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  std::vector<int> IndexFieldList() const override { return indexFields_; }
  bool CanModify() const override { return !ReadOnly; }

 protected:
  void InternalOpen() override;
  void InternalClose() override {}
  int64_t InternalRecordCount() override { return static_cast<int64_t>(order_.size()); }
  void InternalReadRow(int64_t pos, Row& out) override { out = rows_[order_[pos]].row; }
  TBookmark InternalBookmark(int64_t pos, const Row& row) override;
  int64_t InternalFindBookmark(const TBookmark& b) override;
  int64_t InternalInsert(Row& row) override;
  int64_t InternalUpdate(int64_t pos, const Row& oldRow, Row& newRow) override;
  void InternalDelete(int64_t pos, const Row& row) override;
  int64_t InternalSeek(const Row& key, int count, bool nearest) override;

 private:
  struct Entry {
    uint64_t id;
    Row row;
  };
  int compareRows(const Row& a, const Row& b, int count) const;
  void sort();
  int64_t positionOf(uint64_t id) const;

  std::vector<Entry> rows_;
  std::vector<size_t> order_;
  uint64_t nextId_ = 1;
  std::string indexFieldNames_;
  std::vector<int> indexFields_;
  bool created_ = false;
};

}  // namespace bde
