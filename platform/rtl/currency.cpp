/*
 * Money arithmetic on the scaled ten-thousandths in Currency. Each result is formed in __int128,
 * so it cannot wrap before Checked narrows it to int64 or throws EOverflow. Products and quotients
 * round through DivRound, and doubles are read as Decimal digits, so halves are decided in
 * decimal.
 */
#include "platform/rtl/currency.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rtl/decimal.h"
#include "platform/rtl/errors.h"

namespace rtl {
namespace {

Currency Checked(__int128 v) {
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
    throw EOverflow("Valor monetário fora do limite");
  return Currency::FromScaled(static_cast<int64_t>(v));
}

// n / d rounded half away from zero.
__int128 DivRound(__int128 n, __int128 d) {
  // C++ division truncates toward zero and the remainder takes the sign of n. For n=-15, d=10:
  // q=-1, |r|=5, 2*5>=10, signs differ, so q becomes -2.
  __int128 q = n / d;
  __int128 r = n % d;
  if (r < 0) r = -r;
  const __int128 ad = d < 0 ? -d : d;
  if (2 * r >= ad) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return q;
}

}  // namespace

Currency Currency::FromInt(int64_t units) { return Checked(static_cast<__int128>(units) * kScale); }

Currency Currency::FromDouble(double value) {
  // The bound is about INT64_MAX / 10000; checking it first keeps the digit string within range.
  if (!std::isfinite(value) || std::fabs(value) > 9.22337203685477e14)
    throw EOverflow("Valor monetário fora do limite");
  detail::Decimal d = detail::DecimalFromDouble(value);
  detail::RoundDecimal(d, 4);
  __int128 v = 0;
  // After rounding to 4 places fracDigits has exactly four digits, so the digits read as one
  // integer are the scaled value: 1.005 gives "1" and "0050", so 10050.
  for (char c : d.intDigits + d.fracDigits) v = v * 10 + (c - '0');
  return Checked(d.negative ? -v : v);
}

Currency Currency::Round(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  __int128 unit = 1;
  // unit is 10^(4-decimals): for 2 places it is 100, and 12345 (1,2345) becomes 123*100 = 12300.
  for (int i = decimals; i < 4; ++i) unit *= 10;
  return Checked(DivRound(v_, unit) * unit);
}

Currency Currency::operator-() const { return Checked(-static_cast<__int128>(v_)); }
Currency operator+(Currency a, Currency b) { return Checked(static_cast<__int128>(a.v_) + b.v_); }
Currency operator-(Currency a, Currency b) { return Checked(static_cast<__int128>(a.v_) - b.v_); }
Currency operator*(Currency a, Currency b) {
  // Two scaled factors give scale 10^8, so one division by kScale restores it.
  return Checked(DivRound(static_cast<__int128>(a.v_) * b.v_, Currency::kScale));
}
Currency operator*(Currency a, int64_t n) { return Checked(static_cast<__int128>(a.v_) * n); }
Currency operator/(Currency a, Currency b) {
  if (b.v_ == 0) throw EOverflow("Divisão por zero");
  return Checked(DivRound(static_cast<__int128>(a.v_) * Currency::kScale, b.v_));
}
Currency operator/(Currency a, int64_t n) {
  if (n == 0) throw EOverflow("Divisão por zero");
  return Checked(DivRound(a.v_, n));
}

Currency RoundTo2(Currency value) { return value.Round(2); }

double RoundDecimal(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  detail::Decimal d = detail::DecimalFromDouble(value);
  detail::RoundDecimal(d, decimals);
  // The trailing "0" keeps "12." readable when decimals is 0; from_chars does not depend on the
  // locale.
  const std::string text =
      (d.negative ? "-" : "") + (d.intDigits.empty() ? "0" : d.intDigits) + "." + d.fracDigits + "0";
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

double RoundTo2(double value) { return RoundDecimal(value, 2); }

}  // namespace rtl
