/*
 * Implements the Windows-1252 text helpers over UTF-8 strings. Starts lists the byte offset of
 * each character, so Length, Copy and Pos count a multi-byte UTF-8 sequence once and count invalid
 * UTF-8 byte by byte. Accent-aware case mapping converts to Windows-1252, maps each byte with the
 * tables below and converts back, while text outside the code page changes only its ASCII letters.
 * CompareText, SameText and case-insensitive StringReplace all rest on AnsiUpperCase.
 */
#include "platform/rtl/strings.h"

#include <cstdint>
#include <vector>

#include "platform/rtl/codepage.h"

namespace rtl {
namespace {

// ASCII letters and 0xE0-0xFE shift down by 0x20, skipping 0xF7, and four letters in the 0x80-0x9F
// range map one by one; for example 0xE7 (ç) gives 0xC7 (Ç).
uint8_t Upper1252(uint8_t b) {
  if (b >= 'a' && b <= 'z') return b - 0x20;
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20;
  switch (b) {
    case 0x9A:
      return 0x8A;  // š
    case 0x9C:
      return 0x8C;  // œ
    case 0x9E:
      return 0x8E;  // ž
    case 0xFF:
      return 0x9F;  // ÿ
    default:
      return b;
  }
}

// Inverse of Upper1252: 0xD7 is skipped like 0xF7, and 0xDF lies outside the shifted range, so it
// stays as it is.
uint8_t Lower1252(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return b + 0x20;
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return b + 0x20;
  switch (b) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return b;
  }
}

template <typename F>
std::string MapAnsi(std::string_view s, F map) {
  // The byte tables apply only when every character has a Windows-1252 byte; the round trip then
  // gives UTF-8 back.
  if (FitsCp1252(s)) {
    std::string b = Utf8ToCp1252(s);
    for (char& c : b) c = static_cast<char>(map(static_cast<uint8_t>(c)));
    return Cp1252ToUtf8(b);
  }
  // Outside the code page: only ASCII letters change.
  std::string r(s);
  // Multi-byte sequences stay intact because only bytes below 0x80 are mapped.
  for (char& c : r)
    if (static_cast<uint8_t>(c) < 0x80) c = static_cast<char>(map(static_cast<uint8_t>(c)));
  return r;
}

// Byte offset of each character start; invalid UTF-8 counts byte by byte.
std::vector<size_t> Starts(std::string_view s) {
  std::vector<size_t> starts;
  starts.reserve(s.size());
  // Invalid UTF-8 counts one byte per character, so Copy and Pos can still reach every byte.
  if (!IsValidUtf8(s)) {
    for (size_t i = 0; i < s.size(); ++i) starts.push_back(i);
    return starts;
  }
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

bool IsBlank(char c) { return static_cast<uint8_t>(c) <= ' '; }

}  // namespace

int Length(std::string_view s) { return static_cast<int>(Starts(s).size()); }

std::string Copy(std::string_view s, int index, int count) {
  const std::vector<size_t> starts = Starts(s);
  const int n = static_cast<int>(starts.size());
  // An index below 1 becomes 1 while count is unchanged, so Copy(s, 0, 2) gives the first two
  // characters.
  if (index < 1) index = 1;
  if (count <= 0 || index > n) return {};
  // With n = 5, index 4 and count 10, last is 5 and the copy runs to the end of s; index 2 and
  // count 2 give last = 3.
  const int last = count > n - index + 1 ? n : index - 1 + count;  // 1-based, inclusive
  const size_t from = starts[index - 1];
  const size_t to = last >= n ? s.size() : starts[last];
  return std::string(s.substr(from, to - from));
}

int Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  const size_t at = s.find(sub);
  if (at == std::string_view::npos) return 0;
  // The byte offset of the match becomes a 1-based character position by counting the characters
  // before it.
  return Length(s.substr(0, at)) + 1;
}

std::string TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return std::string(s);
}

std::string TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// A negative count gives an empty string, which makes padding a longer text a no-op.
std::string StringOfChar(char c, int count) { return std::string(count > 0 ? count : 0, c); }

std::string StrPadLeft(std::string_view s, int length, char fill) {
  return StringOfChar(fill, length - Length(s)) + std::string(s);
}

std::string StrPadRight(std::string_view s, int length, char fill) {
  return std::string(s) + StringOfChar(fill, length - Length(s));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all, bool ignoreCase) {
  // An empty search text leaves s unchanged instead of matching everywhere.
  if (from.empty()) return std::string(s);
  // Case-insensitive search runs on the upper-cased text; upper-casing keeps
  // every character's byte length within the code page, so offsets carry over.
  const std::string hay = ignoreCase ? AnsiUpperCase(s) : std::string(s);
  const std::string needle = ignoreCase ? AnsiUpperCase(from) : std::string(from);
  // If upper-casing changed the byte length, offsets in hay would not line up with s, so s is
  // returned without replacement.
  if (hay.size() != s.size()) return std::string(s);
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    out.append(s.substr(pos, at - pos));
    out.append(to);
    // The search resumes after each match, so matches never overlap: replacing "aa" in "aaa"
    // changes only the first pair.
    pos = at + needle.size();
    if (!all) break;
  }
  out.append(s.substr(pos));
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return r;
}

std::string AnsiUpperCase(std::string_view s) { return MapAnsi(s, Upper1252); }
std::string AnsiLowerCase(std::string_view s) { return MapAnsi(s, Lower1252); }

int CompareText(std::string_view a, std::string_view b) {
  const std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  // Byte order of the upper-cased UTF-8, folded to -1/0/1.
  return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  // Fast path: texts of equal length that match after ASCII upper-casing are equal.
  if (a.size() == b.size()) {
    bool ascii_equal = true;
    for (size_t i = 0; i < a.size() && ascii_equal; ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
      ascii_equal = x == y;
    }
    if (ascii_equal) return true;
  }
  // Two texts of ASCII alone differ as their ASCII capitals do.
  auto ascii = [](std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  // Unequal texts made only of ASCII are settled here without the code-page conversion.
  if (ascii(a) && ascii(b)) return false;
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}

}  // namespace rtl
