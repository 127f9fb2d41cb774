#pragma once
// Portuguese ordering of texts, as a Brazilian user sorts names: letters by
// their base letter (accents and case ignored), then by accent, then lower case
// before upper case, then by bytes, so the order is total ("Abacate" < "Água" <
// "água" < "Bola").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace bde {

// <0, 0 or >0. Texts are UTF-8; invalid bytes sort by their value.
int ComparePortuguese(std::string_view a, std::string_view b);

// A key whose bytes compare (memcmp, shorter first) as ComparePortuguese
// compares the texts: SQLite's binary order of these keys is the Portuguese order.
std::string PortugueseSortKey(std::string_view utf8);

// A character's weights at the three levels; a letter that expands (ß, æ)
// has two elements. Returns how many it wrote.
struct CollationElement {
  uint32_t primary;
  uint8_t secondary;
  uint8_t tertiary;
};
int CollationElements(uint32_t codePoint, CollationElement out[2]);

// The same order over texts of a single-byte code page, compared as stored,
// without converting them: a table read in this order row by row need not
// convert every name first.
class PortugueseByteOrder {
 public:
  // `toUtf8` converts one byte of the code page; none when a byte is no
  // character of its own or the code page has too many distinct weights.
  static std::optional<PortugueseByteOrder> Make(const std::function<std::string(char)>& toUtf8);
  // As ComparePortuguese on both texts converted.
  int compare(std::string_view a, std::string_view b) const;
  // The first `n` primary weights of `s` as ranks (0 past its end): where two
  // prefixes differ as bytes, compare() says the same.
  void prefix(std::string_view s, uint8_t* out, size_t n) const;

 private:
  PortugueseByteOrder() = default;
  int level(std::string_view a, std::string_view b, int which) const;
  uint8_t count_[256] = {};
  CollationElement elements_[256][2] = {};
  uint8_t rank_[256][2] = {};
  uint32_t codePoint_[256] = {};
};

// Name of the SQLite collation registered by RegisterPortugueseCollation.
inline constexpr const char* kPortugueseCollation = "PTBR";
// Registers the collation on a connection; returns the SQLite result code.
int RegisterPortugueseCollation(sqlite3* db);

}  // namespace bde
