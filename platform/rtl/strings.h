#pragma once
// Text helpers that count and compare the way the system did: 8-bit characters
// of the Windows-1252 form. Arguments and results are UTF-8.
#include <string>
#include <string_view>

namespace rtl {

// Character counts and positions are of the Windows-1252 form: one per
// character (UTF-8 sequences count once). Positions are 1-based.
int Length(std::string_view s);
// `count` characters from position `index`; out-of-range parts are cut off.
std::string Copy(std::string_view s, int index, int count);
// Position of the first `sub` in `s`, 0 when absent.
int Pos(std::string_view sub, std::string_view s);
// Removes characters up to ' ' (blanks and control characters).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string StringOfChar(char c, int count);
// Pads with `fill` up to `length` characters; longer text is kept whole.
std::string StrPadLeft(std::string_view s, int length, char fill = ' ');
std::string StrPadRight(std::string_view s, int length, char fill = ' ');
// Replaces the first (or every) occurrence of `from`, optionally ignoring case.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all = true,
                          bool ignoreCase = false);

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
