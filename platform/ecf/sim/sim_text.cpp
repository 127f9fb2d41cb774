/*
 * Provides the byte-level text and number helpers used by the simulator: %HH escaping for record
 * and journal lines, splitting, trimming and padding, and fixed-point parsing and formatting of
 * amounts. It also supplies 128-bit multiply-divide for cents, and copying between std::string and
 * length-prefixed or zero-terminated buffers. Each function is independent and keeps no state.
 */
#include "platform/ecf/sim/sim_text.h"

#include <cstring>

namespace ecfsim {

namespace {
// Control bytes, DEL and '%' are always escaped, so Unescape can tell a literal '%' from an
// escape; with `fields` the four record separators are escaped too.
bool NeedsEscape(unsigned char c, bool fields) {
  if (c < 0x20 || c == 0x7F || c == '%') return true;
  return fields && (c == ';' || c == '=' || c == ',' || c == ':');
}
// Returns -1 for any non-hex character; Unescape treats that as "not an escape".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

// Every escaped byte becomes three characters, such as ';' becoming "%3B", so the output may
// outgrow the reserved size.
static std::string EscapeSet(std::string_view raw, bool fields) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  for (unsigned char c : raw) {
    if (NeedsEscape(c, fields)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Escape(std::string_view raw) { return EscapeSet(raw, true); }
std::string EscapeLine(std::string_view raw) { return EscapeSet(raw, false); }

// A '%' without two valid hex digits after it is copied as it stands. For example, "%4" and "%zz"
// come back unchanged, while "%41" becomes 'A'.
std::string Unescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      int hi = HexValue(escaped[i + 1]), lo = HexValue(escaped[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += escaped[i];
  }
  return out;
}

// Returns one more part than there are separators. Empty text gives one empty part, and adjacent
// separators give empty parts, so Join(Split(t, c), c) returns t.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, char sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Strips every byte up to and including space, which covers control bytes. The unsigned cast keeps
// Windows-1252 bytes of 0x80 and above as content.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The length limit, 18 by default, keeps the value within int64_t, since 18 nines fits.
std::optional<int64_t> ParseDigits(std::string_view text, size_t max_len) {
  if (!AllDigits(text) || text.size() > max_len) return std::nullopt;
  int64_t v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// Returns the magnitude scaled by 10^scale. Example: "2.505" at scale 2 has no comma, so ints is
// "2" and fracs is "505"; v becomes 250, and the third digit '5' rounds it to 251. "1.234,5" gives
// 123450.
std::optional<int64_t> ParseDecimal(std::string_view text, int scale) {
  std::string t = Trim(text);
  if (t.empty() || scale < 0 || scale > 6) return std::nullopt;
  bool negative = false;
  if (t[0] == '-') {
    negative = true;
    t.erase(0, 1);
  }
  // The decimal mark is the comma when there is one; points are then thousands
  // separators. Without a comma a single point is the decimal mark.
  std::string ints, fracs;
  size_t comma = t.find(',');
  if (comma != std::string::npos) {
    // A second comma makes the text ambiguous, so it is refused.
    if (t.find(',', comma + 1) != std::string::npos) return std::nullopt;
    for (char c : t.substr(0, comma))
      if (c != '.') ints += c;
    fracs = t.substr(comma + 1);
  } else {
    size_t point = t.find('.');
    // Without a comma, "1.234" is read as one point two three four; two or more points are
    // refused.
    if (point != std::string::npos && t.find('.', point + 1) == std::string::npos) {
      ints = t.substr(0, point);
      fracs = t.substr(point + 1);
    } else if (point == std::string::npos) {
      ints = t;
    } else {
      return std::nullopt;
    }
  }
  if (ints.empty() && fracs.empty()) return std::nullopt;
  // A bare fraction such as ",5" is read as 0,5.
  if (ints.empty()) ints = "0";
  if (!AllDigits(ints) || (!fracs.empty() && !AllDigits(fracs))) return std::nullopt;
  // Caps the integer part at 14 digits so that scaling by up to 10^6 stays inside int64_t.
  if (ints.size() > 14) return std::nullopt;
  int64_t v = 0;
  for (char c : ints) v = v * 10 + (c - '0');
  for (int i = 0; i < scale; ++i) v = v * 10 + (i < static_cast<int>(fracs.size()) ? fracs[i] - '0' : 0);
  // Rounding acts on the magnitude before the sign is applied, which makes it half away from zero.
  if (static_cast<int>(fracs.size()) > scale && fracs[scale] >= '5') ++v;
  return negative ? -v : v;
}

// The width counts digits only, so Zeros(-7, 3) gives "-007".
std::string Zeros(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
  return value < 0 ? "-" + digits : digits;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The 128-bit product keeps qty_milli * price_mills from overflowing. Example: 1500 * 1990 / 10000
// gives q = 298 and r = 5000; since 2r >= den, q becomes 299. For a negative product, q goes to
// -299.
int64_t MulDivRound(int64_t value, int64_t num, int64_t den) {
  __int128 p = static_cast<__int128>(value) * num;
  __int128 q = p / den, r = p % den;
  if (r < 0) r = -r;
  if (2 * r >= den) q += (p < 0 ? -1 : 1);
  return static_cast<int64_t>(q);
}

// Division of the 128-bit product truncates toward zero, so 2985000 / 10000 gives 298.
int64_t MulDivTrunc(int64_t value, int64_t num, int64_t den) {
  return static_cast<int64_t>(static_cast<__int128>(value) * num / den);
}

std::string FromShort(const unsigned char* p) {
  if (!p) return {};
  // p[0] alone gives the length, and no terminator is read.
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length byte limits the text to 255 bytes and the buffer limits it to size - 1; no terminator
// is written. Example: size 10 with 20 characters stores 9 of them.
void ToShort(std::string_view text, unsigned char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = text.size();
  if (n > 255) n = 255;
  if (n > size - 1) n = size - 1;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

void ToBuffer(std::string_view text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Stops at the first zero byte or at max_len, whichever comes first, so an unterminated buffer is
// read no further than max_len.
std::string FromC(const char* p, size_t max_len) {
  if (!p) return {};
  size_t n = 0;
  while (n < max_len && p[n]) ++n;
  return std::string(p, n);
}

// Pads to three digits so there are always two decimals and one integer digit. For example, 5
// becomes "0,05" and 123456 becomes "1234,56".
std::string Money(int64_t cents) {
  std::string s = Zeros(cents < 0 ? -cents : cents, 3);
  s.insert(s.size() - 2, ",");
  return cents < 0 ? "-" + s : s;
}

}  // namespace ecfsim
