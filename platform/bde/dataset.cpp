/*
 * Implements the cursor, field list, filter, search and edit cycle shared by datasets, on top of
 * the Internal* hooks a source supplies for counting, reading, seeking and writing rows. Two
 * coordinates are kept apart: a position is a row of the source, and an index counts rows through
 * the filter; PosAt and IndexOf convert between them through the cached Visible() list. The
 * current row sits in buf_ with cur_ as its position, and orig_ is copied from buf_ only when
 * first needed, so edits and bookmarks still see the row as it was read. Steps that count and then
 * read run inside Recounting, which repeats them after InternalSync when the source reports
 * ERowsMoved. State and data changes reach observers through DataEvent, which is held back while
 * controls are disabled.
 */
#include "platform/bde/dataset.h"

#include <algorithm>

#include "platform/bde/errors.h"
#include "platform/bde/filter.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strings.h"

namespace bde {

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

// ---------------------------------------------------------------- helpers

void TDataSet::Error(const std::string& message) const {
  // The dataset's Name prefixes the message, so a dataset named "Vendas" reports "Vendas: Record
  // not found".
  throw EDatabaseError(Name.empty() ? message : Name + ": " + message);
}

void TDataSet::CheckActive() const {
  if (state_ == TDataSetState::dsInactive) Error("Cannot perform this operation on a closed dataset");
}

TField* TDataSet::AddField(std::string name, TFieldType type, int size, bool required) {
  // The new field's index is the count before it is added, so stored fields are numbered in the
  // order they are added; owned_ keeps them alive while fields_ is the list callers see.
  owned_.push_back(std::make_unique<TField>(this, FieldCount(), std::move(name), type, size, required));
  fields_.push_back(owned_.back().get());
  FieldsChanged();
  return owned_.back().get();
}

void TDataSet::ClearFields() {
  owned_.clear();
  fields_.clear();  // the look-up and calculated fields come back after InternalOpen
  FieldsChanged();
}

// ---------------------------------------------------------------- look-up and calculated fields

TField* TDataSet::AddVirtualField(std::string name, TFieldType type, int size, TFieldKind kind) {
  // Names must be non-blank and unique, compared without regard to case through FindField.
  if (rtl::Trim(name).empty()) Error("Field name missing");
  if (FindField(name)) Error("Duplicate field name '" + name + "'");
  // A pending edit is posted or cancelled before the field list changes under it.
  if (Active()) CheckBrowseMode();
  virtual_.push_back(std::make_unique<TField>(this, FieldCount(), std::move(name), type, size, false));
  TField* f = virtual_.back().get();
  f->kind_ = kind;
  // Numeric virtual fields are right-justified.
  if (IsNumericType(type)) f->Alignment = TAlignment::taRightJustify;
  fields_.push_back(f);
  FieldsChanged();
  return f;
}

TField* TDataSet::AddLookupField(std::string name, std::string_view keyFields, TDataSet* lookupDataSet,
                                 std::string_view lookupKeyFields, std::string_view resultField) {
  if (!lookupDataSet) Error("Missing look-up dataset for field '" + name + "'");
  // The field takes the result field's type and size when that field exists now; otherwise it is a
  // text of size 0.
  TFieldType type = TFieldType::ftString;
  int size = 0;
  if (TField* r = lookupDataSet->FindField(resultField)) type = r->DataType(), size = r->Size();
  TField* f = AddVirtualField(std::move(name), type, size, TFieldKind::fkLookup);
  f->KeyFields = std::string(keyFields);
  f->LookupDataSet = lookupDataSet;
  f->LookupKeyFields = std::string(lookupKeyFields);
  f->LookupResultField = std::string(resultField);
  if (Active()) {
    // On an open dataset the buffers grow to the new field count, and the current row gets its
    // value at once; orig_ takes the filled buffer so Orig() does not fall behind.
    buf_.resize(FieldCount()), orig_.resize(FieldCount());
    if (cur_ >= 0) FillVirtual(buf_), orig_ = buf_, origIsBuf_ = false;
    DataEvent(TDataEvent::deDataSetChange);
  }
  return f;
}

TField* TDataSet::AddCalculatedField(std::string name, TFieldType type, int size) {
  TField* f = AddVirtualField(std::move(name), type, size, TFieldKind::fkCalculated);
  if (Active()) {
    buf_.resize(FieldCount()), orig_.resize(FieldCount());
    if (cur_ >= 0) FillVirtual(buf_), orig_ = buf_, origIsBuf_ = false;
    DataEvent(TDataEvent::deDataSetChange);
  }
  return f;
}

void TDataSet::AttachVirtualFields() {
  // Drops the virtual fields from the list, keeping the stored ones InternalOpen added, and
  // appends them again with new indexes: with 3 stored and 2 virtual fields they are 3 and 4, and
  // after a reopen with 4 stored fields they become 4 and 5.
  fields_.resize(owned_.size());
  for (auto& f : virtual_) {
    f->index_ = FieldCount();
    fields_.push_back(f.get());
  }
  FieldsChanged();
}

bool TDataSet::UsesVirtual(const std::vector<int>& fields) const {
  // Virtual fields always come after the stored ones, so any index at or above DataFieldCount is
  // virtual and can only be filled through ReadRow.
  return std::any_of(fields.begin(), fields.end(), [this](int f) { return f >= DataFieldCount(); });
}

void TDataSet::FillVirtual(Row& row) {
  if (virtual_.empty()) return;
  row.resize(FieldCount());
  bool calc = false;
  // Look-ups are filled in field order; calculated fields are set to null here and left to
  // OnCalcFields.
  for (auto& f : virtual_) {
    Variant& v = row[f->Index()];
    v = Variant{};
    if (f->kind_ == TFieldKind::fkCalculated) {
      calc = true;
      continue;
    }
    TDataSet* other = f->LookupDataSet;
    if (!other || !other->Active()) continue;
    std::vector<Variant> keys;
    for (int k : ParseFieldList(f->KeyFields)) keys.push_back(row[k]);
    if (keys.empty() || std::any_of(keys.begin(), keys.end(),
                                    [](const Variant& k) { return std::holds_alternative<std::monostate>(k); }))
      continue;  // a blank key finds nothing
    // Only the first result value is used; one the field cannot hold becomes null instead of
    // throwing.
    std::vector<Variant> found = other->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
    if (found.empty()) continue;
    try {
      v = f->Convert(found[0]);
    } catch (const rtl::EConvertError&) {
      v = Variant{};
    }
  }
  // The handler runs only when there is a calculated field and a handler, and never while one is
  // already running.
  if (!calc || !OnCalcFields || calculating_) return;
  // The event reads and writes through the fields, which look at buf_.
  struct Restore {
    TDataSet& d;
    Row& row;
    bool swapped;
    ~Restore() {
      if (swapped) std::swap(d.buf_, row);
      d.calculating_ = false;
    }
  } restore{*this, row, &row != &buf_};
  if (restore.swapped) {
    // The current row's original is copied now, before buf_ is swapped out, since a later lazy
    // copy would take the other row.
    Orig();  // the event sees another row in buf_
    std::swap(buf_, row);
  }
  calculating_ = true;
  OnCalcFields(*this);
}

void TDataSet::ReadRow(int64_t pos, Row& out) {
  InternalReadRow(pos, out);
  FillVirtual(out);
}

void TDataSet::ReadFieldsAt(int64_t pos, const std::vector<int>& fields, Row& out) {
  // Only the listed fields are read, unless one of them is virtual; then the whole row is read so
  // the look-ups and calculations have their inputs.
  if (UsesVirtual(fields))
    ReadRow(pos, out);
  else
    InternalReadFields(pos, fields, out);
}

TField* TDataSet::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) Error("List index out of bounds (" + std::to_string(i) + ")");
  return fields_[i];
}

