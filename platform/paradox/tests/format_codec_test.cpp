// Stored forms of field values: byte order equals value order, blanks are zero.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/storage/errors.h"

using namespace paradox;

// Big-endian with the sign bit flipped: 1 becomes 0x80 0x01 and 256 becomes 0x81 0x00, so
// negatives sort below positives as bytes.
TEST(FormatCodec, ShortAndLongKnownBytes) {
  uint8_t b[4];
  codec::PutShort(b, 1);
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(b[1], 0x01);
  codec::PutShort(b, 256);
  EXPECT_EQ(b[0], 0x81);
  EXPECT_EQ(b[1], 0x00);
  codec::PutShort(b, -1);
  EXPECT_EQ(codec::GetShort(b), -1);
  codec::PutLong(b, -123456);
  EXPECT_EQ(codec::GetLong(b), -123456);
}

TEST(FormatCodec, NumbersSortAsBytes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-1e9, 1e9);
  for (int i = 0; i < 2000; ++i) {
    // Every tenth pair compares a value with its own negation.
    double a = d(rng), b = i % 10 == 0 ? -a : d(rng);
    uint8_t x[8], y[8];
    codec::PutDouble(x, a);
    codec::PutDouble(y, b);
    EXPECT_EQ(codec::GetDouble(x), a);
    int c = std::memcmp(x, y, 8);
    EXPECT_EQ(c < 0, a < b) << a << " " << b;
    // Halving keeps the doubles, within ±1e9, inside int32 range before truncation.
    int32_t la = int32_t(a / 2), lb = int32_t(b / 2);
    codec::PutLong(x, la);
    codec::PutLong(y, lb);
    EXPECT_EQ(std::memcmp(x, y, 4) < 0, la < lb);
  }
  uint8_t z[8];
  codec::PutDouble(z, -0.0);
  // Negative zero reads back equal to 0.0, and since EXPECT_EQ treats -0.0 and 0.0 as equal, this
  // cannot tell them apart.
  EXPECT_FALSE(codec::IsBlank(z, 8));  // zero is a value, not a blank
  EXPECT_EQ(codec::GetDouble(z), 0.0);
}

TEST(FormatCodec, BcdRoundTripsAndRounds) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  } cases[] = {
      {"0", 2, "0"},
      {"123.45", 2, "123.45"},
      {"-123.45", 2, "-123.45"},
      {"1,5", 2, "1.5"},
      {"0.125", 2, "0.13"},
      {"-0.125", 2, "-0.13"},
      {"99.995", 2, "100"},
      {"12345678901234567890", 0, "12345678901234567890"},
      {"-7", 0, "-7"},
      {"0.0001", 4, "0.0001"},
  };
  for (auto& c : cases) {
    uint8_t b[17];
    codec::PutBcd(b, c.in, c.decimals);
    // The first byte is never zero, even for the value 0, so a stored zero is not blank.
    EXPECT_NE(b[0], 0) << c.in;
    EXPECT_EQ(codec::GetBcd(b), c.out) << c.in;
  }
  uint8_t b[17];
  EXPECT_THROW(codec::PutBcd(b, "12a", 2), EParadox);
  // Twenty digits are stored, but a 1 followed by 32 zeros is rejected.
  EXPECT_THROW(codec::PutBcd(b, "1" + std::string(32, '0'), 2), EParadox);
  uint8_t neg[17], pos[17];
  codec::PutBcd(neg, "-5", 2);
  codec::PutBcd(pos, "3", 2);
  EXPECT_LT(std::memcmp(neg, pos, 17), 0);
}

TEST(FormatCodec, CalendarMatchesKnownDays) {
  // Day 1 is 1 January of year 1; the date-time epoch is 30 December 1899.
  EXPECT_EQ(DaysFromCivil(1, 1, 1), 1);
  EXPECT_EQ(DaysFromCivil(1996, 5, 4), 728783);
  EXPECT_EQ(DaysFromCivil(1899, 12, 30), kDateTimeEpochDays);
  for (int32_t d : {1, 36160, 693594, 738000, 3652059}) {
    int y, m, dd;
    CivilFromDays(d, &y, &m, &dd);
    EXPECT_EQ(DaysFromCivil(y, m, dd), d);
  }
}
