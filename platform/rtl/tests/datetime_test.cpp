/*
 * Tests the serial date type, in which the integer part counts days from 1899-12-30 and the
 * fraction is the time of day. It covers encoding and decoding, day of week, month and day
 * arithmetic, and a replaceable clock. Known cases are checked in both directions. A sweep over
 * the whole range, from year 1 to year 9999, then checks that decoding and re-encoding gives back
 * the same day count.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/errors.h"

namespace {

TEST(DateTime, EncodesDaysSince18991230) {
  struct Case {
    int y, m, d;
    double serial;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 7},    {1899, 12, 29, -1, 6},    {1900, 1, 1, 2, 2},    {2000, 1, 1, 36526, 7},
      {2024, 2, 29, 45351, 5}, {2026, 12, 13, 46369, 1}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    // The 0.75 is pushed away from zero so that the date is decoded from inside its day rather
    // than exactly at midnight; for example, -1 becomes -1.75, which still decodes to 1899-12-29.
    rtl::DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d);
    // Packing year, month and day into one yyyymmdd number makes a failure print a readable date.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    // As the cases show, DayOfWeek runs from 1 on Sunday to 7 on Saturday: 1899-12-30 gives 7 and
    // 2026-12-13 gives 1.
    EXPECT_EQ(rtl::DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
  }
  // A step of 997 days covers the roughly 3.65 million days of the range in about 3,660 samples.
  for (int n = -693593; n <= 2958465; n += 997) {
    int y, m, d;
    rtl::DecodeDate(n, y, m, d);
    ASSERT_EQ(rtl::EncodeDate(y, m, d), n);
  }
}

TEST(DateTime, RefusesDatesAndTimesThatDoNotExist) {
  // None of these days exist: 1900 is a century year not divisible by 400, so it is not a leap
  // year, and year 0 lies outside the range.
  const int bad[][3] = {{2023, 2, 29}, {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}, {0, 1, 1}, {1900, 2, 29}};
  for (const auto& b : bad) EXPECT_THROW(rtl::EncodeDate(b[0], b[1], b[2]), rtl::EConvertError);
  // Hours must stay below 24 and minutes below 60.
  EXPECT_THROW(rtl::EncodeTime(24, 0, 0, 0), rtl::EConvertError);
  EXPECT_THROW(rtl::EncodeTime(10, 60, 0, 0), rtl::EConvertError);
}

TEST(DateTime, TimeOfDay) {
  const rtl::TDateTime t = rtl::EncodeTime(13, 45, 30, 250);
  int h, n, s, ms;
  // DecodeTime reads only the fraction, so adding a date to the time must leave 13:45:30.250
  // unchanged.
  rtl::DecodeTime(rtl::EncodeDate(2026, 12, 13) + t, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530250);
  // Before 1899-12-30 the fraction still counts forward: -1.25 is 29/12/1899 06:00.
  rtl::DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(rtl::DateOf(-1.25), -1);
  // A time that rounds to the next millisecond-day belongs to the next day.
  int y, m, d;
  // 0.9999999999 of a day falls far less than a millisecond short of midnight, so rounding to
  // milliseconds carries the value into 2027-01-01.
  rtl::DecodeDate(rtl::EncodeDate(2026, 12, 31) + 0.9999999999, y, m, d);
  EXPECT_EQ(y, 2027);
  EXPECT_EQ(m, 1);
}

TEST(DateTime, DayArithmetic) {
  const rtl::TDateTime jan31 = rtl::EncodeDate(2024, 1, 31);
  // IncMonth clamps to the last day of the target month: Jan 31 plus 1 gives Feb 29 (2024 is a
  // leap year), minus 2 gives Nov 30, and plus 13 gives Feb 28, 2025.
  EXPECT_EQ(rtl::IncMonth(jan31), rtl::EncodeDate(2024, 2, 29));
  EXPECT_EQ(rtl::IncMonth(jan31, -2), rtl::EncodeDate(2023, 11, 30));
  EXPECT_EQ(rtl::IncMonth(jan31, 13), rtl::EncodeDate(2025, 2, 28));
  EXPECT_EQ(rtl::IncDay(jan31, 30), rtl::EncodeDate(2024, 3, 1));
  // DaysBetween counts whole days, so 31 Jan 21:36 to 1 Mar 00:00, which is 29.1 days, gives 29.
  EXPECT_EQ(rtl::DaysBetween(jan31 + 0.9, rtl::EncodeDate(2024, 3, 1)), 29);
  EXPECT_NE(rtl::kNoDate, rtl::EncodeDate(2024, 1, 31));
}

TEST(DateTime, ClockCanBeReplaced) {
  const rtl::TDateTime fixed = rtl::EncodeDate(2025, 12, 31) + rtl::EncodeTime(23, 59, 59, 0);
  // The lambda captures fixed by reference, so ResetClock must run before fixed goes out of scope.
  rtl::SetClock([&] { return fixed; });
  EXPECT_EQ(rtl::Now(), fixed);
  EXPECT_EQ(rtl::Date(), rtl::EncodeDate(2025, 12, 31));
  // Time is compared with a tolerance because taking away the date part of a double can lose low
  // bits.
  EXPECT_NEAR(rtl::Time(), rtl::EncodeTime(23, 59, 59, 0), 1e-9);
  rtl::ResetClock();
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  // After the reset, Date must agree with the C library's local date.
  const rtl::TDateTime today = rtl::EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  EXPECT_NEAR(rtl::Date(), today, 1.0);  // a midnight may pass between the two reads
}

}  // namespace
