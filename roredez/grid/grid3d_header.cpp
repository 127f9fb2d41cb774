/*
 * Paints the fixed cells of TDB3DGrid. Vertical sections are drawn wholly by paintIndicator.
 * Horizontal sections are drawn by the base header within save/restore. Then, only when the grid
 * has both the 3D look and grid lines on, the section gets a two-pixel raised edge from
 * Grid3DDelegate.
 */
#include "roredez/grid/grid3d_header.h"

#include <QPainter>
#include <QPolygon>

#include "roredez/grid/DBGrid3D.h"
#include "roredez/grid/grid3d_delegate.h"

namespace roredez {

Grid3DHeader::Grid3DHeader(Qt::Orientation orientation, TDB3DGrid* grid)
    : QHeaderView(orientation, grid), grid_(grid) {}

void Grid3DHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
  if (orientation() == Qt::Vertical) {
    paintIndicator(p, rect, logicalIndex);
  } else {
    p->save();  // the style's title drawing leaves a clip behind
    QHeaderView::paintSection(p, rect, logicalIndex);
    p->restore();
  }
  // Both conditions are needed; otherwise the section keeps its flat look.
  if (!grid_->Grid3D() || !grid_->showGrid()) return;
  Grid3DDelegate::DrawRaisedEdges(p, rect, grid_->palette(), 2);
}

void Grid3DHeader::paintIndicator(QPainter* p, const QRect& rect, int row) const {
  const QPalette& pal = grid_->palette();
  p->save();
  p->fillRect(rect, pal.color(QPalette::Button));
  bde::TDataSet* ds = grid_->DataSet();
  // Only the view's current row of an open dataset gets a mark; other rows are just the button
  // fill.
  if (ds && ds->Active() && row == grid_->currentIndex().row()) {
    p->setPen(Qt::black);
    p->setBrush(Qt::black);
    const QPoint c = rect.center();
    switch (ds->State()) {
      case bde::TDataSetState::dsEdit:
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("I"));
        break;
      case bde::TDataSetState::dsInsert:
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
      default:  // the arrow of the current row
        p->drawPolygon(QPolygon({c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)}));
        break;
    }
  }
  p->restore();
}

}  // namespace roredez
