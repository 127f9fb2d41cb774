#pragma once
// The dataset: a cursor over the rows of a table, query or memory list in a
// current order, with the platform's state machine (browse, edit, insert,
// SetKey), filters, bookmarks, locate, events, and observers for data-aware
// views. Concrete datasets supply rows by position in the current order.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bde/field.h"

namespace bde {

class FilterExpr;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

// What observers hear. Row changes (post, delete, refresh, order or filter
// change, EnableControls after a DisableControls) all mean "re-read the rows".
enum class TDataEvent { deScroll, deRecordChange, deDataSetChange, deStateChange };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Opaque, stable id of a row; survives order changes and other rows' changes.
using TBookmark = std::string;

using Row = std::vector<Variant>;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  std::string Name;  // component name

  // ---- open / close ----
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // ---- fields ----
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int i) const;                       // EDatabaseError when out of range
  TField* FindField(std::string_view name) const;    // nullptr when absent
  TField* FieldByName(std::string_view name) const;  // EFieldNotFound when absent
  bool Modified() const { return modified_; }
  // Fields whose values are not stored: they follow the stored fields, stay
  // across Close/Open and may be added while open or closed. A look-up field
  // takes the type of the result field when LookupDataSet is open (text otherwise).
  TField* AddLookupField(std::string name, std::string_view keyFields, TDataSet* lookupDataSet,
                         std::string_view lookupKeyFields, std::string_view resultField);
  TField* AddCalculatedField(std::string name, TFieldType type, int size = 0);

  // ---- navigation ----
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // rows actually moved (negative backwards)
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  int RecNo();  // 1-based in the current order (filter applied); 0 when none
  void SetRecNo(int recNo);
  int RecordCount();  // rows in the current order (filter applied)

  // ---- bookmarks ----
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& b);  // EDatabaseError when the row is gone
  bool BookmarkValid(const TBookmark& b);
  // Order of two bookmarks' rows in the current order (<0, 0, >0).
  int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // ---- search ----
  // Fields "a;b" (case-insensitive names), one value per field. Values are
  // converted to the field types; a value that cannot be converted finds nothing.
  bool Locate(std::string_view fields, const std::vector<Variant>& values, TLocateOptions options = 0);
  bool Locate(std::string_view field, const Variant& value, TLocateOptions options = 0) {
    return Locate(field, std::vector<Variant>{value}, options);
  }
  // Values of the given fields in the first matching row, without moving; empty when none.
  std::vector<Variant> Lookup(std::string_view keyFields, const std::vector<Variant>& values,
                              std::string_view resultFields);

  // ---- keyed search on the current index (see IndexFieldList) ----
  bool FindKey(const std::vector<Variant>& values);      // exact on the leading fields
  void FindNearest(const std::vector<Variant>& values);  // first row >= values
  void SetKey();                                         // enters dsSetKey; assign the key through the fields
  void EditKey();                                        // like SetKey, keeping the last key
  bool GotoKey();
  void GotoNearest();
  int KeyFieldCount = 0;  // fields of the key GotoKey uses; 0 = every index field
  // Fields of the current order's index (empty when unordered).
  virtual std::vector<int> IndexFieldList() const { return {}; }

  // ---- filter ----
  void SetFilter(std::string_view text);  // compiled at once: EDatabaseError on a bad text
  const std::string& Filter() const { return filterText_; }
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }
  bool FilterCaseInsensitive = false;

  // ---- writing ----
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a modified edit or cancels an unmodified one
  virtual bool CanModify() const { return true; }

  // ---- refresh ----
  void Refresh();

  // ---- data-aware views ----
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  using Observer = std::function<void(TDataSet&, TDataEvent)>;
  int AddObserver(Observer o);
  void RemoveObserver(int id);
  // Expires when the dataset is destroyed: an observer kept elsewhere (a detail's master link)
  // knows then that there is nothing left to remove itself from.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }
  // Row k (0-based, current order, filter applied) without moving the cursor;
  // false when k is out of range. While editing, the current row reads as edited.
  bool GetRow(int k, Row& out);
  // Values of the current row (the edit buffer while editing).
  const Row& CurrentRow() const { return buf_; }

  // ---- events ----
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
      BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, AfterScroll, OnNewRecord,
      AfterRefresh;
  // Sets the calculated fields of the row being read (the current row, a row
  // a view reads through GetRow, or the row being edited after each change).
  // Only calculated fields may be written here.
  TDataSetNotifyEvent OnCalcFields;

 protected:
  // ---- what a concrete dataset supplies ----
  virtual void InternalOpen() = 0;  // creates the fields (AddField) and opens the source
  virtual void InternalClose() = 0;
  virtual int64_t InternalRecordCount() = 0;  // rows in the current order, no filter
  // Whether row `pos` of the current order exists: a source that reads its rows as they are
  // needed reads up to it, so a step forward does not need the whole count.
  virtual bool InternalHasRow(int64_t pos) { return pos >= 0 && pos < InternalRecordCount(); }
  virtual void InternalReadRow(int64_t pos, Row& out) = 0;
  // Only some fields of row pos (the others may be left blank): filters and
  // searches need no memo or other unused field read.
  virtual void InternalReadFields(int64_t pos, const std::vector<int>& fields, Row& out) {
    (void)fields;
    InternalReadRow(pos, out);
  }
  virtual TBookmark InternalBookmark(int64_t pos, const Row& row) = 0;
  virtual int64_t InternalFindBookmark(const TBookmark& b) = 0;  // -1 when gone
  // Writes; each returns the position of the written row in the current order.
  virtual int64_t InternalInsert(Row& row) = 0;
  virtual int64_t InternalUpdate(int64_t pos, const Row& oldRow, Row& newRow) = 0;
  virtual void InternalDelete(int64_t pos, const Row& row) = 0;
  // Edit: take the row's lock (ERecordLocked) and give the row as stored now.
  virtual void InternalEdit(int64_t pos, Row& row) { InternalReadRow(pos, row); }
  virtual void InternalReleaseEdit() {}
  // Refresh: drop caches (the rows may have changed in other processes).
  virtual void InternalRefresh() {}
  // Called before the cursor is used: a dataset whose rows another writer may
  // change re-finds its position here (Resync).
  virtual void InternalSync() {}
  // The current row was just read at pos (InternalReadRow gave it).
  virtual void InternalCurrentLoaded(int64_t pos) { (void)pos; }
  // Seek on the current index: position of the first row whose leading `count`
  // index fields equal (nearest: are >=) the key; -1 when not found. Default:
  // a scan of the current order.
  virtual int64_t InternalSeek(const Row& key, int count, bool nearest);
  // Locate through an index when the dataset has one; return -2 to fall back to the scan.
  virtual int64_t InternalLocate(const std::vector<int>& fields, const Row& values, TLocateOptions options) {
    (void)fields, (void)values, (void)options;
    return -2;
  }

  // ---- helpers for concrete datasets ----
  TField* AddField(std::string name, TFieldType type, int size = 0, bool required = false);
  void ClearFields();
  // Re-position on a row after the order changed (position of its bookmark).
  void Resync(int64_t pos);
  void DataEvent(TDataEvent e);
  void InvalidateFilterCache() { visibleValid_ = false; }
  int64_t CurrentPos() const { return cur_; }
  // Reads the current row again into the buffer (after another writer's change).
  void ReloadCurrent();
  // Quietly moves the current position (InternalSync after another writer's change).
  void Reposition(int64_t pos);
  // The current row is gone (another writer deleted it): the cursor stands before
  // the row now at pos, so Next reads that row and Prior the one before.
  void RepositionGone(int64_t pos);
  [[noreturn]] void Error(const std::string& message) const;
  void CheckActive() const;
  // Compares a row's value with a search value under locate options.
  bool MatchValue(const TField& f, const Variant& rowValue, const Variant& wanted, TLocateOptions options) const;
  std::vector<int> ParseFieldList(std::string_view list) const;  // EFieldNotFound when a name is unknown

 private:
  friend class TField;
  void SetState(TDataSetState s);
  const std::vector<int64_t>& Visible();  // positions passing the filter
  int64_t Count();                        // rows after the filter
  int64_t SyncedCount();                  // InternalSync, then Count
  bool HasIndex(int64_t index);           // a visible row `index` exists (Count() > index)
  int64_t PosAt(int64_t index);           // position of the index-th visible row
  int64_t IndexOf(int64_t pos);           // index among visible rows; -1
  void MoveTo(int64_t index);             // loads the row, clears bof/eof
  void LoadEmpty();
  void LoadCurrent() { LoadAt(cur_); }
  void LoadAt(int64_t pos);  // reads the row into buf_ (and orig_); then makes it current
  // Runs a step that counts rows and then reads: on ERowsMoved it runs again
  // (`again` true), the dataset re-synced first.
  template <class F>
  void Recounting(F&& step);
  void AfterMove();
  void WriteField(int index, Variant v);  // from TField setters
  void CheckRequired();
  int64_t LocatePos(const std::vector<int>& fields, const Row& values, TLocateOptions options);
  int64_t FindPos(const std::vector<int>& fields, const Row& values, TLocateOptions options);
  void StartKeyState(bool keep);
  int LoadKey(const std::vector<Variant>& values);  // SetKey + the values; returns their count
  bool SeekKey(int keyFields, bool nearest);
  TField* AddVirtualField(std::string name, TFieldType type, int size, TFieldKind kind);
  void AttachVirtualFields();  // after InternalOpen: look-up and calculated fields follow the stored ones
  int DataFieldCount() const { return static_cast<int>(owned_.size()); }
  bool UsesVirtual(const std::vector<int>& fields) const;
  void FillVirtual(Row& row);  // look-up values, then OnCalcFields
  void ReadRow(int64_t pos, Row& out);
  void ReadFieldsAt(int64_t pos, const std::vector<int>& fields, Row& out);
  Row DataPart(const Row& row) const {
    return Row(row.begin(), row.begin() + std::min<size_t>(row.size(), owned_.size()));
  }

  std::vector<std::unique_ptr<TField>> owned_;    // stored fields of the open source
  std::vector<std::unique_ptr<TField>> virtual_;  // look-up and calculated fields
  std::vector<TField*> fields_;                   // stored fields, then virtual_
  // Upper-cased name -> first field of that name; rebuilt after fields_ changes.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, TField*, NameHash, std::equal_to<>> byName_;
  mutable bool byNameValid_ = false;
  void FieldsChanged() { byNameValid_ = false; }
  bool calculating_ = false;  // inside OnCalcFields
  TDataSetState state_ = TDataSetState::dsInactive;
  Row buf_, orig_, key_, saved_;
  // After a load orig_ is buf_ until either changes: copied only then (most rows are only read).
  bool origIsBuf_ = false;
  Row scratch_;  // the next row read, until it has loaded whole
  const Row& Orig();
  int64_t cur_ = -1;           // position of the current row; -1 when none
  bool gone_ = false;          // the current row was deleted elsewhere; cur_ is the row after it
  int64_t insertReturn_ = -1;  // current row before Append/Insert
  bool bof_ = true, eof_ = true;
  bool modified_ = false;
  TDataSetState keyReturnState_ = TDataSetState::dsBrowse;

  std::string filterText_;
  bool filtered_ = false;
  std::shared_ptr<FilterExpr> filter_;
  std::vector<int64_t> visible_;
  bool visibleValid_ = false;

  int disableCount_ = 0;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>(0);
  bool pendingChange_ = false;
  std::vector<std::pair<int, Observer>> observers_;
  int nextObserver_ = 1;
};

}  // namespace bde
