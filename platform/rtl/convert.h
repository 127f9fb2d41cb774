#pragma once
// Text to numbers and dates in the program's settings, as the platform read
// them: decimal comma, no thousands separator (callers strip thousands points
// first), blanks around the text allowed. Text that is not a value throws
// EConvertError; it never becomes a silent 0.
#include <string>
#include <string_view>

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"

namespace rtl {

bool TryStrToFloat(std::string_view s, double& out);
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double def);

// Exact to four decimals (more decimals round half away from zero).
bool TryStrToCurr(std::string_view s, Currency& out);
// Rounded once, from every digit, to `decimals` places (at most four).
bool TryStrToCurr(std::string_view s, Currency& out, int decimals);
Currency StrToCurr(std::string_view s);
Currency StrToCurrDef(std::string_view s, Currency def);

// Decimal, or hexadecimal with "$" or "0x"; leading blanks only, as the
// platform's Val. StrToInt is 32-bit, StrToInt64 64-bit.
bool TryStrToInt(std::string_view s, int& out);
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt64(std::string_view s, long long& out);
long long StrToInt64(std::string_view s);
long long StrToInt64Def(std::string_view s, long long def);

// Day, month and year in the order of the short date format, separated by the
// date separator; without a year, the current year. One- or two-digit years
// follow the settings' two-digit-year window.
bool TryStrToDate(std::string_view s, TDateTime& out);
TDateTime StrToDate(std::string_view s);
TDateTime StrToDateDef(std::string_view s, TDateTime def);
// "hh:nn[:ss[.zzz]]" with an optional "AM"/"PM".
bool TryStrToTime(std::string_view s, TDateTime& out);
TDateTime StrToTime(std::string_view s);
// A date, optionally followed by a blank and a time.
bool TryStrToDateTime(std::string_view s, TDateTime& out);
TDateTime StrToDateTime(std::string_view s);

}  // namespace rtl