namespace {
// The key SameText compares: plain ASCII upper-cased in place, anything else
// through the code page's upper case.
std::string NameKey(std::string_view name) {
  std::string key(name);
  // Any non-ASCII byte sends the whole name through the code page's upper case; otherwise only a-z
  // are raised, so "cod_ite" becomes "COD_ITE".
  for (char& c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return rtl::AnsiUpperCase(name);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return key;
}
}  // namespace

TField* TDataSet::FindField(std::string_view name) const {
  // The name map is rebuilt only when byNameValid_ is false.
  if (!byNameValid_) {
    byName_.clear();
    for (TField* f : fields_) byName_.emplace(NameKey(f->FieldName()), f);  // the first of a name wins
    byNameValid_ = true;
  }
  // Plain ASCII names (all of them, in practice) are upper-cased on the stack.
  char buf[64];
  // Names of up to 64 plain ASCII bytes are upper-cased into the stack buffer without allocating;
  // longer or non-ASCII names go through NameKey.
  bool plain = name.size() <= sizeof buf;
  for (size_t i = 0; plain && i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80) plain = false;
    buf[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
  }
  auto it = plain ? byName_.find(std::string_view(buf, name.size())) : byName_.find(NameKey(name));
  return it == byName_.end() ? nullptr : it->second;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  if (TField* f = FindField(name)) return f;
  // An unknown name raises EFieldNotFound rather than going through Error, with the dataset's name
  // in front when it has one.
  throw EFieldNotFound((Name.empty() ? "" : Name + ": ") + "Field '" + std::string(name) + "' not found");
}

std::vector<int> TDataSet::ParseFieldList(std::string_view list) const {
  std::vector<int> out;
  size_t start = 0;
  // Splits on ';', trims each piece and skips empty ones, so "COD_CLI; NOM_CLI;" gives two
  // indexes; an unknown name throws.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string name = rtl::Trim(list.substr(start, end - start));
    if (!name.empty()) out.push_back(FieldByName(name)->Index());
    start = end + 1;
  }
  return out;
}

