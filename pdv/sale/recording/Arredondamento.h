#pragma once
// TArredondamento: the one rounding of the program, for money, quantities and
// rates. Money in this system rounds decimally, half away from zero, so a
// value that prints as 2,345 gives 2,35 however the double happens to hold it.
#include "platform/rtl/currency.h"

namespace recording {

class TArredondamento {
 public:
  // `casas` may be 0 or negative (0: units; -1: tens).
  static double Arredonda(int casas, double valor);
  static rtl::Currency Arredonda(int casas, rtl::Currency valor);
};

}  // namespace recording
