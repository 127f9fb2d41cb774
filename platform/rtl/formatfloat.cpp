/*
 * Formats numbers through pictures. The picture is split into sections at semicolons outside
 * quotes, and one section is chosen by the value's sign and by whether it rounds to zero. Scan
 * measures that section's placeholders, and Render walks it again writing digits, separators and
 * literal text. Values arrive as Decimal digit strings, built from a double or from a Currency's
 * scaled integer, and are rounded to the section's decimals before rendering. FloatToStr and
 * CurrToStr write a plain form without any picture.
 */
#include "platform/rtl/formatfloat.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/decimal.h"
#include "platform/rtl/formatsettings.h"

namespace rtl {
namespace {

using detail::Decimal;

// Semicolons inside quotes do not split, and an empty section is kept so that the sections after
// it keep their positions.
std::vector<std::string_view> SplitSections(std::string_view picture) {
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(picture.substr(start));
  return out;
}

struct Layout {
  int intPlaces = 0;   // placeholders before the decimal point
  int firstZero = -1;  // index of the first '0' among the integer placeholders
  int fracPlaces = 0;  // placeholders after the point
  int fracZeros = 0;   // decimals always written (up to the last '0')
  bool thousands = false;
};

Layout Scan(std::string_view section) {
  Layout l;
  bool afterPoint = false;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '0':
      case '#':
        if (afterPoint) {
          ++l.fracPlaces;
          // "0.0#0#" has four decimal places, of which the first three are always written.
          if (c == '0') l.fracZeros = l.fracPlaces;
        } else {
          // For "#,##0", intPlaces is 4 and firstZero is 3, so Render pads to at least one integer
          // digit.
          if (c == '0' && l.firstZero < 0) l.firstZero = l.intPlaces;
          ++l.intPlaces;
        }
        break;
      case '.':
        afterPoint = true;
        break;
      case ',':
        // A comma after the point does nothing.
        if (!afterPoint) l.thousands = true;
        break;
      default:
        break;
    }
  }
  return l;
}

std::string Render(std::string_view section, const Layout& l, const Decimal& d, const FormatSettings& fs) {
  // Integer digits, padded to the placeholders from the first '0' on.
  std::string intDigits = d.intDigits;
  const int minInt = l.firstZero < 0 ? 0 : l.intPlaces - l.firstZero;
  if (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
  // Decimals past the last '0' placeholder lose trailing zeros: 1,50 under "0.0#" becomes "1,5".
  std::string frac = d.fracDigits;
  while (static_cast<int>(frac.size()) > l.fracZeros && frac.back() == '0') frac.pop_back();

  const int len = static_cast<int>(intDigits.size());
  std::string out;
  int next = 0;                  // next integer digit to write
  auto putInt = [&](int upto) {  // writes digits [next, upto)
    for (; next < upto; ++next) {
      out += intDigits[next];
      const int left = len - 1 - next;
      // A separator follows a digit when a positive multiple of three digits remain, so 1234567
      // becomes 1.234.567.
      if (l.thousands && left > 0 && left % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  int intSeen = 0, fracSeen = 0;
  bool afterPoint = false;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      // With 7 digits and intPlaces 4, the first placeholder writes four digits and each later one
      // writes one more.
      ++intSeen;
      // The first placeholder also takes the digits the picture has no room for.
      putInt(std::max(0, len - (l.intPlaces - intSeen)));
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      putInt(len);
      // The separator is written only when decimal digits remain to follow it.
      if (!frac.empty()) out += fs.DecimalSeparator;
    } else if ((c == '0' || c == '#') && afterPoint) {
      // A placeholder beyond the kept decimals writes nothing.
      if (fracSeen < static_cast<int>(frac.size())) out += frac[fracSeen];
      ++fracSeen;
    } else if (c == ',' || c == '.') {
      // thousands marker, or a further point: not written
    } else {
      out += c;
    }
  }
  // Every integer digit went out at the last integer placeholder or at the
  // point; a section of text alone writes no digits.
  return out;
}

std::string FormatDecimal(std::string_view picture, const Decimal& value) {
  const FormatSettings& fs = Settings();
  const auto sections = SplitSections(picture);
  auto has = [&](size_t i) { return sections.size() > i && !sections[i].empty(); };
  size_t pick = 0;
  // Zero takes the third section and a negative takes the second, each only when present and
  // non-empty.
  if (value.IsZero())
    pick = has(2) ? 2 : 0;
  else if (value.negative)
    pick = has(1) ? 1 : 0;
  Layout layout = Scan(sections[pick]);
  Decimal d = value;
  detail::RoundDecimal(d, layout.fracPlaces);
  // A value that rounds to zero is rounded again with the zero section's (or the first section's)
  // decimals and loses its sign, so -0.004 under "0.00;(0.00)" gives "0,00".
  if (d.IsZero() && pick != 2) {
    const size_t zeroPick = has(2) ? 2 : 0;
    if (zeroPick != pick) {
      pick = zeroPick;
      layout = Scan(sections[pick]);
      d = value;
      detail::RoundDecimal(d, layout.fracPlaces);
    }
    d.negative = false;
  }
  std::string out = Render(sections[pick], layout, d, fs);
  // A negative section writes its own marks; only the first section gets a minus.
  if (d.negative && pick == 0) out.insert(0, 1, '-');
  return out;
}

std::string General(const Decimal& d, const FormatSettings& fs) {
  std::string frac = d.fracDigits;
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  // Zero never gets a minus, and empty integer digits are written as "0".
  std::string out = d.negative && !d.IsZero() ? "-" : "";
  out += d.intDigits.empty() ? "0" : d.intDigits;
  if (!frac.empty()) out += fs.DecimalSeparator + frac;
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view picture, double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (picture.empty()) return FloatToStr(value);
  return FormatDecimal(picture, detail::DecimalFromDouble(value));
}

std::string FormatCurr(std::string_view picture, Currency value) {
  if (picture.empty()) return CurrToStr(value);
  return FormatDecimal(picture, detail::DecimalFromScaled(value.Scaled(), 4));
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  const double mag = std::fabs(value);
  const int exp10 = static_cast<int>(std::floor(std::log10(mag)));
  // Magnitudes from 1E-5 up to below 1E15 are written in plain decimal form.
  if (exp10 < 15 && exp10 >= -5) {
    Decimal d = detail::DecimalFromDouble(value);
    return General(d, Settings());
  }
  // Scientific: mantissa with up to 15 digits, "E" and the exponent.
  char buf[40];
  // Precision 14 gives 15 significant digits; trailing zeros and a bare point are then dropped, so
  // 1.5e20 gives "1,5E20".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);
  const size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = std::stoi(s.substr(e + 1));
  if (mant.find('.') != std::string::npos) {
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
  }
  for (char& c : mant)
    if (c == '.') c = Settings().DecimalSeparator;
  // The exponent gets no plus sign and no padding, unlike Format's %e.
  return mant + "E" + std::to_string(exp);
}

std::string CurrToStr(Currency value) { return General(detail::DecimalFromScaled(value.Scaled(), 4), Settings()); }

std::string IntToStr(long long value) { return std::to_string(value); }

}  // namespace rtl
