/*
 * Converts civil dates and times to and from TDateTime doubles. EncodeDate counts days from
 * 0001-01-01 and subtracts kDelta, so 1899-12-30 is 0; DecodeDate reverses this through 400-,
 * 100-, 4- and 1-year cycles. Now() calls a replaceable clock read under a mutex, otherwise local
 * system time. DateOf, TimeOf, IncMonth and the rest decode, adjust and encode again.
 */
#include "platform/rtl/datetime.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/rtl/errors.h"

namespace rtl {
namespace {

// Now copies g_clock under the lock and calls it afterwards, so the clock runs without holding the
// mutex.
std::mutex g_clockMutex;
std::function<TDateTime()> g_clock;

constexpr int kMsPerDay = 24 * 60 * 60 * 1000;

// Days from 0001-01-01 to 1899-12-30 in the proleptic Gregorian calendar.
constexpr int64_t kDelta = 693594;

// For 1899-12-30: yy=1898 gives 692770+474-18+4 = 693230, plus 334 for December and 30 days,
// 693594, which is kDelta.
int64_t DaysFromCivil(int y, int m, int d) {
  // Day number with 0001-01-01 = 1.
  int64_t days = 0;
  const int64_t yy = y - 1;
  days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  static const int kCum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  days += kCum[m - 1] + (m > 2 && IsLeapYear(y) ? 1 : 0) + d;
  return days;
}

TDateTime SystemNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm lt;
  const time_t secs = tv.tv_sec;
  localtime_r(&secs, &lt);
  // tm_sec can be 60 on a leap second; EncodeTime rejects it, so it is clamped to 59.
  return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
         EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

}  // namespace

void SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_clock = std::move(clock);
}

void ResetClock() { SetClock(nullptr); }

TDateTime Now() {
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    clock = g_clock;
  }
  return clock ? clock() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  out = static_cast<double>(DaysFromCivil(y, m, d) - kDelta);
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r))
    throw EConvertError("Data inválida: " + std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y));
  return r;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // Example: 06:00 is 21600000 ms, and divided by 86400000 gives 0.25.
  out = ((h * 3600 + n * 60 + s) * 1000.0 + ms) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime r;
  if (!TryEncodeTime(h, n, s, ms, r))
    throw EConvertError("Hora inválida: " + std::to_string(h) + ":" + std::to_string(n) + ":" + std::to_string(s));
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  // Whole part, after carrying a time that rounds up to the next day.
  const double whole = std::trunc(dt);
  double frac = std::fabs(dt - whole);
  int64_t n = static_cast<int64_t>(whole);
  // A fraction that rounds to a full day in milliseconds carries one day in the direction of the
  // sign, matching DecodeTime, which shows it as 00:00.
  if (std::llround(frac * kMsPerDay) >= kMsPerDay) n += dt < 0 ? -1 : 1;
  n += kDelta;  // day number, 0001-01-01 = 1
  // Dates before 0001-01-01 decode as 0/0/0; DateOf then falls back to truncation.
  if (n <= 0) {
    year = month = day = 0;
    return;
  }
  // Civil date from day number.
  int64_t d = n - 1;
  const int64_t y400 = d / 146097;
  d %= 146097;
  int64_t y100 = d / 36524;
  // 146097, 36524, 1461 and 365 are the days in 400, 100, 4 and 1 years. A quotient of 4 occurs
  // only on the last day of a 400-year or 4-year cycle. For the last day of year 400, y100=4 is
  // clamped to 3 and y1=4 to 3, which leaves d=365, that is 31 December.
  if (y100 == 4) y100 = 3;
  d -= y100 * 36524;
  const int64_t y4 = d / 1461;
  d %= 1461;
  int64_t y1 = d / 365;
  if (y1 == 4) y1 = 3;
  d -= y1 * 365;
  year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  month = 1;
  while (d >= DaysInMonth(year, month)) d -= DaysInMonth(year, month++);
  day = static_cast<int>(d + 1);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  const double whole = std::trunc(dt);
  // The modulo turns a fraction that rounds to a whole day into midnight.
  int64_t ms = std::llround(std::fabs(dt - whole) * kMsPerDay) % kMsPerDay;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

TDateTime DateOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y == 0 ? std::trunc(dt) : EncodeDate(y, m, d);
}

TDateTime TimeOf(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return EncodeTime(h, n, s, ms);
}

TDateTime IncDay(TDateTime dt, int days) { return dt + days; }

TDateTime IncMonth(TDateTime dt, int months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  // Works in months since year 0. For 31/01/2024 +1, total gives February 2024, and the day is
  // clamped to 29. EncodeDate throws if the year leaves 1..9999.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  if (d > DaysInMonth(y, m)) d = DaysInMonth(y, m);
  const TDateTime date = EncodeDate(y, m, d);
  return date + TimeOf(dt);
}

int DaysBetween(TDateTime a, TDateTime b) {
  const double diff = std::fabs(a - b);
  // The 1e-9 lets a difference such as 2.9999999995, left by float subtraction, count as 3 days.
  return static_cast<int>(std::trunc(diff + 1e-9));
}

int DayOfWeek(TDateTime dt) {
  // 1899-12-30 was a Saturday (7).
  const int64_t n = static_cast<int64_t>(std::floor(DateOf(dt)));
  // n=0 (1899-12-30) gives (0+13)%7+1 = 7, Saturday. The +7 keeps a negative n%7 from going below
  // zero: n=-1 gives 6, Friday.
  return static_cast<int>(((n % 7) + 7 + 6) % 7) + 1;
}

int YearOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}

}  // namespace rtl
