/*
 * Tests the text helpers of prymex/text.h directly, with no library state and no printer. They
 * cover padding and alignment, zero fill, bit and base rendering, accent removal, name lookup,
 * number recognition in the system format, decimal scaling, number pictures and length-prefixed
 * texts.
 */
#include <gtest/gtest.h>

#include "prymex/text.h"

using namespace prymex;

TEST(Text, AlignPadsOrKeepsWhole) {
  struct Case {
    const char* text;
    int width;
    const char* mode;
    const char* want;
  } cases[] = {
      {"ab", 5, "D", "ab   "},      {"ab", 5, "e", "   ab"}, {"ab", 5, "*", "ab***"},
      {"abcdef", 3, "D", "abcdef"}, {"ab", 2, "E", "ab"},
  };
  // "D" pads on the right and "e" on the left, so case does not matter. Any other mode character
  // becomes the fill. A text longer than the width is kept whole.
  for (const auto& c : cases) EXPECT_EQ(alinhaTexto(c.text, c.width, c.mode), c.want) << c.text << c.mode;
  // The width is capped at 255.
  EXPECT_EQ(alinhaTexto("", 300, "D").size(), 255u);
}

TEST(Text, ZerosInFrontOrBehind) {
  EXPECT_EQ(completaZeros("7", 3), "007");
  // A negative count puts the zeros behind the text, and a count shorter than the text changes
  // nothing.
  EXPECT_EQ(completaZeros("7", -3), "700");
  EXPECT_EQ(completaZeros("7", 0), "7");
  EXPECT_EQ(completaZeros("12345", 3), "12345");
}

TEST(Text, BitsBaseAndAccents) {
  EXPECT_EQ(byteEmBits(5), "00000101");
  EXPECT_EQ(byteEmBits(0x80), "10000000");
  EXPECT_EQ(numeroEmBase(255, 16), "FF");
  EXPECT_EQ(numeroEmBase(0, 2), "0");
  // Bases above 36 throw std::invalid_argument.
  EXPECT_THROW(numeroEmBase(3, 37), std::invalid_argument);
  // Windows-1252: "Ação Ÿ" -> "Acao Y"
  EXPECT_EQ(removeAcentos("A\xE7\xE3o \x9F"), "Acao Y");
}

TEST(Text, NameLookupFoldsAsciiOnly) {
  const std::vector<std::string> t{"NCR_I", "BEMATECH_II", "\xC1GUA"};
  EXPECT_EQ(localizaNome("bematech_ii", t, 2), 1);
  EXPECT_EQ(localizaNome("\xE1gua", t, 2), -1);  // accented letters compare as they are
  // The third argument is the last index searched, so -1 searches nothing.
  EXPECT_EQ(localizaNome("NCR_I", t, -1), -1);
}

TEST(Text, NumbersInTheSystemFormat) {
  EXPECT_TRUE(ehNumero(" 17 "));
  EXPECT_TRUE(ehNumero("1,5"));
  EXPECT_TRUE(ehNumero("-2e3"));
  // Only the decimal comma counts, and numeroDe reads leading zeros as plain digits.
  EXPECT_FALSE(ehNumero("1.5"));
  EXPECT_FALSE(ehNumero(""));
  EXPECT_FALSE(ehNumero("0053x"));
  EXPECT_DOUBLE_EQ(numeroDe("000017"), 17);
}

TEST(Text, ScalingRoundsOnDecimalDigits) {
  struct Case {
    double v;
    int dec;
    int64_t want;
  } cases[] = {
      {0.29, 2, 29},     {1.005, 2, 101}, {2.5, 2, 250},  {1.5, 3, 1500},           {0.25, 3, 250},
      {-2.355, 2, -236}, {0.0004, 3, 0},  {0.0005, 3, 1}, {123456.78, 2, 12345678}, {0, 2, 0},
  };
  // Rounding works on the decimal digits and goes half away from zero: 1.005 gives 101 and -2.355
  // gives -236.
  for (const auto& c : cases) EXPECT_EQ(Scaled(c.v, c.dec), c.want) << c.v;
}

TEST(Text, Pictures) {
  EXPECT_EQ(Pic(5, 3), "005");
  EXPECT_EQ(Pic(1250, 3), "1250");
  EXPECT_EQ(Pic(0, 3), "000");
  // PicDec takes the value, the minimum integer digits and the decimals, plus an optional
  // thousands separator.
  EXPECT_EQ(PicDec(1.5, 1, 2), "1,50");
  EXPECT_EQ(PicDec(2.5, 1, 3), "2,500");
  EXPECT_EQ(PicDec(1234.5, 1, 3, true), "1.234,500");
  EXPECT_EQ(PicDec(1.5, 3, 3), "001,500");
  EXPECT_EQ(PicDec(2.5, 9, 2), "000000002,50");
  EXPECT_EQ(GeneralNumber(1500), "1500");
  EXPECT_EQ(GeneralNumber(0.5), "0,5");
}

TEST(Text, ShortTextAndArguments) {
  EXPECT_EQ(ShortText("abc"), std::string("\x03"
                                          "abc"));
  EXPECT_EQ(ShortText(""), std::string(1, '\0'));
  // The length byte comes first and the text is cut at 255, so 300 characters make 256 bytes.
  // ArgText gives "" for null and is also capped at 255.
  EXPECT_EQ(ShortText(std::string(300, 'x')).size(), 256u);
  EXPECT_EQ(ArgText(nullptr), "");
  EXPECT_EQ(ArgText(std::string(300, 'y').c_str()).size(), 255u);
}
