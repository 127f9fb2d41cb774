#pragma once
// Money: an int64 of ten-thousandths, exact under + and -; * and / round the
// result to four decimals, half away from zero, on the scaled integer.
#include <compare>
#include <cstdint>
#include <string>

namespace rtl {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromScaled(int64_t scaled) {
    Currency c;
    c.v_ = scaled;
    return c;
  }
  static Currency FromInt(int64_t units);
  // Rounded to four decimals, half away from zero, from the value's shortest
  // decimal form (15 significant digits), so 1.005 is 1,005 and not
  // 1,00499999... Throws EOverflow for NaN, infinities and out-of-range values.
  static Currency FromDouble(double value);

  constexpr int64_t Scaled() const { return v_; }
  double ToDouble() const { return static_cast<double>(v_) / kScale; }
  // Decimal half away from zero to `decimals` (0-4) places.
  Currency Round(int decimals) const;

  friend constexpr auto operator<=>(Currency, Currency) = default;
  Currency operator-() const;
  friend Currency operator+(Currency a, Currency b);
  friend Currency operator-(Currency a, Currency b);
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator*(Currency a, int64_t n);
  friend Currency operator*(int64_t n, Currency a) { return a * n; }
  // Throw EOverflow on division by zero.
  friend Currency operator/(Currency a, Currency b);
  friend Currency operator/(Currency a, int64_t n);
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  Currency& operator*=(Currency o) { return *this = *this * o; }
  Currency& operator/=(Currency o) { return *this = *this / o; }

 private:
  int64_t v_ = 0;
};

// Money rounded to cents, half away from zero (decimal, not binary).
Currency RoundTo2(Currency value);
double RoundTo2(double value);
// Decimal rounding of a double to `decimals` places, half away from zero.
double RoundDecimal(double value, int decimals);

}  // namespace rtl
