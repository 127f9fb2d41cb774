#include "pdv/core/pdox_calls.h"

#ifdef VOZ_COM_PDOX
#include "interfaces/pdox.h"
#endif

namespace core {

namespace {
[[maybe_unused]] bool SemPdox(const char*, const char*, const char*, const char*, bool) {
  return false;
}
}  // namespace

#ifdef VOZ_COM_PDOX
TPdox Pdox = {::CriaTabela, ::ReestruturaTabela};
#else
TPdox Pdox = {SemPdox, SemPdox};
#endif

}  // namespace core
