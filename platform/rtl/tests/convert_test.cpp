/*
 * Tests the conversions from text to numbers, money, integers, dates and times. Numbers use a
 * decimal comma with no thousands separator, and money is read exactly to four decimals. Integers
 * accept hexadecimal prefixes and must fit in 32 bits. Two-digit years fall in a window that
 * follows a replaceable clock.
 */
#include "platform/rtl/convert.h"

#include <gtest/gtest.h>

#include "platform/rtl/formatsettings.h"

namespace {

TEST(Convert, NumbersUseTheDecimalCommaAndNoThousands) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1234,56", true, 1234.56}, {"  -0,01 ", true, -0.01}, {"+7", true, 7},   {",5", true, 0.5},  {"5,", true, 5},
      {"1,5E3", true, 1500},      {"1.234,56", false, 0},    {"1.5", false, 0}, {"", false, 0},     {"  ", false, 0},
      {"abc", false, 0},          {"12a", false, 0},         {",", false, 0},   {"1,5E", false, 0}, {"1 000", false, 0},
      {"1e999", false, 0},
  };
  // Each case is checked several ways: TryStrToFloat's result, StrToFloat giving the same value or
  // throwing, StrToFloatDef giving the default on failure, and StrToCurr refusing the same bad
  // texts.
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(rtl::TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      EXPECT_DOUBLE_EQ(rtl::StrToFloat(c.text), c.value);
    } else {
      EXPECT_THROW(rtl::StrToFloat(c.text), rtl::EConvertError) << c.text;
      EXPECT_THROW(rtl::StrToCurr(c.text), rtl::EConvertError) << c.text;
      EXPECT_EQ(rtl::StrToFloatDef(c.text, -1), -1);
    }
  }
}

TEST(Convert, MoneyIsReadExactly) {
  struct Case {
    const char* text;
    int64_t scaled;
  } cases[] = {
      {"0,1", 1000},
      {"-0,01", -100},
      {"1234,5678", 12345678},
      {"0,00005", 1},
      {"-0,00005", -1},
      {"0,00004", 0},
      {"922337203685477,5807", INT64_MAX},
      {"1,23E2", 1230000},
      {"5E-4", 5},
  };
  // Scaled() counts units of 0.0001, so "0,1" is 1000; a fifth decimal rounds half away from zero,
  // giving 1 for "0,00005" and -1 for "-0,00005".
  for (const auto& c : cases) EXPECT_EQ(rtl::StrToCurr(c.text).Scaled(), c.scaled) << c.text;
  // INT64_MAX units are 922337203685477,5807, so the next whole amount overflows.
  EXPECT_THROW(rtl::StrToCurr("922337203685478"), rtl::EConvertError);
  EXPECT_EQ(rtl::StrToCurrDef("x", rtl::Currency::FromInt(3)), rtl::Currency::FromInt(3));
}

TEST(Convert, Integers) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  } cases[] = {
      {"42", true, 42},
      {"  -42", true, -42},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"42 ", false, 0},
      {"4,2", false, 0},
      {"", false, 0},
      {"-", false, 0},
  };
  // Hexadecimal takes "$" or "0x"; trailing blanks, a comma and a bare sign fail, and 2147483648
  // is one past the int range.
  for (const auto& c : cases) {
    int v;
    EXPECT_EQ(rtl::TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(v, c.value);
    else
      EXPECT_THROW(rtl::StrToInt(c.text), rtl::EConvertError);
  }
  EXPECT_EQ(rtl::StrToIntDef("x", 7), 7);
  // StrToInt64 reaches the full 64-bit range.
  EXPECT_EQ(rtl::StrToInt64("9223372036854775807"), INT64_MAX);
}

class TwoDigitYears : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is fixed half a day after 13 December 2026; TearDown restores the real clock and
    // the settings, so tests cannot leak into each other.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + 0.5; });
  }
  void TearDown() override {
    rtl::ResetClock();
    rtl::ResetSettings();
  }
};

TEST_F(TwoDigitYears, DatesFollowTheFiftyYearWindow) {
  struct Case {
    const char* text;
    int y, m, d;
  } cases[] = {
      {"07/03/26", 2026, 3, 7},    {"07/03/76", 1976, 3, 7},   {"07/03/75", 2075, 3, 7},   {"31/12/99", 1999, 12, 31},
      {"1/1/00", 2000, 1, 1},      {"07/03/2026", 2026, 3, 7}, {"07/03/1975", 1975, 3, 7}, {" 07/03 ", 2026, 3, 7},
      {"29/02/2024", 2024, 2, 29}, {"1/1/5", 2005, 1, 1},
  };
  // With the clock in 2026, years 76-99 go to the 1900s and 00-75 to the 2000s; a missing year
  // takes the current one, and a single digit counts as a two-digit year.
  for (const auto& c : cases) EXPECT_EQ(rtl::StrToDate(c.text), rtl::EncodeDate(c.y, c.m, c.d)) << c.text;
  // The window moves with the clock.
  rtl::SetClock([] { return rtl::EncodeDate(2030, 1, 1); });
  // In 2030 the window moves to 1980-2079, so 79 is 2079 and 80 is 1980.
  EXPECT_EQ(rtl::StrToDate("01/01/79"), rtl::EncodeDate(2079, 1, 1));
  EXPECT_EQ(rtl::StrToDate("01/01/80"), rtl::EncodeDate(1980, 1, 1));
}

TEST_F(TwoDigitYears, BadDatesAreErrors) {
  for (const char* bad :
       {"", "  /  /    ", "29/02/23", "32/01/2026", "07-03-2026", "07/03/2026x", "07/13/26", "7", "hoje"}) {
    // Blanks where digits belong, a wrong separator, trailing text, day 32, month 13 and 29
    // February of a non-leap year must all fail both ways.
    EXPECT_THROW(rtl::StrToDate(bad), rtl::EConvertError) << bad;
    EXPECT_EQ(rtl::StrToDateDef(bad, rtl::kNoDate), rtl::kNoDate);
  }
}

TEST_F(TwoDigitYears, TimesAndDateTimes) {
  EXPECT_NEAR(rtl::StrToTime("13:45"), rtl::EncodeTime(13, 45, 0, 0), 1e-9);
  EXPECT_NEAR(rtl::StrToTime(" 13:45:30 "), rtl::EncodeTime(13, 45, 30, 0), 1e-9);
  // Seconds are optional, and AM/PM in either case converts to 24 hours, with 12 am as midnight.
  EXPECT_NEAR(rtl::StrToTime("1:05 PM"), rtl::EncodeTime(13, 5, 0, 0), 1e-9);
  EXPECT_NEAR(rtl::StrToTime("12:05 am"), rtl::EncodeTime(0, 5, 0, 0), 1e-9);
  EXPECT_THROW(rtl::StrToTime("25:00"), rtl::EConvertError);
  EXPECT_THROW(rtl::StrToTime("13"), rtl::EConvertError);
  EXPECT_NEAR(rtl::StrToDateTime("07/03/26 09:05:04"), rtl::EncodeDate(2026, 3, 7) + rtl::EncodeTime(9, 5, 4, 0), 1e-9);
  // A date with no time part is exactly the date, with no fraction added.
  EXPECT_EQ(rtl::StrToDateTime("07/03/26"), rtl::EncodeDate(2026, 3, 7));
  EXPECT_THROW(rtl::StrToDateTime("07/03/26 x"), rtl::EConvertError);
}

}  // namespace
