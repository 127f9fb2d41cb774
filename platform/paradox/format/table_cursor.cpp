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

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(Table& t, int order) : table_(&t), order_(order) { first(); }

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
  bof_ = true;
}
void Cursor::last() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  row_ = int64_t(table_->recordCount()) - 1;
  load();
  eof_ = true;
  if (row_ < 0) bof_ = true;
}
bool Cursor::next() {
  Table::ReadScope scope(*table_);  // one read lock for the steps below
  refreshPosition();
  uint32_t n = table_->recordCount();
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
  return !eof_;
}
void Cursor::refreshPosition() {
  // another writer may have moved our record: find it again by its key
  if (loaded_ && table_->changedSince(seen_)) {
    int64_t r = table_->rowOf(order_, rec_);
    if (r >= 0) row_ = r;
  }
}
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
