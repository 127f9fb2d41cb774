#pragma once
// A table model over a dataset: rows by position in the dataset's current
// order, read without moving the cursor, so a long table paints only what is
// on screen. Columns are the grid's (field name and title), or every field.
#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <vector>

#include "platform/bde/dataset.h"

namespace roredez {

struct TColumn {
  std::string FieldName;
  std::string Title;
  int Width = 0;                             // pixels; 0 = the grid's default
  std::optional<bde::TAlignment> Alignment;  // the field's when not set
};

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(QObject* parent = nullptr);
  ~DataSetModel() override;

  void setDataSet(bde::TDataSet* ds);
  bde::TDataSet* dataSet() const { return ds_; }

  // Columns chosen by the caller; none = one per field of the dataset.
  void setColumns(std::vector<TColumn> columns);
  void addColumn(TColumn column);
  const std::vector<TColumn>& columns() const { return columns_; }
  // A column title in bold (the column of the current order).
  void setTitleBold(int column, bool bold);
  bool titleBold(int column) const;
  // The field of a column, nullptr when the dataset is closed or lacks it.
  bde::TField* field(int column) const;
  // The value of a cell (blank when out of range).
  bde::Variant value(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // The dataset's cursor moved to this row (0-based; -1 when none).
  void currentRowChanged(int row);

 private:
  void onDataEvent(bde::TDataEvent e);
  void rebuildDefaultColumns();
  const bde::Row* rowAt(int row) const;

  bde::TDataSet* ds_ = nullptr;
  int observer_ = 0;
  bool ownColumns_ = false;
  std::vector<TColumn> columns_;
  std::vector<bool> bold_;
  mutable int cachedRow_ = -1;  // the last row read, for the cells of one row
  mutable bde::Row cache_;
  mutable int rows_ = 0;
};

}  // namespace roredez
