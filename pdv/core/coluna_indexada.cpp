/*
 * Forwards the column index check unchanged to roredez::ColumnHasIndex.
 */
#include "pdv/core/coluna_indexada.h"

#include "roredez/grid/column_index.h"

namespace core {

bool ColunaIndexada(roredez::TDB3DGrid& grade, int coluna, bde::TTable& tabela) {
  return roredez::ColumnHasIndex(grade, coluna, tabela);
}

}  // namespace core
