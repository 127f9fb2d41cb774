/*
 * Implements Format by walking the format string once, copying plain characters and turning each %
 * item into text. For an item it reads an optional argument index, a "-" flag, a width and a
 * precision, then takes the next argument and renders it by its type letter. Types f, n and m
 * build a fixed picture and pass it to FormatFloat or FormatCurr, while e and g convert through
 * to_chars. The cursor next into the argument list is shared by items and by "*", and an index
 * item moves it, so later items continue from the new position.
 */
#include "platform/rtl/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strings.h"

namespace rtl {
namespace {

// Every error path of Format ends here, and the message quotes the whole format string rather than
// the failing item.
[[noreturn]] void Bad(std::string_view format) {
  throw EConvertError("Formato '" + std::string(format) + "' inválido ou incompatível com o argumento");
}

// Accepts a double or a Currency, converting Currency to double; an integer or text argument
// throws, so %f of an int is an error rather than a conversion.
double AsNumber(const FormatArg& a, std::string_view format) {
  const auto& v = a.value();
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto c = std::get_if<Currency>(&v)) return c->ToDouble();
  Bad(format);
}

// With precision 2 and thousands this gives "#,0.00"; with precision 0 and no thousands it gives
// "0".
std::string FixedPicture(int prec, bool thousands) {
  std::string p = thousands ? "#,0" : "0";
  if (prec > 0) p += "." + std::string(prec, '0');
  return p;
}

// Currency goes through FormatCurr so its digits come from the scaled integer, not from a double.
std::string Number(const FormatArg& a, int prec, bool thousands, std::string_view format) {
  const std::string picture = FixedPicture(prec, thousands);
  if (auto c = std::get_if<Currency>(&a.value())) return FormatCurr(picture, *c);
  return FormatFloat(picture, AsNumber(a, format));
}

std::string Scientific(double v, int prec) {
  // Platform form: "1,2345E+003" (precision = significant digits, default 15).
  if (prec < 1 || prec > 18) prec = 15;
  char buf[64];
  // A to_chars precision of prec-1 gives prec significant digits: 12345 with prec 5 is
  // "1.2345e+04", which becomes "1,2345E+004".
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec - 1);
  std::string s(buf, res.ptr);
  const size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  const int exp = std::stoi(s.substr(e + 1));
  for (char& c : mant)
    if (c == '.') c = Settings().DecimalSeparator;
  std::string ex = std::to_string(exp < 0 ? -exp : exp);
  if (ex.size() < 3) ex.insert(0, 3 - ex.size(), '0');
  return mant + "E" + (exp < 0 ? "-" : "+") + ex;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> argList) {
  const std::vector<FormatArg> args(argList);
  std::string out;
  size_t next = 0;
  // Arguments are handed out in order through the shared cursor; running past the end throws.
  auto take = [&]() -> const FormatArg& {
    if (next >= args.size()) Bad(format);
    return args[next++];
  };
  // Used for "*": the argument must be an integer and is narrowed to int.
  auto takeInt = [&]() -> int {
    const auto* v = std::get_if<int64_t>(&take().value());
    if (!v) Bad(format);
    return static_cast<int>(*v);
  };
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    // A doubled percent writes one percent and consumes no argument.
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index:]
    auto readNumber = [&](size_t& k) {
      if (k < format.size() && format[k] == '*') {
        ++k;
        return takeInt();
      }
      // Without digits the result stays -1, which the callers read as no width or default
      // precision.
      int n = -1;
      while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])))
        n = (n < 0 ? 0 : n * 10) + (format[k++] - '0');
      return n;
    };
    // Digits directly followed by ':' reposition the cursor, so "%1:s %0:s" swaps two arguments;
    // digits without ':' are left in place and read again below as the width.
    if (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
      size_t k = i;
      const int index = readNumber(k);
      if (k < format.size() && format[k] == ':') {
        next = static_cast<size_t>(index);
        i = k + 1;
      }
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = readNumber(i);
    int prec = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      prec = readNumber(i);
      // A point with no digits means precision 0.
      if (prec < 0) prec = 0;
    }
    // A format ending after % or its modifiers has no type letter, so it throws.
    if (i >= format.size()) Bad(format);
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i++])));
    const FormatArg& arg = take();
    std::string item;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const auto* v = std::get_if<int64_t>(&arg.value());
        if (!v) Bad(format);
        int64_t n = *v;
        // A negative value under %u is mapped into the 32-bit unsigned range, so -1 becomes
        // 4294967295.
        if (type == 'u' && n < 0) n = static_cast<int64_t>(static_cast<uint32_t>(n));
        const bool negative = n < 0 && type == 'd';
        // For %d the magnitude is taken in unsigned arithmetic so the most negative int64 needs no
        // signed negation; %x writes a negative value's 64-bit pattern.
        uint64_t mag = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, mag, type == 'x' ? 16 : 10);
        std::string digits(buf, res.ptr);
        if (type == 'x')
          for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Zeros go between the sign and the digits: -5 with "%.3d" gives "-005".
        if (prec > static_cast<int>(digits.size())) digits.insert(0, prec - digits.size(), '0');
        item = (negative ? "-" : "") + digits;
        break;
      }
      case 'f':
        item = Number(arg, prec < 0 ? 2 : prec, false, format);
        break;
      case 'n':
        item = Number(arg, prec < 0 ? 2 : prec, true, format);
        break;
      case 'm': {
        const std::string n = Number(arg, prec < 0 ? Settings().CurrencyDecimals : prec, true, format);
        // The minus goes before the currency string: -1234.5 gives "-R$ 1.234,50" with the default
        // settings.
        item = n[0] == '-' ? "-" + Settings().CurrencyString + " " + n.substr(1) : Settings().CurrencyString + " " + n;
        break;
      }
      case 'e':
        item = Scientific(AsNumber(arg, format), prec);
        break;
      case 'g': {
        // General form with `prec` significant digits (15 when not given).
        double v = AsNumber(arg, format);
        // Rounds to prec significant digits by printing in scientific form and parsing back:
        // 1234.567 with prec 3 becomes 1230. Precision 15 or more, or a non-finite value, is
        // passed to FloatToStr unchanged.
        if (prec > 0 && prec < 15 && std::isfinite(v)) {
          char buf[64];
          auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec - 1);
          std::from_chars(buf, res.ptr, v);
        }
        item = FloatToStr(v);
        break;
      }
      case 's': {
        const auto* v = std::get_if<std::string>(&arg.value());
        if (!v) Bad(format);
        item = prec >= 0 ? Copy(*v, 1, prec) : *v;
        break;
      }
      default:
        Bad(format);
    }
    const int len = Length(item);
    // An item longer than the width is never cut.
    if (width > len) {
      const std::string pad(width - len, ' ');
      item = left ? item + pad : pad + item;
    }
    out += item;
  }
  return out;
}

}  // namespace rtl
