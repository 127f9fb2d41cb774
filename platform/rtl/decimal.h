#pragma once
// Internal: a number as decimal digit strings, shared by money, pictures and
// conversions so every one of them rounds the same way.
#include <string>

namespace rtl::detail {

struct Decimal {
  bool negative = false;
  std::string intDigits;   // no leading zeros; "" for zero
  std::string fracDigits;  // as many as known
  bool IsZero() const;
};

// From a finite double, by its 15 significant digits.
Decimal DecimalFromDouble(double value);
// From ten-thousandths.
Decimal DecimalFromScaled(long long scaled, int scaleDigits);
// Rounds to `decimals` places, half away from zero; pads with zeros.
void RoundDecimal(Decimal& d, int decimals);

}  // namespace rtl::detail
