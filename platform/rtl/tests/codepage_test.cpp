/*
 * Tests the conversions between Windows-1252 and UTF-8. All 256 bytes must round-trip, and the
 * 0x80-0x9F bytes must follow Windows-1252 rather than Latin-1. Text with no Windows-1252 form, as
 * well as malformed UTF-8, must throw ECodePage. IsValidUtf8 must accept only well-formed
 * sequences up to U+10FFFF.
 */
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  // Every byte value in order, NUL included.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = rtl::Cp1252ToUtf8(all);
  EXPECT_TRUE(rtl::IsValidUtf8(utf8));
  EXPECT_TRUE(rtl::FitsCp1252(utf8));
  EXPECT_EQ(rtl::Utf8ToCp1252(utf8), all);
}

TEST(CodePage, MapsTheBytesThatDifferFromLatin1) {
  // Bytes with no Windows-1252 character, such as 0x81 and 0x8D, map to the code point of the same
  // value, which lets the full 256-byte round trip succeed.
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x80, "\u20AC"},   {0x81, "\xC2\x81"}, {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"},
      {0x9D, "\xC2\x9D"}, {0x8A, "\u0160"},   {0x93, "\u201C"},   {0x99, "\u2122"},   {0x9F, "\u0178"},
      {0xA0, "\u00A0"},   {0xE7, "ç"},        {0xC3, "Ã"},        {0xFF, "ÿ"},        {0x41, "A"},
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    const std::string utf8 = c.utf8;
    EXPECT_EQ(rtl::Cp1252ToUtf8(byte), utf8) << std::hex << int(c.byte);
    EXPECT_EQ(rtl::Utf8ToCp1252(utf8), byte) << std::hex << int(c.byte);
  }
  // NUL passes through as a single byte rather than ending the text.
  EXPECT_EQ(rtl::Cp1252ToUtf8(std::string(1, '\0')), std::string(1, '\0'));
}

TEST(CodePage, RefusesWhatTheCodePageCannotHold) {
  const char* bad[] = {
      "a\u2603b",          // snowman: valid UTF-8, not in 1252
      "\xF0\x9F\x98\x80",  // emoji
      "\xC2\x80",          // U+0080 has no byte (0x80 is the euro sign)
      "\xC3",              // truncated
      "\xC0\x80",          // overlong NUL
      "\xED\xA0\x80",      // surrogate
      "\xE9",              // a 1252 byte passed as if UTF-8
  };
  for (const char* s : bad) {
    // Each bad text must fail both ways: converting it throws, and FitsCp1252 reports false.
    EXPECT_THROW(rtl::Utf8ToCp1252(s), rtl::ECodePage) << s;
    EXPECT_FALSE(rtl::FitsCp1252(s));
  }
}

TEST(CodePage, ValidUtf8) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"Pão de açúcar", true},
      {"\u2603", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"P\xE3o", false},            // Latin-1 "Pão"
      {"\x80", false},
      {"\xE2\x82", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
