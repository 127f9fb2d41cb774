/*
 * Tests string helpers that treat UTF-8 text as Windows-1252 characters: case mapping, character
 * counts, 1-based Copy and Pos, trimming, padding, replacing, and case-insensitive comparison.
 */
#include "platform/rtl/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, CaseMappings) {
  struct Case {
    const char* in;
    const char* upper;
    const char* ansiUpper;
    const char* ansiLower;
  } cases[] = {
      {"ação", "AçãO", "AÇÃO", "ação"},
      {"São Paulo", "SãO PAULO", "SÃO PAULO", "são paulo"},
      {"Œuvre ÿ š", "ŒUVRE ÿ š", "ŒUVRE Ÿ Š", "œuvre ÿ š"},
      {"1,5 × 2 ÷ 3 ß", "1,5 × 2 ÷ 3 ß", "1,5 × 2 ÷ 3 ß", "1,5 × 2 ÷ 3 ß"},
      {"maçã \u2603", "MAçã \u2603", "MAçã \u2603", "maçã \u2603"},  // outside 1252: ASCII only
  };
  for (const auto& c : cases) {
    // UpperCase maps ASCII letters only, leaving ç and ã unchanged.
    EXPECT_EQ(rtl::UpperCase(c.in), c.upper);
    // The Ansi forms map every letter that has a case pair in 1252, such as Œ/œ and Ÿ/ÿ, and leave
    // ß, × and ÷ as they are.
    EXPECT_EQ(rtl::AnsiUpperCase(c.in), c.ansiUpper);
    EXPECT_EQ(rtl::AnsiLowerCase(c.in), c.ansiLower);
  }
}

TEST(Strings, CountsEightBitCharacters) {
  // "Ação" is 4 characters in the code page, 6 bytes in UTF-8.
  EXPECT_EQ(rtl::Length("Ação"), 4);
  EXPECT_EQ(rtl::Length(""), 0);
  struct Case {
    const char* s;
    int index, count;
    const char* part;
  } cases[] = {
      {"Ação rápida", 1, 4, "Ação"},
      {"Ação rápida", 6, 100, "rápida"},
      {"Ação", 2, 2, "çã"},
      {"Ação", 0, 2, "Aç"},
      {"Ação", 5, 1, ""},
      {"Ação", 3, 0, ""},
      {"€uro", 1, 1, "€"},
  };
  // Copy is 1-based: index 0 acts as 1, a start past the end gives "", the count is cut at the
  // end, and € counts as one character.
  for (const auto& c : cases) EXPECT_EQ(rtl::Copy(c.s, c.index, c.count), c.part) << c.s;
  // Pos gives a 1-based character position, or 0 when there is no match or the searched text is
  // empty.
  EXPECT_EQ(rtl::Pos("rá", "Ação rápida"), 6);
  EXPECT_EQ(rtl::Pos("x", "Ação"), 0);
  EXPECT_EQ(rtl::Pos("", "Ação"), 0);
  // Tabs, CR and LF are trimmed along with spaces.
  EXPECT_EQ(rtl::Trim(" \t Ação \r\n"), "Ação");
  EXPECT_EQ(rtl::TrimLeft("  a "), "a ");
  EXPECT_EQ(rtl::TrimRight("  a "), "  a");
}

TEST(Strings, PaddingAndReplacing) {
  // Widths count characters, so the four-character ação gets two zeros; a width below the length
  // leaves the text unchanged.
  EXPECT_EQ(rtl::StrPadLeft("ação", 6, '0'), "00ação");
  EXPECT_EQ(rtl::StrPadRight("ação", 6), "ação  ");
  EXPECT_EQ(rtl::StrPadLeft("ação", 2), "ação");
  EXPECT_EQ(rtl::StringReplace("1.234.567,89", ".", ""), "1234567,89");
  // The first flag false replaces only the first match; the second flag true ignores case, and by
  // default matching is case-sensitive.
  EXPECT_EQ(rtl::StringReplace("a.b.c", ".", "-", false), "a-b.c");
  EXPECT_EQ(rtl::StringReplace("Ação e AÇÃO", "ação", "x", true, true), "x e x");
  EXPECT_EQ(rtl::StringReplace("Ação e AÇÃO", "ação", "x"), "Ação e AÇÃO");
}

TEST(Strings, SameTextAndCompareText) {
  EXPECT_TRUE(rtl::SameText("TbVenPdv.db", "TBVENPDV.DB"));
  // Accented letters compare equal to their other case but not to their unaccented forms.
  EXPECT_TRUE(rtl::SameText("Configuração", "CONFIGURAÇÃO"));
  EXPECT_FALSE(rtl::SameText("Configuracao", "CONFIGURAÇÃO"));
  EXPECT_FALSE(rtl::SameText("abc", "abcd"));
  EXPECT_FALSE(rtl::SameText("PED_MSP", "num_msp"));
  EXPECT_FALSE(rtl::SameText("ação", "acao"));
  EXPECT_TRUE(rtl::SameText("ÁREA_b", "área_B"));
  EXPECT_LT(rtl::CompareText("abc", "ABD"), 0);
  // CompareText gives a negative, zero or positive result, ignoring case.
  EXPECT_EQ(rtl::CompareText("Ação", "AÇÃO"), 0);
  EXPECT_GT(rtl::CompareText("b", "A"), 0);
}

}  // namespace
