#pragma once
// Format("%s %d %.2f", {a, b, c}) as the platform's Format: each item is
// %[index:][-][width][.precision]type with types d u x (integers; precision =
// minimum digits, zero-padded), f n m e g (numbers with the decimal comma; n
// and m with thousands points, m with "R$ "; precision defaults to 2 for f n m),
// s (text; precision = maximum characters). Width pads with blanks, on the
// left unless "-"; a leading 0 in the width is part of the number, not a fill
// flag, so "%03d" of 5 is "  5" as on the platform ("%.3d" gives "005").
// Widths and precisions count 8-bit characters. "*" takes a width or
// precision from the arguments; "%%" is "%". An item whose argument is
// missing or of the wrong kind throws EConvertError.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rtl/currency.h"

namespace rtl {

class FormatArg {
 public:
  FormatArg(int v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : v_(v) {}
  FormatArg(Currency v) : v_(v) {}
  FormatArg(const char* v) : v_(std::string(v)) {}
  FormatArg(std::string_view v) : v_(std::string(v)) {}
  FormatArg(const std::string& v) : v_(v) {}
  FormatArg(char v) : v_(std::string(1, v)) {}

  const std::variant<int64_t, double, Currency, std::string>& value() const { return v_; }

 private:
  std::variant<int64_t, double, Currency, std::string> v_;
};

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace rtl
