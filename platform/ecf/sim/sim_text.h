#pragma once
// Small text and number helpers shared by the simulator and the makers'
// stand-ins. Texts are Windows-1252 bytes in std::string.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ecfsim {

// Escapes control bytes, '%', and the separators of our record files (;=,:) as
// %HH, so a value fits on one line and comes back byte for byte.
std::string Escape(std::string_view raw);
// Only control bytes and '%' escaped: the journal's readable form.
std::string EscapeLine(std::string_view raw);
std::string Unescape(std::string_view escaped);

std::vector<std::string> Split(std::string_view text, char sep);
std::string Join(const std::vector<std::string>& parts, char sep);
std::string Trim(std::string_view text);
std::string Upper(std::string_view text);  // a-z only

// True when the text is one or more decimal digits and nothing else.
bool AllDigits(std::string_view text);
// Digits only, of at most `max_len` characters; nullopt otherwise.
std::optional<int64_t> ParseDigits(std::string_view text, size_t max_len = 18);
// A decimal number "1.234,500" / "2,50" / "3" (comma or point as the decimal
// mark, points as thousands separators when a comma is present) scaled by
// 10^scale with half-away-from-zero rounding of further digits.
std::optional<int64_t> ParseDecimal(std::string_view text, int scale);
// Zero-filled decimal of at least `width` digits.
std::string Zeros(int64_t value, int width);
// Text cut or blank-filled to exactly `width` characters.
std::string PadRight(std::string_view text, size_t width);

// value * num / den rounded half away from zero (den > 0).
int64_t MulDivRound(int64_t value, int64_t num, int64_t den);
int64_t MulDivTrunc(int64_t value, int64_t num, int64_t den);

// A short text: one length byte, then the characters. Null gives "".
std::string FromShort(const unsigned char* p);
// Writes a short text into a buffer of `size` bytes (size >= 1).
void ToShort(std::string_view text, unsigned char* out, size_t size);
// Bounded copy of a zero-terminated text into a buffer of `size` bytes.
void ToBuffer(std::string_view text, char* out, size_t size);
std::string FromC(const char* p, size_t max_len = 4096);

// "R$ 1.234,56"-free plain form for the paper roll: "1234,56".
std::string Money(int64_t cents);

}  // namespace ecfsim
