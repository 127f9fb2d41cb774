/*
 * Implements the data-aware grid and its bookmark list. DataSetModel supplies the rows, and the
 * grid keeps the view's current index and the dataset's RecNo in step in both directions;
 * following_ stops each move from echoing back. Marks are kept twice: as bookmarks in
 * SelectedRows, and as view rows in markedRows_ for drawing, which remapMarks rebuilds after every
 * model reset. A key goes first to the record commands in keyDown, then to OnKeyDown, and only
 * navigation keys reach QTableView. Every typed character also feeds type-ahead search, whose
 * buffer a one-second timer clears once the keyboard has been idle.
 */
#include "roredez/grid/DBGrid3D.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "roredez/grid/grid3d_delegate.h"
#include "roredez/grid/grid3d_header.h"

namespace roredez {

// ---- TBookmarkList ----

namespace {
size_t Hash(const bde::TBookmark& b) { return std::hash<bde::TBookmark>{}(b); }
}  // namespace

// An already empty list returns early, so clearing it repaints nothing.
void TBookmarkList::Clear() {
  if (items_.empty()) return;
  setItems({});
  // markedRows_ mirrors items_ as row numbers for drawing, so both are emptied together.
  grid_->markedRows_.clear();
  grid_->viewport()->update();
}

void TBookmarkList::setItems(std::vector<bde::TBookmark> items) {
  items_ = std::move(items);
  hashes_.clear();
  // Rebuilds the hashes from scratch, so they match items_ exactly, duplicates included.
  for (const bde::TBookmark& b : items_) hashes_.insert(Hash(b));
}

bool TBookmarkList::Contains(const bde::TBookmark& b) const {
  // The hash lookup turns most unmarked rows away without scanning. A hit still needs the full
  // comparison, because two different bookmarks may share a hash.
  return hashes_.count(Hash(b)) > 0 && std::find(items_.begin(), items_.end(), b) != items_.end();
}

bool TBookmarkList::CurrentRowSelected() const {
  bde::TDataSet* ds = grid_->DataSet();
  // Past the last row (Next there) the cursor still stands on that row.
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  return Contains(ds->GetBookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool on) {
  bde::TDataSet* ds = grid_->DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  const bde::TBookmark b = ds->GetBookmark();
  const bool marked = Contains(b);
  // RecNo is 1-based and view rows are 0-based, so record 1 is row 0.
  const int row = ds->RecNo() - 1;
  if (on && !marked) {
    items_.push_back(b);
    hashes_.insert(Hash(b));
    grid_->markedRows_.insert(row);
  } else if (!on && marked) {
    // Contains just returned true, so find lands on an element and not on end().
    items_.erase(std::find(items_.begin(), items_.end(), b));
    // Only one occurrence of the hash is erased. Another marked bookmark with the same hash keeps
    // its entry.
    hashes_.erase(hashes_.find(Hash(b)));
    grid_->markedRows_.erase(row);
  }
  grid_->viewport()->update();
}

// ---- TDB3DGrid ----

TDB3DGrid::TDB3DGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
  setHorizontalHeader(new Grid3DHeader(Qt::Horizontal, this));
  setVerticalHeader(new Grid3DHeader(Qt::Vertical, this));
  setModel(model_);
  setItemDelegate(new Grid3DDelegate(this));
  // Cells are never edited in place; a logical field changes only through toggleCheckBox.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab moves focus out of the view instead of stepping between cells.
  setTabKeyNavigation(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setFixedWidth(12);  // the indicator column
  // The indicator follows the current row and the dataset's state.
  connect(model_, &QAbstractItemModel::dataChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
  QPalette pal = palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));  // the grid's colour: button face
  setPalette(pal);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);  // a bold title marks the order, nothing else
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnTitleClick) OnTitleClick(column);
  });
  // When the dataset scrolls, the view's current index moves to the new record.
  connect(model_, &DataSetModel::currentRowChanged, this, &TDB3DGrid::followDataSet);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // After a re-read the marked records may sit on other rows, so their row numbers are rebuilt
    // before the view is placed back on the dataset's record.
    remapMarks();
    if (DataSet() && DataSet()->Active()) followDataSet(DataSet()->RecNo() - 1);
  });
  // The timer ticks once a second; TypeAheadTimerTick counts the idle ticks.
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TDB3DGrid::TypeAheadTimerTick);
}

