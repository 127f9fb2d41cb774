#pragma once
// TDB3DGrid: the data-aware grid of the browse and pick-list screens. A table
// view over a dataset with a raised cell look, check boxes for logical
// fields, record commands on keys (Incluir, Alterar, Excluir, Filtrar,
// Localizar, Sair), a selection of several rows kept as bookmarks, and
// type-ahead search. The dataset's current record follows the current row and
// the other way round.
#include <QColor>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/bde/dataset.h"
#include "roredez/grid/dataset_model.h"

namespace roredez {

class TDB3DGrid;

// The marked rows, as bookmarks, in the order they were marked.
class TBookmarkList {
 public:
  explicit TBookmarkList(TDB3DGrid* grid) : grid_(grid) {}
  int Count() const { return static_cast<int>(items_.size()); }
  const bde::TBookmark& Items(int i) const { return items_.at(i); }
  void Clear();
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool on);
  bool Contains(const bde::TBookmark& b) const;

 private:
  friend class TDB3DGrid;
  void setItems(std::vector<bde::TBookmark> items);
  TDB3DGrid* grid_;
  std::vector<bde::TBookmark> items_;
  // Hashes of items_: a row not yet marked is told at once, so marking
  // every row of a long table stays linear.
  std::unordered_multiset<size_t> hashes_;
};

// Colours a data cell is drawn in; a form's cell-drawing handler may change them.
struct TCellColors {
  QColor Background;
  QColor Text;
};

class TDB3DGrid : public QTableView {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  explicit TDB3DGrid(QWidget* parent = nullptr);
  ~TDB3DGrid() override;

  // ---- data ----
  void SetDataSet(bde::TDataSet* ds);
  bde::TDataSet* DataSet() const { return model_->dataSet(); }
  DataSetModel* Columns() const { return model_; }
  // Adds a column (the first one replaces the columns of every field).
  void AddColumn(const std::string& fieldName, const std::string& title);
  void AddColumn(TColumn column);
  int SelectedIndex() const;  // current column, -1 when none
  void SetSelectedIndex(int column);
  bde::TField* SelectedField() const;

  // ---- look ----
  bool Grid3D() const { return grid3D_; }
  void SetGrid3D(bool on);
  bool BoolAsCheck() const { return boolAsCheck_; }
  void SetBoolAsCheck(bool on);  // stays false while Grid3D is false
  bool IsCheckBoxCell(const QModelIndex& index) const;
  // A read-only grid shows its check boxes but never edits the dataset.
  bool ReadOnly = false;

  // ---- selection of several rows ----
  // With MultiSelect a click marks the clicked row alone, Ctrl+click toggles it.
  bool MultiSelect = false;
  TBookmarkList SelectedRows{this};
  bool IsRowMarked(int row) const { return markedRows_.count(row) > 0; }

  // ---- type-ahead ----
  bde::TDataSet* MDODataSet = nullptr;
  const std::string& TypeAheadText() const { return typeAhead_; }
  bool TypeAheadTimerEnabled() const { return timer_.isActive(); }
  // One tick of the one-second timer (tests call it in place of waiting).
  void TypeAheadTimerTick();

  // ---- events ----
  TNotifyEvent Incluir, Alterar, Excluir, Filtrar, Localizar, Sair;
  std::function<void(int column)> OnTitleClick, OnCellClick;
  // Keys the grid does not take; setting key to 0 consumes it.
  std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  // Characters after the grid's own handling; setting ch to 0 consumes it.
  std::function<void(QChar& ch)> OnKeyPress;
  // Before a data cell is drawn, with its drawing state (selected, focused)
  // and the colours the grid chose: a marked row or the selection in the
  // highlight colours, other cells in the grid's own.
  std::function<void(const QModelIndex& cell, QStyle::State state, TCellColors& colors)> OnDrawColumnCell;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class TBookmarkList;
  bool keyDown(int key, Qt::KeyboardModifiers mods);
  void keyPress(QChar ch);
  void typeAhead(QChar ch);
  void toggleCheckBox();
  void followDataSet(int row);
  void remapMarks();
  void raise(const TNotifyEvent& event) {
    if (event) event(this);
  }

  DataSetModel* model_;
  bool grid3D_ = true;
  bool boolAsCheck_ = true;
  bool following_ = false;  // the view moves because the dataset did
  std::unordered_set<int> markedRows_;
  std::string typeAhead_, typeAheadField_;
  QTimer timer_;
  int ticks_ = 0;
  int column_ = 0;  // the selected column
  QModelIndex pressedFrom_;
};

}  // namespace roredez
