/*
 * Keeps a dataset's rows in memory for the base cursor in dataset.cpp. rows_ holds each row with a
 * permanent id, and order_ lists rows_ indexes in the current index order. Every insert, update or
 * delete rebuilds order_ through sort(), and the position handed back to the base class is found
 * again by id after the change. Bookmarks carry that id, so they still find their row after any
 * resort.
 */
#include "platform/bde/client_dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/bde/collation.h"
#include "platform/bde/errors.h"

namespace bde {

void TClientDataSet::InternalOpen() {
  // The fields are rebuilt from FieldDefs on every open, so a dataset with no definitions cannot
  // open.
  if (FieldDefs.Count() == 0) Error("Missing data provider or data packet");
  ClearFields();
  for (int i = 0; i < FieldDefs.Count(); ++i)
    AddField(FieldDefs[i].Name, FieldDefs[i].DataType, FieldDefs[i].Size, FieldDefs[i].Required);
  // Index names set while the dataset was closed are only resolved here, once the fields exist.
  if (!indexFieldNames_.empty()) indexFields_ = ParseFieldList(indexFieldNames_);
  // Rows copied in before opening are padded or cut to the field count.
  for (auto& e : rows_) e.row.resize(FieldCount());
  sort();
}

void TClientDataSet::CreateDataSet() {
  Close();
  rows_.clear();
  order_.clear();
  Open();
}

void TClientDataSet::EmptyDataSet() {
  CheckBrowseMode();
  rows_.clear();
  order_.clear();
  // nextId_ is not reset, so a bookmark taken before emptying matches no later row; Resync(-1)
  // leaves the cursor on no row.
  Resync(-1);
}

void TClientDataSet::CopyFrom(TDataSet& source) {
  Close();
  FieldDefs.Clear();
  for (int i = 0; i < source.FieldCount(); ++i) {
    TField* f = source.Fields(i);
    FieldDefs.Add(f->FieldName(), f->DataType(), f->Size(), false);
  }
  rows_.clear();
  Row row;
  // GetRow counts through the source's filter and gives the edited values of a row in edit.
  for (int k = 0; source.GetRow(k, row); ++k) rows_.push_back({nextId_++, row});
  Open();
  // Display formats are copied after Open because Open is what creates the fields.
  for (int i = 0; i < source.FieldCount(); ++i) Fields(i)->DisplayFormat = source.Fields(i)->DisplayFormat;
}

void TClientDataSet::SetIndexFieldNames(std::string_view names) {
  TBookmark b;
  if (Active()) {
    // A pending edit is posted or cancelled first, and the names are parsed before they are
    // stored, so an unknown name throws and leaves the old order in place.
    CheckBrowseMode();
    b = GetBookmark();
    indexFields_ = ParseFieldList(names);
  }
  indexFieldNames_ = std::string(names);
  if (Active()) {
    sort();
    // The cursor goes back to the same row by its id; with no current row it goes to the first.
    Resync(b.empty() ? -1 : InternalFindBookmark(b));
  }
}

int TClientDataSet::compareRows(const Row& a, const Row& b, int count) const {
  for (int k = 0; k < count && k < static_cast<int>(indexFields_.size()); ++k) {
    int f = indexFields_[k];
    int c;
    auto* sa = std::get_if<std::string>(&a[f]);
    auto* sb = std::get_if<std::string>(&b[f]);
    // Only two texts in a text field use the Portuguese order; any other pair goes through
    // CompareValues.
    if (sa && sb && IsTextType(Fields(f)->DataType()))
      c = ComparePortuguese(*sa, *sb);
    else
      c = CompareValues(a[f], b[f]);
    if (c) return c;
  }
  return 0;
}

void TClientDataSet::sort() {
  order_.resize(rows_.size());
  // order_ starts in rows_ order, which is the adding order because deletes erase without
  // reordering; stable_sort keeps it for equal keys.
  for (size_t i = 0; i < rows_.size(); ++i) order_[i] = i;
  if (indexFields_.empty()) return;
  int n = static_cast<int>(indexFields_.size());
  std::stable_sort(order_.begin(), order_.end(),
                   [&](size_t x, size_t y) { return compareRows(rows_[x].row, rows_[y].row, n) < 0; });
}

int64_t TClientDataSet::positionOf(uint64_t id) const {
  for (size_t p = 0; p < order_.size(); ++p)
    if (rows_[order_[p]].id == id) return static_cast<int64_t>(p);
  return -1;
}

TBookmark TClientDataSet::InternalBookmark(int64_t pos, const Row&) {
  uint64_t id = rows_[order_[pos]].id;
  return TBookmark(reinterpret_cast<const char*>(&id), sizeof id);
}

int64_t TClientDataSet::InternalFindBookmark(const TBookmark& b) {
  if (b.size() != sizeof(uint64_t)) return -1;
  uint64_t id;
  std::memcpy(&id, b.data(), sizeof id);
  return positionOf(id);
}

int64_t TClientDataSet::InternalInsert(Row& row) {
  uint64_t id = nextId_++;
  rows_.push_back({id, row});
  sort();
  return positionOf(id);
}

int64_t TClientDataSet::InternalUpdate(int64_t pos, const Row&, Row& newRow) {
  Entry& e = rows_[order_[pos]];
  e.row = newRow;
  sort();
  // Returns where the edited row landed: changing the key of the first row so it sorts last
  // returns the last position.
  return positionOf(e.id);
}

void TClientDataSet::InternalDelete(int64_t pos, const Row&) {
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(order_[pos]));
  sort();
}

// A linear scan of the sorted rows. With nearest it stops at the first row at or above the key, so
// on keys 1, 3, 5 a search for 4 returns position 2, and a search past all keys returns the row
// count.
int64_t TClientDataSet::InternalSeek(const Row& key, int count, bool nearest) {
  for (size_t p = 0; p < order_.size(); ++p) {
    int c = compareRows(rows_[order_[p]].row, key, count);
    if (c == 0 || (nearest && c > 0)) return static_cast<int64_t>(p);
  }
  return nearest ? static_cast<int64_t>(order_.size()) : -1;
}

}  // namespace bde