void TDataSet::SetState(TDataSetState s) {
  // Observers hear of a state change only when the state really changes.
  if (state_ == s) return;
  state_ = s;
  DataEvent(TDataEvent::deStateChange);
}

void TDataSet::DataEvent(TDataEvent e) {
  // While controls are disabled, every event is reduced to a single later deDataSetChange.
  if (disableCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  auto observers = observers_;  // an observer may remove itself
  for (auto& [id, o] : observers) o(*this, e);
}

int TDataSet::AddObserver(Observer o) {
  observers_.emplace_back(nextObserver_, std::move(o));
  // Observer ids only grow, so an id is never reused after removal.
  return nextObserver_++;
}

void TDataSet::RemoveObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [id](auto& p) { return p.first == id; }),
                   observers_.end());
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  // Only the outermost EnableControls sends the held-back change; an extra call without a matching
  // DisableControls does nothing.
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    DataEvent(TDataEvent::deDataSetChange);
  }
}

// ---------------------------------------------------------------- open/close

void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  fields_.resize(owned_.size());  // the source adds its stored fields first
  FieldsChanged();
  InternalOpen();
  AttachVirtualFields();
  visibleValid_ = false;
  modified_ = false;
  // The state is set directly so observers hear nothing until the first row is loaded; then they
  // get the state change followed by the data change.
  state_ = TDataSetState::dsBrowse;
  Recounting([&](bool) {
    if (!HasIndex(0))
      LoadEmpty();
    else
      MoveTo(0), bof_ = true;
  });
  DataEvent(TDataEvent::deStateChange);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterOpen) AfterOpen(*this);
}

void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  // Closing drops an unposted Edit or Append: posting it here would write a
  // row the caller gave up on (after a rollback: outside any transaction).
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Cancel();
  state_ = TDataSetState::dsBrowse;
  InternalClose();
  state_ = TDataSetState::dsInactive;
  // The cursor is left on no row with both ends set, and the filter's list is dropped so it is
  // rebuilt on the next open.
  cur_ = -1;
  bof_ = eof_ = true;
  buf_.clear();
  orig_.clear();
  origIsBuf_ = false;
  visible_.clear();
  visibleValid_ = false;
  DataEvent(TDataEvent::deStateChange);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterClose) AfterClose(*this);
}

// ---------------------------------------------------------------- positions

const std::vector<int64_t>& TDataSet::Visible() {
  if (!visibleValid_) {
    visible_.clear();
    // Each source row is read only for the fields the filter uses; positions are pushed in
    // increasing order, so visible_ stays sorted.
    filter_->Bind(*this);
    std::vector<int> used = filter_->Fields();
    Row scratch;
    int64_t n = InternalRecordCount();
    for (int64_t p = 0; p < n; ++p) {
      ReadFieldsAt(p, used, scratch);
      if (filter_->Matches(*this, scratch, FilterCaseInsensitive)) visible_.push_back(p);
    }
    visibleValid_ = true;
  }
  return visible_;
}

int64_t TDataSet::Count() {
  // A filter turned on with blank text (filter_ null) lets every row through.
  if (filtered_ && filter_) return static_cast<int64_t>(Visible().size());
  return InternalRecordCount();
}

bool TDataSet::HasIndex(int64_t index) {
  if (index < 0) return false;
  if (filtered_ && filter_) return index < static_cast<int64_t>(Visible().size());
  return InternalHasRow(index);
}

int64_t TDataSet::PosAt(int64_t index) {
  if (filtered_ && filter_) return Visible()[index];
  return index;
}

int64_t TDataSet::IndexOf(int64_t pos) {
  if (pos < 0) return -1;
  if (!(filtered_ && filter_)) return InternalHasRow(pos) ? pos : -1;
  const auto& v = Visible();
  // visible_ is sorted, so with visible positions [2, 5, 9] position 5 is index 1 and position 6
  // is -1, not visible.
  auto it = std::lower_bound(v.begin(), v.end(), pos);
  return it != v.end() && *it == pos ? it - v.begin() : -1;
}

// Index of the first visible row at or after pos.
static int64_t FirstAtOrAfter(const std::vector<int64_t>& v, int64_t pos) {
  // With [2, 5, 9], position 6 gives index 2 (the row at 9) and position 10 gives 3, one past the
  // last.
  return std::lower_bound(v.begin(), v.end(), pos) - v.begin();
}

