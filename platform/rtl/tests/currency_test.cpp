/*
 * Tests the fixed-point Currency type, whose Scaled() value counts units of 0.0001. It covers
 * conversion from double, rounding to cents and to other places, and exact sums. Products and
 * quotients must round in the last place, and overflow and division by zero must throw. Doubles
 * must round on their decimal value.
 */
#include "platform/rtl/currency.h"

#include <gtest/gtest.h>

#include "platform/rtl/errors.h"

namespace {

using rtl::Currency;

// Builds a Currency directly from its count of 0.0001 units.
Currency C(int64_t scaled) { return Currency::FromScaled(scaled); }

TEST(Currency, FromDoubleRoundsDecimallyHalfAwayFromZero) {
  struct Case {
    double in;
    int64_t scaled;
  } cases[] = {
      {1.005, 10050},
      {0.00005, 1},
      {-0.00005, -1},
      {0.00004999, 0},
      {1.23455, 12346},
      {-1.23455, -12346},
      {2.5, 25000},
      {-0.1, -1000},
      {1234567.8912, 12345678912},
      {0.0, 0},
      {92233720368.5477, 922337203685477},
  };
  // Rounding is to the fourth decimal, half away from zero in both signs: 1.23455 gives 12346 and
  // -1.23455 gives -12346.
  for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.in).Scaled(), c.scaled) << c.in;
  // Values beyond the unit range, and NaN, throw EOverflow.
  EXPECT_THROW(Currency::FromDouble(1e16), rtl::EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), rtl::EOverflow);
}

TEST(Currency, RoundingToCentsIsHalfAwayFromZero) {
  struct Case {
    int64_t in, out;
  } cases[] = {
      {10050, 10100},    // 1,005 -> 1,01
      {-10050, -10100},  // -1,005 -> -1,01
      {20050, 20100},    // 2,005 -> 2,01 (not 2,00 as bankers' rounding)
      {10049, 10000},   {-10049, -10000}, {-50, -100},     {49, 0},
      {1250, 1300},     {-1250, -1300},   {99950, 100000}, {123456, 123500},
  };
  // Negative halves round away from zero too: -50 (-0,005) gives -100, while 49 drops to 0.
  for (const auto& c : cases) EXPECT_EQ(rtl::RoundTo2(C(c.in)).Scaled(), c.out) << c.in;
  // Round(n) keeps n decimals: Round(0) takes 1,5 to 2 and -1,5 to -2, and Round(4) changes
  // nothing.
  EXPECT_EQ(C(12345).Round(0).Scaled(), 10000);
  EXPECT_EQ(C(15000).Round(0).Scaled(), 20000);
  EXPECT_EQ(C(-15000).Round(0).Scaled(), -20000);
  EXPECT_EQ(C(12345).Round(4).Scaled(), 12345);
}

TEST(Currency, ArithmeticIsExactOrRoundsTheLastPlace) {
  // sums are exact
  Currency sum;
  // Each 0.1 is stored as exactly 1000 units, so ten of them sum to exactly 1.
  for (int i = 0; i < 10; ++i) sum += Currency::FromDouble(0.1);
  EXPECT_EQ(sum, Currency::FromInt(1));
  EXPECT_EQ((C(10000) - C(10001)).Scaled(), -1);
  struct Case {
    int64_t a, b, product, quotient;
  } cases[] = {
      {30000, 13333, 39999, 22501},  // 3 x 1,3333; 3 / 1,3333 = 2,250056..
      {1, 5000, 1, 2},               // 0,0001 x 0,5 = 0,00005 -> 0,0001
      {-1, 5000, -1, -2},
      {12345, 12345, 15240, 10000},  // 1,2345^2 = 1,52399025
      {20000, 30000, 60000, 6667},   // 2 / 3 = 0,66666..
      {-20000, 30000, -60000, -6667},
      {10000, 80000, 80000, 1250},  // 1 / 8 = 0,125
  };
  // Each case pins both the product and the quotient of one pair, and the negative pairs check
  // that rounding mirrors in sign.
  for (const auto& c : cases) {
    EXPECT_EQ((C(c.a) * C(c.b)).Scaled(), c.product) << c.a << " * " << c.b;
    EXPECT_EQ((C(c.a) / C(c.b)).Scaled(), c.quotient) << c.a << " / " << c.b;
  }
  EXPECT_EQ((C(10000) / int64_t{3}).Scaled(), 3333);
  // Integer division also rounds half away from zero: 5 units / 2 gives 3, and -5 / 2 gives -3.
  EXPECT_EQ((C(5) / int64_t{2}).Scaled(), 3);
  EXPECT_EQ((C(-5) / int64_t{2}).Scaled(), -3);
  EXPECT_EQ((C(12345) * int64_t{3}).Scaled(), 37035);
  // Division by zero, in either form, throws EOverflow, as do sums, products and FromInt outside
  // the unit range.
  EXPECT_THROW(C(1) / C(0), rtl::EOverflow);
  EXPECT_THROW(C(1) / int64_t{0}, rtl::EOverflow);
  EXPECT_THROW(C(INT64_MAX) + C(1), rtl::EOverflow);
  EXPECT_THROW(Currency::FromInt(1000000000000000LL), rtl::EOverflow);
  EXPECT_THROW(C(INT64_MAX / 2) * Currency::FromInt(3), rtl::EOverflow);
  EXPECT_DOUBLE_EQ(C(-12345).ToDouble(), -1.2345);
}

TEST(Currency, DoubleRoundingIsDecimal) {
  struct Case {
    double in, out;
  } cases[] = {
      {1.005, 1.01}, {2.675, 2.68},   {-2.675, -2.68}, {1.115, 1.12},
      {0.125, 0.13}, {-0.125, -0.13}, {1.004999, 1.0}, {123456.785, 123456.79},
  };
  // RoundTo2 rounds the decimal value, so 2.675, whose binary value lies just below it, still
  // gives 2.68.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(rtl::RoundTo2(c.in), c.out) << c.in;
  EXPECT_DOUBLE_EQ(rtl::RoundDecimal(1.23456, 3), 1.235);
  EXPECT_DOUBLE_EQ(rtl::RoundDecimal(-1.5, 0), -2.0);
}

}  // namespace
