/*
 * Binds the structure check's table to the library's CriaTabela and ReestruturaTabela.
 */
#include "pdv/core/pdox_calls.h"

#include "interfaces/pdox.h"

namespace core {

TPdox Pdox = {::CriaTabela, ::ReestruturaTabela};

}  // namespace core