void TDataSet::MoveTo(int64_t index) {
  LoadAt(PosAt(index));
  bof_ = eof_ = false;
}

// The read comes first: when it fails the cursor still stands where it stood.
void TDataSet::LoadAt(int64_t pos) {
  ReadRow(pos, scratch_);
  // The swap reuses scratch_'s storage instead of copying the row.
  std::swap(buf_, scratch_);
  cur_ = pos;
  gone_ = false;
  // orig_ is now stale; Orig() copies buf_ only if someone asks for it before the first write.
  origIsBuf_ = true;
  InternalCurrentLoaded(cur_);
}

const Row& TDataSet::Orig() {
  if (origIsBuf_) {
    orig_ = buf_;
    origIsBuf_ = false;
  }
  return orig_;
}

namespace {
// Each try follows another process's write between a count and a read.
constexpr int kRecountTries = 16;
}  // namespace

template <class F>
void TDataSet::Recounting(F&& step) {
  for (int attempt = 0;; ++attempt) {
    try {
      // The step runs with false first; after ERowsMoved the source is synced and the step repeats
      // with true, up to 16 tries, and the last failure propagates. Each step has to set the
      // cursor from scratch, since it may run again.
      step(attempt > 0);
      return;
    } catch (const ERowsMoved&) {
      if (attempt + 1 == kRecountTries) throw;
      InternalSync();
    }
  }
}

void TDataSet::Reposition(int64_t pos) {
  visibleValid_ = false;
  // Marks the filter list stale and moves cur_ without reading; a negative pos keeps the old
  // position.
  if (pos >= 0) cur_ = pos, gone_ = false;
}

void TDataSet::RepositionGone(int64_t pos) {
  visibleValid_ = false;
  // The cursor stands where a deleted row was, so MoveBy counts from that place instead of from a
  // row.
  cur_ = pos;
  gone_ = true;
}

void TDataSet::LoadEmpty() {
  gone_ = false;
  cur_ = -1;
  // A row of nulls sized to the fields, so fields read on an empty dataset give null.
  buf_.assign(FieldCount(), Variant{});
  orig_ = buf_;
  origIsBuf_ = false;
  bof_ = eof_ = true;
}

void TDataSet::AfterMove() {
  if (AfterScroll) AfterScroll(*this);
  DataEvent(TDataEvent::deScroll);
}

void TDataSet::Resync(int64_t pos) {
  visibleValid_ = false;
  Recounting([&](bool again) {
    // The first try looks for pos; a retry looks for cur_, which the sync may have moved. When the
    // row is not visible the cursor goes to the first row with bof_ set, or to no row.
    int64_t index = IndexOf(again ? cur_ : pos);
    if (index >= 0)
      MoveTo(index);
    else if (HasIndex(0))
      MoveTo(0), bof_ = true;
    else
      LoadEmpty();
  });
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::ReloadCurrent() {
  // Only in browse mode: reloading during an edit would overwrite the values being typed.
  if (cur_ < 0 || state_ != TDataSetState::dsBrowse) return;
  Recounting([&](bool) {
    if (!InternalHasRow(cur_))
      LoadEmpty();
    else
      LoadCurrent();
  });
}

int64_t TDataSet::SyncedCount() {
  int64_t n = 0;
  Recounting([&](bool) {
    InternalSync();
    n = Count();
  });
  return n;
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
  // Posts or cancels a pending edit first; bof_ is set even when the dataset turns out empty.
  CheckBrowseMode();
  Recounting([&](bool) {
    InternalSync();
    if (!HasIndex(0))
      LoadEmpty();
    else
      MoveTo(0);
  });
  bof_ = true;
  AfterMove();
}

void TDataSet::Last() {
  CheckBrowseMode();
  Recounting([&](bool) {
    InternalSync();
    int64_t n = Count();
    if (n == 0)
      LoadEmpty();
    else
      MoveTo(n - 1);
  });
  eof_ = true;
  AfterMove();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  bool empty = false;
  Recounting([&](bool) {
    InternalSync();
    empty = !HasIndex(0);
    if (empty) {
      LoadEmpty();
      return;
    }
    // The whole count only when a step leaves the rows: a source read as needed reads no further.
    int64_t last = -1;
    auto lastIndex = [&] {
      if (last < 0) last = Count() - 1;
      return last;
    };
    int64_t from = gone_ ? -1 : IndexOf(cur_);
    // Examples on 10 rows with the row at position 4 deleted: start is 4, so +1 lands on the row
    // now at 4 (the one that followed) and -1 on position 3.
    if (from < 0) {  // the current row left the filter or is gone: count from where it stood
      int64_t start = std::max<int64_t>(cur_, 0);
      int64_t after = filtered_ && filter_ ? FirstAtOrAfter(Visible(), start)
                      : HasIndex(start)    ? start
                                           : lastIndex() + 1;
      from = distance > 0 ? after - 1 : after;
    }
    int64_t target = from + distance;
    const bool beforeStart = target < 0;
    // Steps past the ends stop at the edge: from index 8, +5 lands on 9 with eof_ set and returns
    // 1; from index 2, -5 lands on 0 with bof_ set and returns -2.
    const bool pastEnd = !beforeStart && !HasIndex(target);
    target = beforeStart ? 0 : pastEnd ? lastIndex() : target;
    const int64_t fromInside = from < 0 ? 0 : HasIndex(from) ? from : lastIndex();
    moved = static_cast<int>(target - fromInside);
    MoveTo(target);
    bof_ = beforeStart;
    eof_ = pastEnd;
  });
  // An empty dataset reports no move and fires no event; a move of 0 rereads the current row
  // without one either.
  if (empty) return 0;
  if (distance != 0) AfterMove();
  return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

bool TDataSet::IsEmpty() {
  CheckActive();
  // A row being inserted counts as a row, so an empty dataset in insert is not empty.
  if (state_ == TDataSetState::dsInsert) return false;
  bool empty = true;
  Recounting([&](bool) {
    InternalSync();
    empty = !HasIndex(0);
  });
  return empty;
}

int TDataSet::RecNo() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) return -1;
  SyncedCount();
  // 1-based; 0 when the current row is not visible, and -1 while inserting.
  return static_cast<int>(IndexOf(cur_) + 1);
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  bool moved = false;
  Recounting([&](bool) {
    InternalSync();
    // A number outside 1..Count leaves the cursor where it is and fires no event.
    if (recNo < 1 || recNo > Count()) return;
    MoveTo(recNo - 1);
    moved = true;
  });
  if (moved) AfterMove();
}