// Detaching the dataset removes the model's observer from it before the grid goes away.
TDB3DGrid::~TDB3DGrid() { model_->setDataSet(nullptr); }

void TDB3DGrid::SetDataSet(bde::TDataSet* ds) {
  // Bookmarks of one dataset mean nothing in another, so marks are dropped before the switch.
  SelectedRows.setItems({});
  markedRows_.clear();
  model_->setDataSet(ds);
}

void TDB3DGrid::AddColumn(const std::string& fieldName, const std::string& title) {
  // A width of 0 keeps the default width, and no alignment leaves the field's own alignment in
  // force.
  AddColumn(TColumn{fieldName, title, 0, std::nullopt});
}

void TDB3DGrid::AddColumn(TColumn column) {
  const int width = column.Width;
  model_->addColumn(std::move(column));
  // The new column is always the last one, at columnCount() - 1.
  if (width > 0) setColumnWidth(model_->columnCount() - 1, width);
}

int TDB3DGrid::SelectedIndex() const {
  // With no valid current index, for instance on an empty dataset, the remembered column_ is used.
  const int c = currentIndex().isValid() ? currentIndex().column() : column_;
  const int n = model_->columnCount();
  // Example: with 3 columns, a column_ of 5 gives 2; with no columns the result is -1.
  return n == 0 ? -1 : std::clamp(c, 0, n - 1);
}

void TDB3DGrid::SetSelectedIndex(int column) {
  if (column < 0 || column >= model_->columnCount()) return;
  column_ = column;
  // On an empty view currentIndex().row() is -1, so the dataset's record decides the row.
  const int row = std::max(currentIndex().row(), DataSet() && DataSet()->Active() ? DataSet()->RecNo() - 1 : 0);
  if (row < 0 || row >= model_->rowCount()) {
    // With no row to stand on, the current index is cleared, but column_ still holds the choice.
    setCurrentIndex(QModelIndex());
    return;
  }
  setCurrentIndex(model_->index(row, column));
}

bde::TField* TDB3DGrid::SelectedField() const { return model_->field(SelectedIndex()); }

void TDB3DGrid::SetGrid3D(bool on) {
  grid3D_ = on;
  // Switching the 3D look on or off switches check boxes to match.
  boolAsCheck_ = on;
  viewport()->update();
}

void TDB3DGrid::SetBoolAsCheck(bool on) {
  // Example: with Grid3D false, SetBoolAsCheck(true) still leaves check boxes off.
  boolAsCheck_ = on && grid3D_;
  viewport()->update();
}

bool TDB3DGrid::IsCheckBoxCell(const QModelIndex& index) const {
  bde::TField* f = model_->field(index.column());
  // Check boxes also need the grid lines shown.
  return index.isValid() && grid3D_ && showGrid() && boolAsCheck_ && f && f->DataType() == bde::TFieldType::ftBoolean;
}

void TDB3DGrid::followDataSet(int row) {
  // setCurrentIndex below calls currentChanged, which would otherwise move the dataset again.
  if (following_) return;
  following_ = true;
  // A -1 from an empty column list becomes 0 and is then rejected by the column bound.
  const int column = std::max(SelectedIndex(), 0);
  if (row >= 0 && row < model_->rowCount() && column < model_->columnCount()) {
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
  }
  following_ = false;
}

void TDB3DGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  verticalHeader()->viewport()->update();
  if (current.isValid()) column_ = current.column();  // kept while the rows are re-read
  bde::TDataSet* ds = DataSet();
  if (following_ || !ds || !ds->Active() || !current.isValid()) return;
  // The dataset is only moved when its record differs from the view row, so a matching scroll does
  // not echo.
  if (current.row() != ds->RecNo() - 1) {
    following_ = true;
    try {
      ds->SetRecNo(current.row() + 1);
    } catch (...) {
      // following_ is reset before the exception is rethrown, so a failed SetRecNo does not leave
      // the grid ignoring later dataset moves.
      following_ = false;
      throw;
    }
    following_ = false;
  }
}

