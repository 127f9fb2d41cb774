/*
 * Turns doubles or scaled integers into Decimal digit strings, with sign and magnitude apart, and
 * rounds them as text. Halves are judged on decimal digits, not on the binary value. The money and
 * rounding code reads every double through these functions.
 */
#include "platform/rtl/decimal.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace rtl::detail {

bool Decimal::IsZero() const {
  return intDigits.find_first_not_of('0') == std::string::npos &&
         fracDigits.find_first_not_of('0') == std::string::npos;
}

static void TrimLeadingZeros(std::string& s) {
  const size_t nz = s.find_first_not_of('0');
  // A string of zeros becomes empty, which is how Decimal writes zero.
  s.erase(0, nz == std::string::npos ? s.size() : nz);
}

Decimal DecimalFromDouble(double value) {
  Decimal d;
  d.negative = value < 0;
  // to_chars, not printf: the C locale may have been switched by the GUI.
  char buf[40];
  // Precision 14 in scientific form gives 15 significant digits. 1.005 prints as
  // "1.00500000000000e+00": exp 0, intLen 1, int "1", frac "00500000000000".
  const auto res =
      std::to_chars(buf, buf + sizeof buf - 1, value < 0 ? -value : value, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  // buf: D.DDDDDDDDDDDDDDe[+-]XX
  std::string mant;
  mant += buf[0];
  const char* p = buf + 2;
  while (*p && *p != 'e') mant += *p++;
  const int exp = std::atoi(p + 1);
  const int intLen = exp + 1;  // digits of mant before the point
  if (intLen <= 0) {
    // Below 1, zeros go in front. 0.05 has exp -2, so one "0" precedes the mantissa.
    d.fracDigits = std::string(-intLen, '0') + mant;
  } else if (intLen >= static_cast<int>(mant.size())) {
    d.intDigits = mant + std::string(intLen - mant.size(), '0');
  } else {
    d.intDigits = mant.substr(0, intLen);
    d.fracDigits = mant.substr(intLen);
  }
  TrimLeadingZeros(d.intDigits);
  return d;
}

Decimal DecimalFromScaled(long long scaled, int scaleDigits) {
  Decimal d;
  d.negative = scaled < 0;
  // Negating in unsigned arithmetic also handles the most negative long long.
  unsigned long long mag =
      scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  std::string all = std::to_string(mag);
  // Padding keeps at least one integer digit: scaled 5 with 4 digits becomes "00005", so int ""
  // and frac "0005".
  if (static_cast<int>(all.size()) <= scaleDigits) all = std::string(scaleDigits + 1 - all.size(), '0') + all;
  d.intDigits = all.substr(0, all.size() - scaleDigits);
  d.fracDigits = all.substr(all.size() - scaleDigits);
  TrimLeadingZeros(d.intDigits);
  return d;
}

void RoundDecimal(Decimal& d, int decimals) {
  if (decimals < 0) decimals = 0;
  if (static_cast<int>(d.fracDigits.size()) <= decimals) {
    d.fracDigits.append(decimals - d.fracDigits.size(), '0');
    return;
  }
  // Only the first dropped digit decides. The sign is kept apart, so rounding up on the magnitude
  // is half away from zero.
  const bool up = d.fracDigits[decimals] >= '5';
  d.fracDigits.resize(decimals);
  if (!up) return;
  // The leading "0" takes a carry out of the top digit: 9.99 to one place gives "099", then "100",
  // so int "10" and frac "0".
  std::string all = "0" + d.intDigits + d.fracDigits;
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i] == '9') {
      all[i] = '0';
    } else {
      ++all[i];
      break;
    }
  }
  d.fracDigits = all.substr(all.size() - decimals);
  d.intDigits = all.substr(0, all.size() - decimals);
  TrimLeadingZeros(d.intDigits);
}

}  // namespace rtl::detail
