#include "pdv/sale/recording/Arredondamento.h"
#include "platform/rtl/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using recording::TArredondamento;
using rtl::Currency;

struct CasoDouble {
  int casas;
  double valor;
  double esperado;
};

class ArredondaDouble : public ::testing::TestWithParam<CasoDouble> {};

TEST_P(ArredondaDouble, DecimalHalfAwayFromZero) {
  const CasoDouble& c = GetParam();
  TArredondamento a;
  EXPECT_DOUBLE_EQ(a.Arredonda(c.casas, c.valor), c.esperado) << c.valor << " with " << c.casas << " decimals";
}

INSTANTIATE_TEST_SUITE_P(Casos, ArredondaDouble,
                         ::testing::Values(
                             // Ties go away from zero on both sides, whatever the parity.
                             CasoDouble{2, 2.345, 2.35}, CasoDouble{2, 2.355, 2.36}, CasoDouble{2, 2.3451, 2.35},
                             CasoDouble{2, -2.355, -2.36}, CasoDouble{2, -2.356, -2.36}, CasoDouble{2, -2.345, -2.35},
                             // Held in binary just below the tie; decided by the decimal form.
                             CasoDouble{2, 1.005, 1.01}, CasoDouble{2, 1.015, 1.02}, CasoDouble{2, 0.285, 0.29},
                             // Close to a tie but not one: not taken as a tie.
                             CasoDouble{2, 2.334996, 2.33}, CasoDouble{2, 2.344996, 2.34}, CasoDouble{2, 1.188, 1.19},
                             CasoDouble{2, 72.0 * 1.65 / 100, 1.19}, CasoDouble{0, 2.5, 3}, CasoDouble{0, 3.5, 4},
                             CasoDouble{0, -2.5, -3}, CasoDouble{0, 2.4999, 2}, CasoDouble{3, 0.0005, 0.001},
                             CasoDouble{3, 1.23449, 1.234}, CasoDouble{-1, 25, 30}, CasoDouble{-1, 24.9, 20},
                             CasoDouble{2, 0, 0}, CasoDouble{2, 123456789.125, 123456789.13},
                             // A line's total, a sum of doubles and a typed quantity.
                             CasoDouble{2, 2.675, 2.68}, CasoDouble{2, -2.675, -2.68}, CasoDouble{2, 0.1 + 0.2, 0.3},
                             CasoDouble{2, 10.0 / 3, 3.33}, CasoDouble{2, 1234567.895, 1234567.9},
                             CasoDouble{2, 7.125, 7.13}, CasoDouble{2, -7.125, -7.13}, CasoDouble{0, 1.5, 2},
                             CasoDouble{0, 2.0, 2}, CasoDouble{2, -1.005, -1.01}, CasoDouble{2, 20.10 * 5 / 100, 1.01},
                             CasoDouble{3, 0.3335, 0.334}, CasoDouble{3, 1.2344999, 1.234}));

struct CasoCurrency {
  int casas;
  int64_t escalado;
  int64_t esperado;
};

class ArredondaCurrency : public ::testing::TestWithParam<CasoCurrency> {};

TEST_P(ArredondaCurrency, OnTheScaledInteger) {
  const CasoCurrency& c = GetParam();
  TArredondamento a;
  EXPECT_EQ(a.Arredonda(c.casas, Currency::FromScaled(c.escalado)).Scaled(), c.esperado)
      << c.escalado << " with " << c.casas << " decimals";
}

INSTANTIATE_TEST_SUITE_P(Casos, ArredondaCurrency,
                         ::testing::Values(CasoCurrency{2, 23450, 23500}, CasoCurrency{2, 23449, 23400},
                                           CasoCurrency{2, -23450, -23500}, CasoCurrency{2, -23449, -23400},
                                           CasoCurrency{0, 25000, 30000}, CasoCurrency{0, -25000, -30000},
                                           CasoCurrency{4, 12345, 12345}, CasoCurrency{6, 12345, 12345},
                                           CasoCurrency{-2, 1234999, 1000000}, CasoCurrency{-2, 1500000, 2000000},
                                           // Rounding to more places than the type holds gives zero.
                                           CasoCurrency{-20, INT64_MAX, 0}, CasoCurrency{-30, INT64_MIN, 0}));

// The money's own rounding was called directly where the coupon, the payment
// dialog and the product form round; the one routine took its place and must
// give the same at every place count they use, on ties of both signs, just
// off a tie and at the ends of the type (where both must refuse alike).
TEST(Arredondamento, GivesWhatTheMoneysOwnRoundingGaveAtEveryPlaceCountInUse) {
  const int64_t valores[] = {0,
                             1,
                             -1,
                             49,
                             50,
                             -50,
                             51,
                             149,
                             150,
                             -150,
                             250,
                             -250,
                             5000,
                             -5000,
                             15000,
                             -15000,
                             4999,
                             -4999,
                             123456785,
                             -123456785,
                             123456784,
                             999999995,
                             -99999999999995,
                             INT64_MAX,
                             INT64_MIN,
                             INT64_MAX - 5,
                             INT64_MIN + 5,
                             INT64_MAX / 10 * 10 + 5 - 10,
                             999999999999990000};
  // The result in scaled units, or nothing where the routine refused.
  auto resultado = [](auto arredonda) -> std::optional<int64_t> {
    try {
      return arredonda().Scaled();
    } catch (const rtl::EOverflow&) {
      return std::nullopt;
    }
  };
  for (int casas = 0; casas <= 4; ++casas)
    for (const int64_t v : valores) {
      const Currency c = Currency::FromScaled(v);
      EXPECT_EQ(resultado([&] { return TArredondamento::Arredonda(casas, c); }),
                resultado([&] { return c.Round(casas); }))
          << v << " with " << casas << " decimals";
    }
}

TEST(Arredondamento, OverflowIsReportedNotWrapped) {
  TArredondamento a;
  EXPECT_THROW(a.Arredonda(-10, Currency::FromScaled(INT64_MAX)), rtl::EOverflow);
}

TEST(Arredondamento, WhatRoundsToNothingHasNoSign) {
  // 4,50 x 0,30 - 1,35 is a hair below zero in binary.
  for (double v : {4.5 * 0.3 - 1.35, -0.0, -0.004, -0.0049})
    EXPECT_FALSE(std::signbit(TArredondamento::Arredonda(2, v))) << v;
  EXPECT_TRUE(std::signbit(TArredondamento::Arredonda(2, -0.005)));
}

TEST(Arredondamento, NotANumberPassesThrough) {
  TArredondamento a;
  EXPECT_TRUE(std::isnan(a.Arredonda(2, std::nan(""))));
}

}  // namespace