// The rows of the marked bookmarks in the current order (after a re-read).
void TDB3DGrid::remapMarks() {
  markedRows_.clear();
  bde::TDataSet* ds = DataSet();
  if (SelectedRows.items_.empty() || !ds || !ds->Active() || ds->IsEmpty()) return;
  // Each GotoBookmark scrolls the dataset; following_ keeps the view from chasing every visit.
  following_ = true;
  const bde::TBookmark here = ds->GetBookmark();
  std::vector<bde::TBookmark> kept;
  for (const bde::TBookmark& b : SelectedRows.items_) {
    // Bookmarks whose records are gone after the re-read are dropped from the list.
    if (!ds->BookmarkValid(b)) continue;
    ds->GotoBookmark(b);
    markedRows_.insert(ds->RecNo() - 1);
    kept.push_back(b);
  }
  SelectedRows.setItems(std::move(kept));
  // The walk ends back on the record that was current before it.
  if (ds->BookmarkValid(here)) ds->GotoBookmark(here);
  following_ = false;
}

// ---- keys ----

void TDB3DGrid::keyPressEvent(QKeyEvent* e) {
  // Handlers get the modifiers without the keypad flag; keyDown still receives it to tell the
  // numeric pad's plus and minus apart.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  bool base = !keyDown(e->key(), e->modifiers());
  if (base && OnKeyDown) {
    int key = e->key();
    OnKeyDown(key, mods);
    base = key != 0;
  }
  // The grid keeps no in-place editor: only navigation reaches the table view.
  if (base) {
    switch (e->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        QTableView::keyPressEvent(e);
        break;
      default:
        break;
    }
  }
  const QString text = e->text();
  // Text goes to keyPress even when keyDown took the key. Enter therefore raises Alterar and then
  // still toggles a check box. Ctrl and Alt combinations never reach the type-ahead.
  if (!text.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) keyPress(text.at(0));
  // The event is always accepted, so it does not propagate to the parent dialog.
  e->accept();
}

// The record commands; true when the grid takes the key.
bool TDB3DGrid::keyDown(int key, Qt::KeyboardModifiers all) {
  const bool keypad = all & Qt::KeypadModifier;
  const Qt::KeyboardModifiers mods = all & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        raise(Alterar);
        return true;
      case Qt::Key_Escape:
        raise(Sair);
        return true;
      // Space raises no command and is kept from the view; its character still goes to type-ahead.
      case Qt::Key_Space:
        return true;
      case Qt::Key_Insert:
        raise(Incluir);
        return true;
      case Qt::Key_Delete:
        raise(Excluir);
        return true;
      case Qt::Key_Plus:
        if (keypad) {
          raise(Incluir);
          return true;
        }
        return false;
      case Qt::Key_Minus:
        if (keypad) {
          raise(Excluir);
          return true;
        }
        return false;
      default:
        return false;
    }
  }
  // Alt+F2 is taken only when Localizar is set; otherwise it falls through to OnKeyDown.
  if (mods == Qt::AltModifier && key == Qt::Key_F2 && Localizar) {
    raise(Localizar);
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_F && Filtrar) {
    raise(Filtrar);
    return true;
  }
  return false;
}

void TDB3DGrid::keyPress(QChar ch) {
  typeAhead(ch);
  // A check cell is toggled by Enter after keyDown has already raised Alterar.
  if (ch == QChar('\r') && IsCheckBoxCell(currentIndex()) && DataSet() && DataSet()->Active()) toggleCheckBox();
  if (OnKeyPress) OnKeyPress(ch);
}

