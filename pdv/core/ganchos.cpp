#include "pdv/core/ganchos.h"

namespace core {

TGanchos Ganchos;

}  // namespace core
