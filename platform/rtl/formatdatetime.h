#pragma once
// Dates and times to text with the platform's format language, in the
// program's settings. Letters are case-insensitive: d dd (day), ddd dddd (day
// name), ddddd (short date), dddddd (long date), m mm (month; minutes right
// after an hour), mmm mmmm (month name), yy yyyy, h hh, n nn, s ss, z zzz, t tt
// (short/long time), c (short date and long time, time left out at midnight),
// am/pm and a/p (12-hour clock), "/" and ":" (the settings' separators);
// quoted text and any other character are copied.
#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

namespace rtl {

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date format
std::string TimeToStr(TDateTime value);      // long time format
std::string DateTimeToStr(TDateTime value);  // "c"

}  // namespace rtl
