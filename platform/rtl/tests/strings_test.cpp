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
    EXPECT_EQ(rtl::UpperCase(c.in), c.upper);
    EXPECT_EQ(rtl::AnsiUpperCase(c.in), c.ansiUpper);
    EXPECT_EQ(rtl::AnsiLowerCase(c.in), c.ansiLower);
  }
}

TEST(Strings, SameTextAndCompareText) {
  EXPECT_TRUE(rtl::SameText("TbVenPdv.db", "TBVENPDV.DB"));
  EXPECT_TRUE(rtl::SameText("Configuração", "CONFIGURAÇÃO"));
  EXPECT_FALSE(rtl::SameText("Configuracao", "CONFIGURAÇÃO"));
  EXPECT_FALSE(rtl::SameText("abc", "abcd"));
  EXPECT_LT(rtl::CompareText("abc", "ABD"), 0);
  EXPECT_EQ(rtl::CompareText("Ação", "AÇÃO"), 0);
  EXPECT_GT(rtl::CompareText("b", "A"), 0);
}

}  // namespace
