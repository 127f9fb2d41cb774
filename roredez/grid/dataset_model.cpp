/*
 * Presents a dataset as a Qt table model with one row per record. The columns are either a list
 * set by the caller, or one per visible field, rebuilt whenever the dataset opens or closes.
 * Records are read through GetRow into a cache of one row. An observer turns a dataset scroll into
 * currentRowChanged, a record change into dataChanged for that row, and a state or content change
 * into a full reset or repaint.
 */
#include "roredez/grid/dataset_model.h"

#include <QFont>

namespace roredez {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
  // The observer is removed so the dataset no longer calls into the destroyed model.
  if (ds_ && observer_) ds_->RemoveObserver(observer_);
}

void DataSetModel::setDataSet(bde::TDataSet* ds) {
  beginResetModel();
  if (ds_ && observer_) ds_->RemoveObserver(observer_);
  ds_ = ds;
  // An observer id of 0 stands for no dataset.
  observer_ = ds_ ? ds_->AddObserver([this](bde::TDataSet&, bde::TDataEvent e) { onDataEvent(e); }) : 0;
  if (!ownColumns_) rebuildDefaultColumns();
  cachedRow_ = -1;
  rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
  endResetModel();
}

void DataSetModel::setColumns(std::vector<TColumn> columns) {
  beginResetModel();
  // An empty list goes back to the default columns, one per field.
  ownColumns_ = !columns.empty();
  columns_ = std::move(columns);
  if (!ownColumns_) rebuildDefaultColumns();
  bold_.assign(columns_.size(), false);
  endResetModel();
}

void DataSetModel::addColumn(TColumn column) {
  // The first added column replaces the default ones.
  if (!ownColumns_) {
    setColumns({std::move(column)});
    return;
  }
  const int n = static_cast<int>(columns_.size());
  // The insert signals let views keep their state instead of resetting.
  beginInsertColumns(QModelIndex(), n, n);
  columns_.push_back(std::move(column));
  bold_.push_back(false);
  endInsertColumns();
}

void DataSetModel::rebuildDefaultColumns() {
  columns_.clear();
  if (ds_ && ds_->Active())
    for (int i = 0; i < ds_->FieldCount(); ++i) {
      bde::TField* f = ds_->Fields(i);
      // Hidden fields get no default column.
      if (!f->Visible) continue;
      columns_.push_back({f->FieldName(), f->DisplayLabel.empty() ? f->FieldName() : f->DisplayLabel, 0, std::nullopt});
    }
  bold_.assign(columns_.size(), false);
}

void DataSetModel::setTitleBold(int column, bool bold) {
  // An unchanged flag or an out-of-range column does nothing and emits no signal.
  if (column < 0 || column >= static_cast<int>(bold_.size()) || bold_[column] == bold) return;
  bold_[column] = bold;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

bool DataSetModel::titleBold(int column) const {
  return column >= 0 && column < static_cast<int>(bold_.size()) && bold_[column];
}

bde::TField* DataSetModel::field(int column) const {
  if (!ds_ || !ds_->Active() || column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return ds_->FindField(columns_[column].FieldName);
}

const bde::Row* DataSetModel::rowAt(int row) const {
  if (!ds_ || !ds_->Active() || row < 0) return nullptr;
  // Only one row is cached; reading another row replaces it.
  if (row != cachedRow_) {
    if (!ds_->GetRow(row, cache_)) return nullptr;
    cachedRow_ = row;
  }
  return &cache_;
}

bde::Variant DataSetModel::value(int row, int column) const {
  bde::TField* f = field(column);
  const bde::Row* r = f ? rowAt(row) : nullptr;
  // A field index past the row's width gives an empty value.
  if (!r || f->Index() >= static_cast<int>(r->size())) return {};
  return (*r)[f->Index()];
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  bde::TField* f = field(index.column());
  if (!f) return {};
  switch (role) {
    case Qt::DisplayRole:
      if (f->DataType() == bde::TFieldType::ftBoolean) return {};  // drawn as a box or by the delegate
      return QString::fromStdString(f->DisplayTextOf(value(index.row(), index.column())));
    case Qt::CheckStateRole: {
      if (f->DataType() != bde::TFieldType::ftBoolean) return {};
      bde::Variant v = value(index.row(), index.column());
      const bool* b = std::get_if<bool>(&v);
      // Any value that is not a bool, null included, shows as unchecked.
      return (b && *b) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
      // A column's own alignment overrides the field's.
      switch (columns_[index.column()].Alignment.value_or(f->Alignment)) {
        case bde::TAlignment::taRightJustify:
          return int(Qt::AlignRight | Qt::AlignVCenter);
        case bde::TAlignment::taCenter:
          return int(Qt::AlignCenter);
        default:
          return int(Qt::AlignLeft | Qt::AlignVCenter);
      }
    default:
      return {};
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return {};  // the indicator column holds no text
  if (section < 0 || section >= static_cast<int>(columns_.size()))
    return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole) return QString::fromStdString(columns_[section].Title);
  if (role == Qt::FontRole && titleBold(section)) {
    QFont font;
    font.setBold(true);
    return font;
  }
  return {};
}

void DataSetModel::onDataEvent(bde::TDataEvent e) {
  switch (e) {
    case bde::TDataEvent::deScroll:
      cachedRow_ = -1;  // the edit buffer of the old row is gone
      emit currentRowChanged(ds_->RecNo() - 1);
      break;
    case bde::TDataEvent::deRecordChange: {
      cachedRow_ = -1;
      const int r = ds_->RecNo() - 1;
      // Only the current record's row is repainted.
      if (r >= 0 && r < rows_) emit dataChanged(index(r, 0), index(r, columnCount() - 1));
      break;
    }
    case bde::TDataEvent::deDataSetChange:
    case bde::TDataEvent::deStateChange: {
      const int n = ds_->Active() ? ds_->RecordCount() : 0;
      // When only the state changed and the row count is unchanged with the dataset still open,
      // every cell is repainted without a reset, which keeps the view's current index.
      if (e == bde::TDataEvent::deStateChange && n == rows_ && ds_->Active()) {
        cachedRow_ = -1;
        if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        break;
      }
      beginResetModel();
      cachedRow_ = -1;
      rows_ = n;
      // Default columns are rebuilt only when openness and column presence disagree: opened with
      // no columns, or closed with some.
      if (!ownColumns_ && ds_->Active() != !columns_.empty()) rebuildDefaultColumns();
      endResetModel();
      // After the reset, the view is put back on the dataset's current record.
      if (ds_->Active()) emit currentRowChanged(ds_->RecNo() - 1);
      break;
    }
  }
}

}  // namespace roredez
