#pragma once
// Whether a grid column's field has an index of its own in the table: the pick
// list sorts by such a column when its title is clicked, and VOZ's own grids
// ask the same question.
#include <string>

#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "roredez/grid/DBGrid3D.h"
#include "roredez/grid/dataset_model.h"

namespace roredez {

// Refreshes the table and its index definitions; true when the field list of
// some index is exactly the column's field (letter case ignored).
inline bool ColumnHasIndex(TDB3DGrid& grid, int column, bde::TTable& table) {
  if (table.Active()) table.Refresh();
  table.IndexDefs.Update();
  const auto& columns = grid.Columns()->columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return false;
  const std::string name = rtl::AnsiUpperCase(columns[column].FieldName);
  for (int i = 0; i < table.IndexDefs.Count(); ++i)
    if (rtl::AnsiUpperCase(table.IndexDefs[i].Fields) == name) return true;
  return false;
}

}  // namespace roredez
