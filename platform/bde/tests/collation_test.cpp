/*
 * Checks the Portuguese comparison three ways: a fixed list of names sorted with ComparePortuguese
 * against an expected order, opposite nonzero results on pairs that differ only by accent, case or
 * expansion, and agreement among three forms of the same order. Those forms are ComparePortuguese
 * on UTF-8 text, a PortugueseByteOrder built from a byte-by-byte Cp1252ToUtf8 mapping and applied
 * to the stored bytes, and PortugueseSortKey strings compared bytewise. The last test runs every
 * pair of the 42 fixed and 400 random texts.
 */
#include "platform/bde/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"

namespace {

// The expected order puts the empty text first, then digits, then a space before letters ("a b"
// before "Abacate"); base letters decide first ("Avião" before "Ávila"), and on a tie lower case
// precedes upper case and the plain letter precedes the accented one ("ze" before "Zé").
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
  // Requiring c1 == -c2, not just opposite signs, holds the function to returning values of equal
  // size both ways.
  for (const auto& [x, y] : pairs) {
    int c1 = bde::ComparePortuguese(x, y), c2 = bde::ComparePortuguese(y, x);
    EXPECT_NE(c1, 0) << x << " vs " << y;
    EXPECT_EQ(c1, -c2) << x << " vs " << y;
  }
  EXPECT_EQ(bde::ComparePortuguese("Água", "Água"), 0);
  // Base letters decide before accents and case: "ábd" < "abe".
  EXPECT_LT(bde::ComparePortuguese("ÁBD", "abe"), 0);
  // The base letters already differ at the fourth letter ('t' after 'a'), so the cedilla is never
  // consulted.
  EXPECT_GT(bde::ComparePortuguese("cacto", "caça"), 0);  // the cedilla only breaks a tie
  // Here the base letters are all equal, so the cedilla breaks the tie and the plain "c" sorts
  // first.
  EXPECT_LT(bde::ComparePortuguese("caca", "caça"), 0);
}

// ComparePortuguese, PortugueseByteOrder::compare, std::string::compare and memcmp may return any
// magnitude, so only signs are compared.
int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Texts of Windows-1252 as stored: accents of both cases, expanding letters (ß, æ, Œ), the
// euro and other signs of 0x80-0x9F, spaces, digits, prefixes of one another, and random
// texts over every byte but the terminator.
std::vector<std::string> Textos1252() {
  std::vector<std::string> t = {"",
                                "a",
                                "A",
                                "\xE1",
                                "\xC1",
                                "\xE0gua",
                                "agua",
                                "\xC1gua",
                                "AGUA",
                                "ab",
                                "a b",
                                "a  b",
                                "a\tb",
                                "a\xA0"
                                "b",
                                "Stra\xDF"
                                "e",
                                "strasse",
                                "STRASSE",
                                "\xC6r\xF8",
                                "aer",
                                "\x8C"
                                "uvre",
                                "oeuvre",
                                "\x80uro",
                                "euro",
                                "2\xBA",
                                "2o",
                                "10",
                                "9",
                                "Jos\xE9",
                                "Jose",
                                "JOS\xC9",
                                "Concei\xE7\xE3o",
                                "Conceicao",
                                "Concha",
                                "caca",
                                "ca\xE7"
                                "a",
                                "cacto",
                                "\xFF",
                                "y",
                                "\xDD",
                                "-",
                                "!",
                                "~"};
  // A fixed seed gives the same random texts on every run, so a failure can be reproduced.
  std::mt19937 gerador(20240613);
  for (int k = 0; k < 400; ++k) {
    // Lengths run from 0 to 5; each byte is then drawn from 1 to 255, never 0.
    std::string s(size_t(gerador() % 6), ' ');
    for (char& c : s) c = static_cast<char>(1 + gerador() % 255);
    t.push_back(s);
  }
  return t;
}

TEST(PortugueseCollation, StoredTextsAndSortKeysCompareAsTheTextsThemselves) {
  // Make returns an empty optional when no order can be built from the mapping; the assert stops
  // the test then instead of dereferencing it.
  const auto ordem = bde::PortugueseByteOrder::Make([](char b) { return rtl::Cp1252ToUtf8(std::string_view(&b, 1)); });
  ASSERT_TRUE(ordem.has_value());
  const std::vector<std::string> textos = Textos1252();
  for (const std::string& a : textos) {
    const std::string ua = rtl::Cp1252ToUtf8(a), ka = bde::PortugueseSortKey(ua);
    uint8_t pa[16];
    // The first 16 bytes of weights of the stored text, reused for each inner comparison.
    ordem->prefix(a, pa, sizeof pa);
    for (const std::string& b : textos) {
      const std::string ub = rtl::Cp1252ToUtf8(b), kb = bde::PortugueseSortKey(ub);
      const int esperado = Sign(bde::ComparePortuguese(ua, ub));
      ASSERT_EQ(Sign(ordem->compare(a, b)), esperado) << ua << " / " << ub;
      ASSERT_EQ(Sign(ka.compare(kb)), esperado) << ua << " / " << ub;
      uint8_t pb[16];
      ordem->prefix(b, pb, sizeof pb);
      // A difference within the first weights is the order's own.
      if (const int p = Sign(std::memcmp(pa, pb, sizeof pa))) {
        // Equal prefixes prove nothing, since longer texts may still differ later, so only an
        // unequal prefix is checked.
        ASSERT_EQ(p, esperado) << ua << " / " << ub;
      }
    }
  }
}

}  // namespace