void TDB3DGrid::typeAhead(QChar ch) {
  bde::TDataSet* ds = MDODataSet;
  // Type-ahead searches MDODataSet, not DataSet(); with MDODataSet unset nothing is searched.
  // Return never enters the buffer.
  if (!ds || ch == QChar('\r') || !ds->Active() || ds->IsEmpty()) return;
  bde::TField* column = SelectedField();
  typeAheadField_ = column ? column->FieldName() : std::string();
  // Each keystroke restarts the idle count.
  ticks_ = 0;
  timer_.start();
  // Backspace empties the whole buffer. '/' is skipped, so a date typed as dd/mm/yyyy is stored as
  // the eight characters ddmmyyyy.
  if (ch == QChar('\b'))
    typeAhead_.clear();
  else if (ch == QChar('/'))
    ;
  else if (ch.isPrint())
    typeAhead_ += QString(ch).toStdString();
  typeAhead_ = rtl::AnsiUpperCase(typeAhead_);
  const std::string text = rtl::Trim(typeAhead_);
  bde::TField* f = typeAheadField_.empty() ? nullptr : ds->FindField(typeAheadField_);
  if (text.empty() || !f) return;
  try {
    const bde::TFieldType t = f->DataType();
    if (t == bde::TFieldType::ftSmallint || t == bde::TFieldType::ftInteger || t == bde::TFieldType::ftAutoInc) {
      // Text that is not a number gives 0, and 0 or a negative number searches nothing.
      const int64_t n = rtl::StrToIntDef(text, 0);
      if (n > 0) ds->Locate(typeAheadField_, bde::Variant{n}, bde::loPartialKey);
    } else if (bde::IsDateTimeType(t)) {
      rtl::TDateTime d;
      // rtl::Copy is 1-based: characters 1-2 are the day, 3-4 the month and 5-8 the year.
      int day = static_cast<int>(rtl::StrToIntDef(rtl::Copy(text, 1, 2), 0));
      int month = static_cast<int>(rtl::StrToIntDef(rtl::Copy(text, 3, 2), 0));
      int year = static_cast<int>(rtl::StrToIntDef(rtl::Copy(text, 5, 4), 0));
      // Text of any length other than eight, or an impossible date, searches nothing.
      if (rtl::Length(text) == 8 && rtl::TryEncodeDate(year, month, day, d))
        ds->Locate(typeAheadField_, bde::Variant{static_cast<double>(d)}, bde::loPartialKey);
    } else {
      ds->Locate(typeAheadField_, bde::Variant{text}, bde::loPartialKey);
    }
  } catch (const std::exception&) {
    // type-ahead never reports: the dataset stays where it is
  }
}

void TDB3DGrid::TypeAheadTimerTick() {
  // The timer restarts at each key with ticks_ at 0. Ticks one to five raise ticks_ to 5, and the
  // sixth tick stops the timer and empties the buffer, about six idle seconds later.
  if (ticks_ > 4) {
    timer_.stop();
    typeAhead_.clear();
  } else {
    ++ticks_;
  }
}

void TDB3DGrid::toggleCheckBox() {
  bde::TDataSet* ds = DataSet();
  bde::TField* f = SelectedField();
  if (!ds || !f || ReadOnly) return;
  // A browsing dataset is put into edit first; the change is not posted here.
  if (ds->State() == bde::TDataSetState::dsBrowse) ds->Edit();
  // If Edit did not reach the edit or insert state, the field stays as it was.
  if (ds->State() == bde::TDataSetState::dsEdit || ds->State() == bde::TDataSetState::dsInsert)
    f->SetAsBoolean(!f->AsBoolean());
  viewport()->update(visualRect(currentIndex()));
}

// ---- mouse ----

void TDB3DGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) raise(Alterar);
  QTableView::mouseDoubleClickEvent(e);
}

void TDB3DGrid::mousePressEvent(QMouseEvent* e) {
  // The cell that was current before the press is remembered, so only a click on the current check
  // cell toggles it; the first click just moves there.
  const QModelIndex before = currentIndex();
  QTableView::mousePressEvent(e);
  const QModelIndex pressed = indexAt(e->position().toPoint());
  // The pressed cell is kept so the release can tell a click from a drag to another cell.
  pressedFrom_ = pressed;
  if (MultiSelect && e->button() == Qt::LeftButton && pressed.isValid()) {
    if (e->modifiers() & Qt::ControlModifier) {
      // The base handler has already moved the dataset to the clicked row through currentChanged,
      // so the current row here is the clicked one.
      SelectedRows.SetCurrentRowSelected(!SelectedRows.CurrentRowSelected());
    } else {
      SelectedRows.Clear();
      SelectedRows.SetCurrentRowSelected(true);
    }
  }
  if (e->button() == Qt::LeftButton && pressed.isValid() && pressed == before && IsCheckBoxCell(pressed) && DataSet() &&
      DataSet()->Active())
    toggleCheckBox();
}

void TDB3DGrid::mouseReleaseEvent(QMouseEvent* e) {
  QTableView::mouseReleaseEvent(e);
  const QModelIndex at = indexAt(e->position().toPoint());
  // OnCellClick fires only when the button is released over the cell it was pressed on.
  if (e->button() == Qt::LeftButton && at.isValid() && at == pressedFrom_ && OnCellClick) OnCellClick(SelectedIndex());
  pressedFrom_ = QModelIndex();
}

}  // namespace roredez
