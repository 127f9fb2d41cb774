/*
 * Orders texts the Portuguese way by turning each character into collation elements with three
 * weights: base letter, accent class and case. Texts are compared one level at a time, and the raw
 * bytes break any remaining tie. PortugueseSortKey flattens the same levels into bytes that
 * compare as the texts do. PortugueseByteOrder works out the elements of each byte of a
 * single-byte code page once, so stored texts compare without being converted. Collate exposes the
 * order to SQLite.
 */
#include "platform/bde/collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bde {
namespace {

// Accent classes, in the order accented letters follow the plain one.
enum Accent : uint8_t {
  // Each value is the accent's secondary weight; kNone is 0, so the plain letter sorts before all
  // of its accented forms.
  kNone = 0,
  kAcute,
  kGrave,
  kCircumflex,
  kTilde,
  kDiaeresis,
  kRing,
  kCedilla,
  kStroke,
  kCaron,
  kOrdinal
};

struct Letter {
  char base;    // 'a'..'z', 0 = not a letter of the table
  char second;  // second letter of an expansion (ß -> ss, æ -> ae), or 0
  uint8_t accent;
  // Becomes the tertiary weight, 1 for upper case, so lower case sorts first.
  bool upper;
};

// Latin-1 block 0xC0-0xFF.
Letter Latin1(uint32_t cp) {
  // One entry for each upper-case position of the block; lower-case letters 0xE0-0xFE use the same
  // entries shifted down by 0x20.
  static const struct {
    char base;
    char second;
    uint8_t accent;
  } kTable[64] = {
      {'a', 0, kGrave},      {'a', 0, kAcute}, {'a', 0, kCircumflex}, {'a', 0, kTilde},       // C0-C3
      {'a', 0, kDiaeresis},  {'a', 0, kRing},  {'a', 'e', kNone},     {'c', 0, kCedilla},     // C4-C7
      {'e', 0, kGrave},      {'e', 0, kAcute}, {'e', 0, kCircumflex}, {'e', 0, kDiaeresis},   // C8-CB
      {'i', 0, kGrave},      {'i', 0, kAcute}, {'i', 0, kCircumflex}, {'i', 0, kDiaeresis},   // CC-CF
      {'d', 0, kStroke},     {'n', 0, kTilde}, {'o', 0, kGrave},      {'o', 0, kAcute},       // D0-D3
      {'o', 0, kCircumflex}, {'o', 0, kTilde}, {'o', 0, kDiaeresis},  {0, 0, 0},              // D4-D7 (×)
      {'o', 0, kStroke},     {'u', 0, kGrave}, {'u', 0, kAcute},      {'u', 0, kCircumflex},  // D8-DB
      {'u', 0, kDiaeresis},  {'y', 0, kAcute}, {'t', 'h', kNone},     {'s', 's', kNone},      // DC-DF
  };
  if (cp < 0xC0 || cp > 0xFF || cp == 0xD7 || cp == 0xF7) return {0, 0, 0, false};
  // 0xDF lies in the upper half but is lower case; it keeps its own entry at 0xDF - 0xC0.
  bool upper = cp < 0xE0 && cp != 0xDF;
  uint32_t i = upper || cp == 0xDF ? cp - 0xC0 : cp - 0xE0;
  // 0xFF has no upper-case twin in the block, since its slot would be 0xDF's entry, so it is
  // answered directly.
  if (cp == 0xFF) return {'y', 0, kDiaeresis, false};
  return {kTable[i].base, kTable[i].second, kTable[i].accent, upper};
}

// Plain ASCII letters, the Latin-1 block, the two ordinal indicators and a few letters beyond
// Latin-1 are letters; every other code point gets base 0 and is weighed by CollationElements
// instead.
Letter Classify(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return {static_cast<char>(cp), 0, kNone, false};
  if (cp >= 'A' && cp <= 'Z') return {static_cast<char>(cp - 'A' + 'a'), 0, kNone, true};
  if (cp >= 0xC0 && cp <= 0xFF) return Latin1(cp);
  switch (cp) {
    case 0xAA:
      return {'a', 0, kOrdinal, false};
    case 0xBA:
      return {'o', 0, kOrdinal, false};
    case 0x152:
      return {'o', 'e', kNone, true};
    case 0x153:
      return {'o', 'e', kNone, false};
    case 0x160:
      return {'s', 0, kCaron, true};
    case 0x161:
      return {'s', 0, kCaron, false};
    case 0x17D:
      return {'z', 0, kCaron, true};
    case 0x17E:
      return {'z', 0, kCaron, false};
    case 0x178:
      return {'y', 0, kDiaeresis, true};
    default:
      return {0, 0, 0, false};
  }
}

// Letters get primaries from 0x300000 ('a') to 0x300019 ('z'), above the digits' 0x200000 range
// and below other scripts at 0x400000.
uint32_t LetterWeight(char base) { return 0x300000u + static_cast<uint32_t>(base - 'a'); }

struct Element {
  uint32_t primary;
  uint8_t secondary;
  uint8_t tertiary;
};

// Walks a text as collation elements; an expanding letter yields two.
class Elements {
 public:
  // Holds a view, so the text must outlive the walker.
  explicit Elements(std::string_view s) : s_(s) {}

