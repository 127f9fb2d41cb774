/*
 * Paints each cell of TDB3DGrid. paint starts from the button colours, switches to the highlight
 * colours for a marked or selected row, then calls the grid's OnDrawColumnCell hook with them.
 * Without the 3D look, the base delegate paints the cell with those colours, and the dotted frame
 * alone marks focus. With the 3D look, the cell is filled by hand: a logical field becomes a drawn
 * check box when BoolAsCheck is on, and any other field becomes top-aligned text, followed by a
 * one-pixel raised edge. The static edge helper is also used by Grid3DHeader.
 */
#include "roredez/grid/grid3d_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "roredez/grid/DBGrid3D.h"

namespace roredez {

Grid3DDelegate::Grid3DDelegate(TDB3DGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QRect Grid3DDelegate::CheckBoxRect(const QRect& cell, const QFont& font) {
  // The side is the font height minus 3, but never under 6: a font height of 16 gives 13, and a
  // height of 8 gives 6 rather than 5.
  const int side = std::max(QFontMetrics(font).height() - 3, 6);
  QRect r(0, 0, side, side);
  r.moveCenter(cell.center() + QPoint(0, 1));
  return r;
}

void Grid3DDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QPalette& pal = option.palette;
  // As the base grid: a marked row and the selection in the highlight colours.
  TCellColors colors{pal.color(QPalette::Button), pal.color(QPalette::ButtonText)};
  if (grid_->IsRowMarked(index.row()) || (option.state & QStyle::State_Selected))
    colors = {pal.color(QPalette::Highlight), pal.color(QPalette::HighlightedText)};
  // The hook runs after the default colours are picked, so the form's handler comes last.
  if (grid_->OnDrawColumnCell) grid_->OnDrawColumnCell(index, option.state, colors);
  // This is read from the untouched option, before the copy's focus state is cleared below.
  const bool focused = option.state & QStyle::State_HasFocus;
  if (!grid_->Grid3D()) {
    QStyleOptionViewItem o(option);
    o.backgroundBrush = colors.Background;
    o.palette.setColor(QPalette::Text, colors.Text);
    // Clearing these stops the style drawing its own highlight and focus over the chosen colours;
    // DrawFocus marks focus instead.
    o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(p, o, index);
    if (focused) DrawFocus(p, option.rect);
    return;
  }
  const QRect r = option.rect;
  const QColor back = colors.Background, fore = colors.Text;
  p->save();
  p->fillRect(r, back);
  // This assumes the grid's model is a DataSetModel.
  const auto* model = static_cast<const DataSetModel*>(index.model());
  bde::TField* f = model->field(index.column());
  if (f && f->DataType() == bde::TFieldType::ftBoolean && grid_->BoolAsCheck()) {
    const QRect box = CheckBoxRect(r, option.font);
    // Sunken frame, inner black frame, window-coloured inside.
    p->setPen(pal.color(QPalette::Dark));
    p->drawLine(box.topLeft(), box.topRight());
    p->drawLine(box.topLeft(), box.bottomLeft());
    p->setPen(pal.color(QPalette::Light));
    p->drawLine(box.bottomLeft(), box.bottomRight());
    p->drawLine(box.topRight(), box.bottomRight());
    const QRect inner = box.adjusted(1, 1, -1, -1);
    p->fillRect(inner, pal.color(QPalette::Base));
    p->setPen(Qt::black);
    // Shrunk by one because a one-pixel pen rectangle covers one extra pixel right and bottom.
    p->drawRect(inner.adjusted(0, 0, -1, -1));
    if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
      const QRect t = inner.adjusted(2, 2, -2, -2);
      for (int k = 0; k < 3; ++k) {  // the tick: three parallel strokes
        // Each stroke runs from the middle left down to a third of the width, then up to the top
        // right; k shifts it one pixel lower per pass.
        p->drawLine(t.left(), t.center().y() - 1 + k, t.left() + t.width() / 3, t.bottom() - 2 + k);
        p->drawLine(t.left() + t.width() / 3, t.bottom() - 2 + k, t.right(), t.top() + k);
      }
    }
  } else if (f) {
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    QRect tr = r.adjusted(2, 2, 0, 0);
    // Right-aligned text is inset 3 pixels from the right instead of 2 from the left.
    if (align & Qt::AlignRight) tr = r.adjusted(0, 2, -3, 0);
    p->setPen(fore);
    p->setFont(option.font);
    // Vertical alignment is always top, whatever the model returns.
    p->drawText(tr, (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
  }
  // Drawn after the content so text or the box cannot cover the edge.
  DrawRaisedEdges(p, r, pal, 1);
  p->restore();
  // Drawn after restore, inside the edge, at FocusRect.
  if (focused) DrawFocus(p, r);
}

void Grid3DDelegate::DrawRaisedEdges(QPainter* p, const QRect& cell, const QPalette& pal, int width) {
  p->save();
  // Each pass draws one ring inset by k, so a width of 2 gives two nested rings.
  for (int k = 0; k < width; ++k) {
    const QRect r = cell.adjusted(k, k, -k, -k);
    p->setPen(pal.color(QPalette::Light));
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(pal.color(QPalette::Dark));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
  }
  p->restore();
}

void Grid3DDelegate::DrawFocus(QPainter* p, const QRect& cell) {
  p->save();
  p->setPen(QPen(Qt::black, 1, Qt::DotLine));
  p->setBrush(Qt::NoBrush);
  p->drawRect(FocusRect(cell));
  p->restore();
}

}  // namespace roredez
