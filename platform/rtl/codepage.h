#pragma once
// Windows-1252 <-> UTF-8. Text lives as UTF-8 in memory; the 1252 form is used
// only at the edges (table fields, printer texts, 8-bit character counting).
#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

// A character Windows-1252 cannot hold, or bytes that are not UTF-8.
class ECodePage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every byte 0x00-0xFF maps to one code point; the five holes of the code page
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so the
// round trip through UTF-8 is lossless.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Throws ECodePage for invalid UTF-8 or a character outside Windows-1252.
std::string Utf8ToCp1252(std::string_view utf8);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool FitsCp1252(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

}  // namespace rtl
