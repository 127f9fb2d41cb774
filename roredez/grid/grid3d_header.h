#pragma once
// The fixed cells of TDB3DGrid: the column titles and the indicator column,
// which marks the current row (an arrow; "I" while it is edited, "*" while a
// new row is inserted). With the 3D look each fixed cell gets a raised frame
// two pixels wide.
#include <QHeaderView>

namespace roredez {

class TDB3DGrid;

class Grid3DHeader : public QHeaderView {
 public:
  Grid3DHeader(Qt::Orientation orientation, TDB3DGrid* grid);

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;

 private:
  void paintIndicator(QPainter* p, const QRect& rect, int row) const;

  TDB3DGrid* grid_;
};

}  // namespace roredez
