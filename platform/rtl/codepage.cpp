/*
 * Converts text between Windows-1252 bytes and UTF-8. Bytes outside 0x80–0x9F keep their value as
 * code point and those inside go through kHigh; the reverse direction decodes UTF-8 one character
 * at a time with a strict decoder and searches kHigh for characters outside ASCII and 0xA0–0xFF.
 * Each conversion first copies the leading ASCII run unchanged, as both encodings agree on it.
 */
#include "platform/rtl/codepage.h"

#include <cstdint>

namespace rtl {
namespace {

// Code points of bytes 0x80-0x9F; the rest of the page equals Latin-1.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to three bytes, enough for code points up to U+FFFF; for example 0xE3 becomes 0xC3
// 0xA3.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 character at pos; returns false on a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
bool DecodeOne(std::string_view s, size_t& pos, char32_t& cp) {
  // Precondition: pos < s.size().
  const auto b0 = static_cast<uint8_t>(s[pos]);
  int extra;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++pos;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // pos + extra must be a valid index, so a sequence cut short by the end of the text fails.
  if (pos + extra >= s.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  // An overlong form decodes below its minimum: C0 80 gives 0 < 0x80 and is rejected.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

// Length of the leading run of ASCII bytes, the same in both pages.
size_t AsciiPrefix(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;
  return i;
}

// Returns the byte, or -1 for a character the page lacks; the table scan is linear over its 32
// entries.
int ToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
  const size_t ascii = AsciiPrefix(cp1252);
  if (ascii == cp1252.size()) return std::string(cp1252);  // short ones stay off the heap
  std::string out;
  // Room for some two- and three-byte expansions; the string grows further when needed.
  out.reserve(cp1252.size() + cp1252.size() / 4);
  out.append(cp1252.substr(0, ascii));
  for (char c : cp1252.substr(ascii)) {
    const auto b = static_cast<uint8_t>(c);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = AsciiPrefix(utf8);
  out.append(utf8.substr(0, pos));
  while (pos < utf8.size()) {
    char32_t cp;
    const size_t at = pos;
    // The position in the message counts bytes from 1.
    if (!DecodeOne(utf8, pos, cp)) throw ECodePage("texto com UTF-8 inválido na posição " + std::to_string(at + 1));
    const int b = ToCp1252(cp);
    if (b < 0) {
      throw ECodePage("caractere '" + std::string(utf8.substr(at, pos - at)) + "' não existe na página de código 1252");
    }
    out += static_cast<char>(b);
  }
  return out;
}

// Same walk as Utf8ToCp1252, but it reports false instead of throwing and builds no output.
bool FitsCp1252(std::string_view utf8) {
  size_t pos = AsciiPrefix(utf8);
  while (pos < utf8.size()) {
    char32_t cp;
    if (!DecodeOne(utf8, pos, cp) || ToCp1252(cp) < 0) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  char32_t cp;
  while (pos < text.size())
    if (!DecodeOne(text, pos, cp)) return false;
  return true;
}

}  // namespace rtl
