#pragma once
// Numbers to text with the platform's picture language, in the program's
// settings (decimal comma, thousands point).
//
// A picture has up to three sections "positive;negative;zero". In a section,
// "0" is a digit always written, "#" a digit written only when significant,
// "." places the decimal separator (written only when a decimal digit follows
// it), "," anywhere in the integer part turns on thousands separators, and
// text in quotes, like any other character, is copied. The value is rounded
// to the decimals the section has, half away from zero; a value that rounds
// to zero takes the zero section (or the first), so "-0,00" never appears. A
// negative value formatted by the first section gets a leading "-".
#include <string>
#include <string_view>

#include "platform/rtl/currency.h"

namespace rtl {

std::string FormatFloat(std::string_view picture, double value);
// Exact: the digits come from the scaled integer, not from a double.
std::string FormatCurr(std::string_view picture, Currency value);
// Shortest form with 15 significant digits: "1234,5", "0,1", "1E20".
std::string FloatToStr(double value);
// Up to four decimals, no trailing zeros: "1234,5".
std::string CurrToStr(Currency value);
std::string IntToStr(long long value);

}  // namespace rtl
