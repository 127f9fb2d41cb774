#pragma once
// Text helpers that count and compare the way the system did: 8-bit characters
// of the Windows-1252 form. Arguments and results are UTF-8.
#include <string>
#include <string_view>

namespace rtl {

// Upper/lower case of letters a-z only, as the platform's UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Upper/lower case of every Windows-1252 letter (accents included). Text
// outside the code page keeps its other characters unchanged.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Case-insensitive equality with AnsiUpperCase's rules.
bool SameText(std::string_view a, std::string_view b);
// Order for case-insensitive sorting: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);

}  // namespace rtl
