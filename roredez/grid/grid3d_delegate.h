#pragma once
// Paints the cells of TDB3DGrid: marked rows in window text on white, the
// raised edges of each cell and check boxes for logical fields.
#include <QStyledItemDelegate>

namespace roredez {

class TDB3DGrid;

class Grid3DDelegate : public QStyledItemDelegate {
 public:
  explicit Grid3DDelegate(TDB3DGrid* grid);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;  // the grid is read-only; check boxes toggle through the dataset
  }
  // The check box's square in a cell: the height of the font's text minus 3, centred one
  // pixel below the middle.
  static QRect CheckBoxRect(const QRect& cell, const QFont& font);

 private:
  TDB3DGrid* grid_;
};

}  // namespace roredez
