#pragma once
// Portuguese ordering of texts, as a Brazilian user sorts names: letters by
// their base letter (accents and case ignored), then by accent, then lower case
// before upper case, then by bytes, so the order is total ("Abacate" < "Água" <
// "água" < "Bola").
#include <string_view>

struct sqlite3;

namespace bde {

// <0, 0 or >0. Texts are UTF-8; invalid bytes sort by their value.
int ComparePortuguese(std::string_view a, std::string_view b);

// Name of the SQLite collation registered by RegisterPortugueseCollation.
inline constexpr const char* kPortugueseCollation = "PTBR";
// Registers the collation on a connection; returns the SQLite result code.
int RegisterPortugueseCollation(sqlite3* db);

}  // namespace bde
