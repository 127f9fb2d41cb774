#pragma once
// Paints the cells of TDB3DGrid: the colours the grid and its form choose, the
// raised edges of each cell, check boxes for logical fields and the dotted
// frame of the focused cell.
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
  // Light on the left and top, shadow on the bottom and right, `width` pixels.
  static void DrawRaisedEdges(QPainter* p, const QRect& cell, const QPalette& pal, int width);
  // The dotted frame of the focused cell, inside its edges.
  static QRect FocusRect(const QRect& cell) { return cell.adjusted(2, 2, -3, -3); }

 private:
  static void DrawFocus(QPainter* p, const QRect& cell);

  TDB3DGrid* grid_;
};

}  // namespace roredez