  bool next(Element& e) {
    // The second element of an expanding letter is given out on the call after its first.
    if (pending_) {
      e = pendingElement_;
      pending_ = false;
      return true;
    }
    if (pos_ >= s_.size()) return false;
    CollationElement two[2];
    const int n = CollationElements(decode(), two);
    e = {two[0].primary, two[0].secondary, two[0].tertiary};
    if (n > 1) {
      pending_ = true;
      pendingElement_ = {two[1].primary, two[1].secondary, two[1].tertiary};
    }
    return true;
  }

 private:
  uint32_t decode() {
    auto b = static_cast<unsigned char>(s_[pos_]);
    // n is the number of continuation bytes announced by the lead byte, or -1 for a byte that
    // cannot lead.
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (n <= 0 || pos_ + n >= s_.size()) {
      ++pos_;  // ASCII, or an invalid/truncated sequence: the byte itself
      return b;
    }
    // The mask keeps the lead's payload bits: for "é" (C3 A9), n is 1, 0xC3 & 0x1F is 0x03, and
    // (0x03 << 6) | 0x29 gives 0xE9.
    uint32_t cp = b & (0x3F >> n);
    for (int i = 1; i <= n; ++i) {
      auto c = static_cast<unsigned char>(s_[pos_ + i]);
      // A byte that is not a continuation stops the decoding; only the lead is consumed, and its
      // value is taken as the code point.
      if ((c & 0xC0) != 0x80) {
        ++pos_;
        return b;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    pos_ += n + 1;
    return cp;
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool pending_ = false;
  Element pendingElement_{};
};

template <typename Key>
int CompareLevel(std::string_view a, std::string_view b, Key key) {
  Elements ea(a), eb(b);
  Element x{}, y{};
  for (;;) {
    bool ha = ea.next(x), hb = eb.next(y);
    // When one text runs out, the shorter sorts first at this level, as "ab" before "abc".
    if (!ha || !hb) return ha ? 1 : hb ? -1 : 0;
    auto kx = key(x), ky = key(y);
    if (kx != ky) return kx < ky ? -1 : 1;
  }
}

// SQLite's collation callback shape; the user data pointer is not used.
int Collate(void*, int na, const void* a, int nb, const void* b) {
  return ComparePortuguese(std::string_view(static_cast<const char*>(a), na),
                           std::string_view(static_cast<const char*>(b), nb));
}

}  // namespace

int CollationElements(uint32_t cp, CollationElement out[2]) {
  Letter l = Classify(cp);
  if (l.base) {
    // An expansion's second element repeats the first one's accent and case, so ß weighs as "ss"
    // at all three levels and only the final byte comparison separates them.
    out[0] = {LetterWeight(l.base), l.accent, static_cast<uint8_t>(l.upper ? 1 : 0)};
    if (!l.second) return 1;
    out[1] = {LetterWeight(l.second), l.accent, out[0].tertiary};
    return 2;
  }
  if (cp >= '0' && cp <= '9')
    out[0] = {0x200000u + (cp - '0'), 0, 0};
  else if (cp == ' ' || cp == '\t' || cp == 0xA0)
    out[0] = {0x100u, 0, static_cast<uint8_t>(cp == ' ' ? 0 : 1)};
  else if (cp < 0x80 || (cp >= 0x80 && cp < 0xC0) || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp < 0x2100))
    out[0] = {0x1000u + cp, 0, 0};  // punctuation and symbols, before digits
  else
    out[0] = {0x400000u + cp, 0, 0};  // other scripts, after Latin letters
  return 1;
}

int ComparePortuguese(std::string_view a, std::string_view b) {
  // A primary difference anywhere decides before any accent is looked at: "Abacate" sorts before
  // "Água" because b is below g, even though the first letters differ in accent.
  if (int c = CompareLevel(a, b, [](const Element& e) { return e.primary; })) return c;
  if (int c = CompareLevel(a, b, [](const Element& e) { return e.secondary; })) return c;
  if (int c = CompareLevel(a, b, [](const Element& e) { return e.tertiary; })) return c;
  // The byte comparison makes the order total, so two texts compare equal only when their bytes
  // are equal.
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string PortugueseSortKey(std::string_view utf8) {
  std::vector<Element> all;
  Elements walk(utf8);
  for (Element e{}; walk.next(e);) all.push_back(e);
  std::string key;
  key.reserve(all.size() * 5 + 5 + utf8.size());
  // Level by level, each ended by a mark below every weight of its level (a primary is
  // never below 0x100; the other levels are written one up), then the bytes themselves.
  for (const Element& e : all) {
    // Three bytes, most significant first, are enough for every primary, the largest being
    // 0x400000 plus a code point.
    key += static_cast<char>(e.primary >> 16);
    key += static_cast<char>(e.primary >> 8);
    key += static_cast<char>(e.primary);
  }
  key.append(3, '\0');
  // Secondary and tertiary weights are raised by one so the zero mark ending their level sorts
  // below all of them.
  for (const Element& e : all) key += static_cast<char>(e.secondary + 1);
  key += '\0';
  for (const Element& e : all) key += static_cast<char>(e.tertiary + 1);
  key += '\0';
  // The raw bytes come last, matching the final byte comparison of ComparePortuguese.
  key.append(utf8);
  return key;
}

std::optional<PortugueseByteOrder> PortugueseByteOrder::Make(const std::function<std::string(char)>& toUtf8) {
  PortugueseByteOrder o;
  std::vector<uint32_t> primaries;
  // Byte 0 is skipped and keeps zero elements.
  for (int b = 1; b < 256; ++b) {
    std::string u;
    try {
      u = toUtf8(static_cast<char>(b));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // One character, well formed: what the text's own conversion gives for this byte.
    const auto lead = static_cast<unsigned char>(u.empty() ? 0 : u[0]);
    // The length the lead byte announces; a conversion of any other length, or an empty one, means
    // the byte is no character on its own.
    const size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (u.empty() || u.size() != len) return std::nullopt;
    uint32_t cp = len == 1 ? lead : lead & (0x3F >> (len - 1));
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(u[i]) & 0x3F);
    o.codePoint_[b] = cp;
    o.count_[b] = static_cast<uint8_t>(CollationElements(cp, o.elements_[b]));
    for (int k = 0; k < o.count_[b]; ++k) primaries.push_back(o.elements_[b][k].primary);
  }
  // The distinct primaries of the whole code page, sorted, give each one a rank that fits in a
  // byte.
  std::sort(primaries.begin(), primaries.end());
  primaries.erase(std::unique(primaries.begin(), primaries.end()), primaries.end());
  if (primaries.size() > 255) return std::nullopt;
  for (int b = 1; b < 256; ++b)
    for (int k = 0; k < o.count_[b]; ++k)
      o.rank_[b][k] = static_cast<uint8_t>(
          1 + (std::lower_bound(primaries.begin(), primaries.end(), o.elements_[b][k].primary) - primaries.begin()));
  return o;
}

int PortugueseByteOrder::level(std::string_view a, std::string_view b, int which) const {
  size_t i = 0, j = 0;
  int ki = 0, kj = 0;  // element of the current byte
  auto weight = [&](const CollationElement& e) -> uint32_t {
    return which == 0 ? e.primary : which == 1 ? e.secondary : e.tertiary;
  };
  for (;;) {
    const bool ha = i < a.size(), hb = j < b.size();
    if (!ha || !hb) return ha ? 1 : hb ? -1 : 0;
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    const uint32_t wx = weight(elements_[x][ki]), wy = weight(elements_[y][kj]);
    if (wx != wy) return wx < wy ? -1 : 1;
    // A byte with two elements takes two steps before its index moves on.
    if (++ki == count_[x]) ki = 0, ++i;
    if (++kj == count_[y]) kj = 0, ++j;
  }
}

int PortugueseByteOrder::compare(std::string_view a, std::string_view b) const {
  for (int which = 0; which < 3; ++which)
    if (int c = level(a, b, which)) return c;
  // Last, the characters themselves: the order of their UTF-8 bytes.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compares the bytes' code points in order; this matches a UTF-8 byte comparison because UTF-8
    // keeps code point order.
    const uint32_t x = codePoint_[static_cast<unsigned char>(a[i])], y = codePoint_[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void PortugueseByteOrder::prefix(std::string_view s, uint8_t* out, size_t n) const {
  size_t w = 0;
  for (size_t i = 0; i < s.size() && w < n; ++i) {
    const auto x = static_cast<unsigned char>(s[i]);
    // An expanding byte writes two ranks, so fewer than n bytes of s may fill the buffer.
    for (int k = 0; k < count_[x] && w < n; ++k) out[w++] = rank_[x][k];
  }
  // Zero is below every rank, so a shorter text's prefix sorts first.
  std::fill(out + w, out + n, uint8_t(0));
}

int RegisterPortugueseCollation(sqlite3* db) {
  // Registered for UTF-8 text with no destructor and no user data.
  return sqlite3_create_collation_v2(db, kPortugueseCollation, SQLITE_UTF8, nullptr, Collate, nullptr);
}

}  // namespace bde
