#include "platform/bde/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(PortugueseCollation, SortsNamesAsABrazilianUser) {
  std::vector<std::string> names = {"Bola",  "água",      "Abacate", "Água",     "ABACATE", "Zé",    "ze", "Ávila",
                                    "Avião", "Conceição", "Concha",  "2º andar", "Éder",    "Edson", "",   "a b"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return bde::ComparePortuguese(a, b) < 0; });
  std::vector<std::string> expected = {"",      "2º andar", "a b",       "Abacate", "ABACATE", "água",  "Água", "Avião",
                                       "Ávila", "Bola",     "Conceição", "Concha",  "Éder",    "Edson", "ze",   "Zé"};
  EXPECT_EQ(names, expected);
}

TEST(PortugueseCollation, IsATotalOrder) {
  // Equal only when the bytes are equal; antisymmetric on tricky pairs.
  const std::vector<std::pair<std::string, std::string>> pairs = {{"a", "A"},  {"a", "á"},     {"á", "à"}, {"ss", "ß"},
                                                                  {"ae", "æ"}, {"a\xff", "a"}, {"c", "ç"}, {"A", "á"}};
  for (const auto& [x, y] : pairs) {
    int c1 = bde::ComparePortuguese(x, y), c2 = bde::ComparePortuguese(y, x);
    EXPECT_NE(c1, 0) << x << " vs " << y;
    EXPECT_EQ(c1, -c2) << x << " vs " << y;
  }
  EXPECT_EQ(bde::ComparePortuguese("Água", "Água"), 0);
  // Base letters decide before accents and case: "ábd" < "abe".
  EXPECT_LT(bde::ComparePortuguese("ÁBD", "abe"), 0);
  EXPECT_GT(bde::ComparePortuguese("cacto", "caça"), 0);  // the cedilla only breaks a tie
  EXPECT_LT(bde::ComparePortuguese("caca", "caça"), 0);
}

}  // namespace
