/*
 * Tests Format, which fills a format string from a braced list of mixed arguments. Numbers use a
 * comma for decimals and a point for thousands, widths count characters, and index specifiers such
 * as %1:s are supported. Mismatched argument types or counts, and malformed specifiers, throw
 * EConvertError.
 */
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include "platform/rtl/errors.h"

namespace {

TEST(Format, Items) {
  using rtl::Currency;
  // The cases show that %.0f rounds 2.5 away from zero, %m writes the minus sign before the
  // currency symbol, and a plain %s after %0:s continues from the next argument: in "%1:s %0:s %s"
  // the last one reads argument 1. A Currency counts in ten-thousandths, so FromScaled(12345) is
  // 1,2345, which %f shows as 1,23.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {rtl::Format("%s %d %.2f", {"Caixa", 3, 1234.567}), "Caixa 3 1234,57"},
      {rtl::Format("[%5.2f]", {3.14159}), "[ 3,14]"},
      {rtl::Format("[%-10s]", {"ação"}), "[ação      ]"},  // counts characters, not bytes
      {rtl::Format("[%10s]", {"ação"}), "[      ação]"},
      {rtl::Format("[%03d]", {5}), "[  5]"},  // the 0 is part of the width
      {rtl::Format("[%.3d]", {5}), "[005]"},
      {rtl::Format("[%.3d]", {-5}), "[-005]"},
      {rtl::Format("%f", {2.5}), "2,50"},
      {rtl::Format("%n", {1234567.891}), "1.234.567,89"},
      {rtl::Format("%m", {Currency::FromDouble(-1234.5)}), "-R$ 1.234,50"},
      {rtl::Format("%.0f", {2.5}), "3"},
      {rtl::Format("%x", {255}), "FF"},
      {rtl::Format("%.3s", {"Paradox"}), "Par"},
      {rtl::Format("100%%", {}), "100%"},
      {rtl::Format("%d.%d.%d", {5, 1, 0}), "5.1.0"},
      {rtl::Format("BDE%d%d%d", {5, 1, 0}), "BDE510"},
      {rtl::Format("remova %s - %0:s", {"TbVen"}), "remova TbVen - TbVen"},
      {rtl::Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
      {rtl::Format("[%*d]", {4, 7}), "[   7]"},
      {rtl::Format("%e", {1234.5}), "1,23450000000000E+003"},
      {rtl::Format("%g", {0.5}), "0,5"},
      {rtl::Format("%f", {Currency::FromScaled(12345)}), "1,23"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Format, MismatchesAreErrors) {
  // An integer conversion refuses a double rather than truncating it.
  EXPECT_THROW(rtl::Format("%d", {1.5}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format("%s", {1}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format("%f", {"x"}), rtl::EConvertError);
  // A format needing more arguments than given throws, as does a lone % or an unknown conversion
  // letter.
  EXPECT_THROW(rtl::Format("%d %d", {1}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format("%", {1}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format("%y", {1}), rtl::EConvertError);
}

}  // namespace
