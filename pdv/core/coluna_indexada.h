#pragma once
// Whether a grid column's field has an index of its own in the table.
namespace bde {
class TTable;
}
namespace roredez {
class TDB3DGrid;
}

namespace core {

// Refreshes the table and its index definitions; true when the field list of
// some index is exactly the column's field (letter case ignored).
bool ColunaIndexada(roredez::TDB3DGrid& grade, int coluna, bde::TTable& tabela);

}  // namespace core