int TDataSet::RecordCount() {
  CheckActive();
  return static_cast<int>(SyncedCount());
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() {
  CheckActive();
  if (cur_ < 0 || state_ == TDataSetState::dsInsert) return {};
  // Empty with no current row or while inserting; the bookmark is taken from the row as read, not
  // from its edited buffer.
  return InternalBookmark(cur_, Orig());
}

bool TDataSet::BookmarkValid(const TBookmark& b) {
  CheckActive();
  return !b.empty() && InternalFindBookmark(b) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckBrowseMode();
  Recounting([&](bool) {
    InternalSync();
    int64_t pos = b.empty() ? -1 : InternalFindBookmark(b);
    // The error is raised before LoadAt, so a missing row leaves the cursor where it was.
    if (pos < 0) Error("Record not found");
    LoadAt(pos);
  });
  bof_ = eof_ = false;
  AfterMove();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Bookmarks compare by current position; an empty or unknown one counts as -1 and sorts first.
  int64_t x = a.empty() ? -1 : InternalFindBookmark(a), y = b.empty() ? -1 : InternalFindBookmark(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------- search

bool TDataSet::MatchValue(const TField& f, const Variant& rowValue, const Variant& wanted,
                          TLocateOptions options) const {
  // A null sought value matches only null values.
  if (std::holds_alternative<std::monostate>(wanted)) return std::holds_alternative<std::monostate>(rowValue);
  if (IsTextType(f.DataType()) || std::holds_alternative<std::string>(rowValue)) {
    std::string a = f.TextOf(rowValue), b = f.TextOf(wanted);
    if (options & loCaseInsensitive) a = rtl::AnsiUpperCase(a), b = rtl::AnsiUpperCase(b);
    // With loPartialKey the row text only has to begin with the sought text: "SILVA" finds
    // "SILVANA".
    if (options & loPartialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
  }
  return CompareValues(rowValue, wanted) == 0;
}

int64_t TDataSet::LocatePos(const std::vector<int>& fields, const Row& values, TLocateOptions options) {
  int64_t n = Count();
  Row row;
  for (int64_t i = 0; i < n; ++i) {
    // Rows are scanned in visible order and the first match wins.
    int64_t pos = PosAt(i);
    ReadFieldsAt(pos, fields, row);
    bool ok = true;
    for (size_t k = 0; k < fields.size() && ok; ++k)
      ok = MatchValue(*fields_[fields[k]], row[fields[k]], values[k], options);
    if (ok) return pos;
  }
  return -1;
}

// The row of the values: through an index that holds the fields when there
// is one, else by a scan of the visible rows.
int64_t TDataSet::FindPos(const std::vector<int>& fields, const Row& values, TLocateOptions options) {
  // -2 asks for a scan: a source returns it when it cannot search by index, and virtual fields are
  // never searched that way; -1 means no row matches.
  int64_t pos = UsesVirtual(fields) ? -2 : InternalLocate(fields, values, options);
  if (pos >= 0 && IndexOf(pos) < 0) pos = -2;  // found outside the filter: scan the visible rows
  if (pos == -2) pos = LocatePos(fields, values, options);
  return pos;
}

bool TDataSet::Locate(std::string_view fieldList, const std::vector<Variant>& values, TLocateOptions options) {
  CheckBrowseMode();
  std::vector<int> fields = ParseFieldList(fieldList);
  if (fields.size() != values.size()) Error("Locate: the number of values differs from the number of fields");
  Row converted;
  try {
    // Values are converted to the fields' types first, so the text "12" finds the integer 12.
    for (size_t k = 0; k < fields.size(); ++k) converted.push_back(fields_[fields[k]]->Convert(values[k]));
  } catch (const rtl::EConvertError&) {
    return false;  // a text that is no value of the field finds nothing
  }
  bool found = false;
  Recounting([&](bool) {
    InternalSync();
    int64_t pos = FindPos(fields, converted, options);
    found = pos >= 0;
    if (found) LoadAt(pos);
  });
  // When nothing is found the cursor stays where it was and no event fires.
  if (!found) return false;
  bof_ = eof_ = false;
  AfterMove();
  return true;
}

std::vector<Variant> TDataSet::Lookup(std::string_view keyFields, const std::vector<Variant>& values,
                                      std::string_view resultFields) {
  CheckActive();
  InternalSync();
  // Reads the matching row into a local copy, so the cursor does not move; matches are exact and
  // the values come back in resultFields' order.
  std::vector<int> fields = ParseFieldList(keyFields), result = ParseFieldList(resultFields);
  Row converted;
  try {
    for (size_t k = 0; k < fields.size() && k < values.size(); ++k)
      converted.push_back(fields_[fields[k]]->Convert(values[k]));
  } catch (const rtl::EConvertError&) {
    return {};
  }
  // Fewer values than key fields finds nothing; extra values are ignored.
  if (converted.size() != fields.size()) return {};
  Row row;
  bool found = false;
  Recounting([&](bool) {
    InternalSync();
    int64_t pos = FindPos(fields, converted, 0);
    found = pos >= 0;
    if (found) ReadRow(pos, row);
  });
  if (!found) return {};
  std::vector<Variant> out;
  for (int r : result) out.push_back(row[r]);
  return out;
}

int64_t TDataSet::InternalSeek(const Row& key, int count, bool nearest) {
  std::vector<int> idx = IndexFieldList();
  // Only the first count index fields are compared.
  idx.resize(std::min<size_t>(idx.size(), static_cast<size_t>(std::max(count, 0))));
  int64_t n = InternalRecordCount();
  Row row;
  for (int64_t p = 0; p < n; ++p) {
    InternalReadFields(p, idx, row);
    int c = 0;
    for (int k = 0; k < count && c == 0; ++k) c = CompareValues(row[idx[k]], key[idx[k]]);
    // Scans in position order, so the first row at or above the key is the nearest one only if the
    // source keeps its rows in index order.
    if (c == 0 || (nearest && c > 0)) return p;
  }
  return nearest ? n : -1;
}

int TDataSet::LoadKey(const std::vector<Variant>& values) {
  SetKey();
  std::vector<int> idx = IndexFieldList();
  try {
    // Values fill the index fields in order, so with index fields (COD, SEQ) and the values {7}
    // only COD is set and the seek uses one field.
    for (size_t k = 0; k < values.size() && k < idx.size(); ++k) key_[idx[k]] = fields_[idx[k]]->Convert(values[k]);
  } catch (...) {
    // A value that does not convert leaves key mode before the error propagates.
    state_ = TDataSetState::dsBrowse;
    throw;
  }
  return static_cast<int>(std::min(values.size(), idx.size()));
}

bool TDataSet::FindKey(const std::vector<Variant>& values) { return SeekKey(LoadKey(values), false); }
void TDataSet::FindNearest(const std::vector<Variant>& values) { SeekKey(LoadKey(values), true); }

void TDataSet::StartKeyState(bool keep) {
  CheckBrowseMode();
  if (IndexFieldList().empty()) Error("No index currently active");
  // EditKey keeps the earlier key values unless the field count has changed since they were set.
  if (!keep || key_.size() != fields_.size()) key_.assign(FieldCount(), Variant{});
  state_ = TDataSetState::dsSetKey;
}

void TDataSet::SetKey() { StartKeyState(false); }
void TDataSet::EditKey() { StartKeyState(true); }

bool TDataSet::GotoKey() { return SeekKey(KeyFieldCount, false); }
void TDataSet::GotoNearest() { SeekKey(KeyFieldCount, true); }

bool TDataSet::SeekKey(int keyFields, bool nearest) {
  CheckActive();
  state_ = TDataSetState::dsBrowse;
  int all = static_cast<int>(IndexFieldList().size());
  // A count of 0 or less seeks on every index field.
  int count = keyFields > 0 ? std::min(keyFields, all) : all;
  bool found = false;
  Recounting([&](bool) {
    InternalSync();
    int64_t pos = InternalSeek(key_, count, nearest);
    int64_t n = InternalRecordCount();
    found = pos >= 0;
    if (!found) return;
    if (n == 0) {
      LoadEmpty();
    } else {
      // A nearest seek past the last key returns n; the last row is loaded and eof_ is set, so
      // with 5 rows pos 5 loads row 4.
      LoadAt(std::min(pos, n - 1));
      bof_ = false;
      eof_ = pos >= n;  // nearest past the last key
    }
  });
  if (!found) return false;
  AfterMove();
  return true;
}

// ---------------------------------------------------------------- filter

void TDataSet::SetFilter(std::string_view text) {
  std::shared_ptr<FilterExpr> f;
  // Blank text clears the filter; a parse error propagates before anything is changed.
  if (!rtl::Trim(text).empty()) f = FilterExpr::Parse(text);
  filter_ = std::move(f);
  filterText_ = std::string(text);
  // A new filter text refilters only when filtering is on, and returns to the first row.
  if (Active() && filtered_) {
    CheckBrowseMode();
    visibleValid_ = false;
    First();
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDataSet::SetFiltered(bool on) {
  if (filtered_ == on) return;
  if (Active()) CheckBrowseMode();
  filtered_ = on;
  if (Active()) {
    visibleValid_ = false;
    First();
    DataEvent(TDataEvent::deDataSetChange);
  }
}

// ---------------------------------------------------------------- writing

void TDataSet::WriteField(int index, Variant v) {
  TFieldKind kind = fields_[index]->kind_;
  // Inside OnCalcFields only calculated fields can be written, straight into the swapped-in row,
  // without marking the record modified or firing an event.
  if (calculating_) {
    if (kind != TFieldKind::fkCalculated) Error("Field '" + fields_[index]->FieldName() + "' cannot be modified");
    Orig();
    buf_[index] = std::move(v);
    return;
  }
  if (kind != TFieldKind::fkData) Error("Field '" + fields_[index]->FieldName() + "' cannot be modified");
  // In key mode a write fills the search key, not the row.
  if (state_ == TDataSetState::dsSetKey) {
    key_[index] = std::move(v);
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) Error("Dataset not in edit or insert mode");
  // The row as read is copied before its first change, so Post and Delete can still pass it to the
  // source.
  Orig();
  buf_[index] = std::move(v);
  modified_ = true;
  FillVirtual(buf_);  // look-ups and calculations follow the edited values
  DataEvent(TDataEvent::deRecordChange);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      // Leaving an edit posts it when a field was written and cancels it otherwise, so navigation
      // silently posts pending changes.
      if (modified_)
        Post();
      else
        Cancel();
      break;
    case TDataSetState::dsSetKey:
      state_ = TDataSetState::dsBrowse;
      break;
    default:
      break;
  }
}

void TDataSet::Append() {
  CheckBrowseMode();
  if (!CanModify()) Error("Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(*this);
  // Remembers where the cursor stood, so Cancel can return there.
  insertReturn_ = cur_;
  buf_.assign(FieldCount(), Variant{});
  FillVirtual(buf_);
  orig_ = buf_;
  origIsBuf_ = false;
  modified_ = false;
  // The state change fires before OnNewRecord, so a handler can already write default values.
  SetState(TDataSetState::dsInsert);
  if (OnNewRecord) OnNewRecord(*this);
  if (AfterInsert) AfterInsert(*this);
}

// Insert is the same as Append; the source decides where the new row goes when it is posted.
void TDataSet::Insert() { Append(); }

void TDataSet::Edit() {
  CheckActive();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckBrowseMode();
  // Editing an empty dataset, or one with no current row, starts an insert instead.
  if (SyncedCount() == 0 || cur_ < 0) {
    Append();
    return;
  }
  if (!CanModify()) Error("Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(*this);
  Row row;
  InternalEdit(cur_, row);  // takes the lock and re-reads; throws ERecordLocked
  FillVirtual(row);
  // orig_ is the freshly re-read row, not the buffer as it was before the edit.
  orig_ = row;
  buf_ = std::move(row);
  modified_ = false;
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::CheckRequired() {
  for (const auto& f : fields_)
    if (f->Required && std::holds_alternative<std::monostate>(buf_[f->Index()]))
      Error("Field '" + f->FieldName() + "' must have a value");
}

void TDataSet::Post() {
  CheckActive();
  // Posting in key mode only leaves key mode; posting in browse mode does nothing.
  if (state_ == TDataSetState::dsSetKey) {
    state_ = TDataSetState::dsBrowse;
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (BeforePost) BeforePost(*this);
  CheckRequired();
  // Only the stored fields reach the source.
  Row data = DataPart(buf_);
  // The source returns the row's position after the write; a sorted source may move an updated
  // row.
  int64_t pos = state_ == TDataSetState::dsInsert ? InternalInsert(data) : InternalUpdate(cur_, DataPart(Orig()), data);
  InternalReleaseEdit();
  visibleValid_ = false;
  modified_ = false;
  try {
    Recounting([&](bool again) {
      if (again) pos = cur_;  // re-synced on the posted row
      int64_t n = InternalRecordCount();
      if (n == 0) {
        LoadEmpty();
      } else {
        LoadAt(std::clamp<int64_t>(pos, 0, n - 1));  // a row posted outside a range shows its neighbour
        bof_ = eof_ = false;
      }
    });
  } catch (const EDatabaseError&) {
    // Posted all the same: the row stands, and the buffer shows it. The next move counts again
    // and meets the error of a disk that failed just now.
  }
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel() {
  CheckActive();
  if (state_ == TDataSetState::dsSetKey) {
    state_ = TDataSetState::dsBrowse;
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  // A cancelled insert returns to the row that was current before Append, or to the first row when
  // there was none; positions past the end are clamped to the last row.
  bool inserting = state_ == TDataSetState::dsInsert;
  InternalReleaseEdit();
  modified_ = false;
  state_ = TDataSetState::dsBrowse;
  int64_t pos = inserting ? insertReturn_ : cur_;
  Recounting([&](bool again) {
    if (again) pos = cur_;
    int64_t n = InternalRecordCount();
    if (n == 0)
      LoadEmpty();
    else
      LoadAt(pos < 0 ? 0 : std::min(pos, n - 1));
  });
  DataEvent(TDataEvent::deStateChange);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a row that is still being inserted, or in key mode, just cancels.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
    Cancel();
    return;
  }
  // An empty dataset or no current row raises an error before the source is touched.
  if (SyncedCount() == 0 || cur_ < 0) Error("Cannot perform this operation on an empty dataset");
  if (!CanModify()) Error("Cannot modify a read-only dataset");
  if (BeforeDelete) BeforeDelete(*this);
  // The source gets the row as read, not its edited buffer.
  InternalDelete(cur_, DataPart(Orig()));
  if (state_ == TDataSetState::dsEdit) InternalReleaseEdit();
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  visibleValid_ = false;
  // The row that followed now stands at the deleted row's position (a re-sync
  // finds the deleted row gone and stands there too).
  Recounting([&](bool) {
    int64_t n = Count();
    int64_t index = filtered_ && filter_ ? FirstAtOrAfter(Visible(), cur_) : cur_;
    if (n == 0) {
      LoadEmpty();
    } else if (index < n) {
      MoveTo(index);
    } else {
      MoveTo(n - 1);
      eof_ = true;
    }
  });
  DataEvent(TDataEvent::deStateChange);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
}

// ---------------------------------------------------------------- refresh / rows

void TDataSet::Refresh() {
  CheckBrowseMode();
  // A bookmark taken before the reload finds the same row afterwards even if its position changed.
  TBookmark b = cur_ >= 0 ? InternalBookmark(cur_, Orig()) : TBookmark();
  int64_t oldPos = cur_;
  Recounting([&](bool) {
    InternalRefresh();
    visibleValid_ = false;
    int64_t pos = b.empty() ? -1 : InternalFindBookmark(b);
    int64_t n = Count();
    if (n == 0) {
      LoadEmpty();
    } else if (pos >= 0 && IndexOf(pos) >= 0) {
      MoveTo(IndexOf(pos));
    } else {
      // When the old row is gone or filtered out, the cursor stays near its old position: oldPos 7
      // with 5 rows left gives index 4.
      int64_t index =
          filtered_ && filter_ ? FirstAtOrAfter(Visible(), std::max<int64_t>(oldPos, 0)) : std::max<int64_t>(oldPos, 0);
      MoveTo(std::min(index, n - 1));
    }
  });
  if (AfterRefresh) AfterRefresh(*this);
  DataEvent(TDataEvent::deDataSetChange);
}

bool TDataSet::GetRow(int k, Row& out) {
  CheckActive();
  bool inside = false;
  Recounting([&](bool) {
    InternalSync();
    inside = k >= 0 && k < Count();
    if (!inside) return;
    int64_t pos = PosAt(k);
    // k counts visible rows; the current row under edit gives its unposted values. The cursor
    // never moves.
    if (pos == cur_ && state_ == TDataSetState::dsEdit)
      out = buf_;
    else
      ReadRow(pos, out);
  });
  return inside;
}

}  // namespace bde
