#pragma once
// Dates and times as the platform kept them: days since 1899-12-30 in the
// whole part, the time of day as a fraction. Before 1899-12-30 the whole part
// is negative and the fraction still counts forward (-1.25 is 29/12/1899 06:00).
#include <cstdint>
#include <functional>

namespace rtl {

using TDateTime = double;

// "No date" where the system uses it; no real date equals it.
constexpr TDateTime kNoDate = -1.0;

// The clock behind Date() and Now(): local time unless a test set its own.
void SetClock(std::function<TDateTime()> clock);
void ResetClock();
TDateTime Now();
TDateTime Date();  // today at 00:00
TDateTime Time();  // now, time of day only

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Throw EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);

TDateTime DateOf(TDateTime dt);  // the date part
TDateTime TimeOf(TDateTime dt);  // the time part
TDateTime IncDay(TDateTime dt, int days = 1);
// Same day of a month `months` away, clamped to that month's last day.
TDateTime IncMonth(TDateTime dt, int months = 1);
int DaysBetween(TDateTime a, TDateTime b);  // whole days, never negative
int DayOfWeek(TDateTime dt);                // 1 = Sunday ... 7 = Saturday
int YearOf(TDateTime dt);

}  // namespace rtl
