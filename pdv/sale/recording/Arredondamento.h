#pragma once
// TArredondamento: rounds a value to a number of decimals. Money in this
// system rounds decimally, half away from zero, so a value that prints as
// 2,345 gives 2,35 however the double happens to hold it.
#include "platform/rtl/currency.h"

namespace fiscal {

class TArredondamento {
 public:
  // `casas` may be 0 or negative (0: units; -1: tens).
  double Arredonda(int casas, double valor) const;
  rtl::Currency Arredonda(int casas, rtl::Currency valor) const;
};

}  // namespace fiscal
