/*
 * Turns text into numbers, money, integers, dates and times by the current format settings, read
 * at each call. ParseNumber splits a decimal into sign, digit strings and exponent; floats rebuild
 * it as C-locale text for std::from_chars, money shifts the point exactly and rounds. ScanDate and
 * ScanTime advance a shared index so a date with a time is read in one pass, and AtEnd allows only
 * trailing blanks. Try* functions return false on failure; Str* wraps them to throw EConvertError
 * and Str*Def to return a default.
 */
#include "platform/rtl/convert.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/decimal.h"
#include "platform/rtl/formatsettings.h"

namespace rtl {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Sign, digits, decimal separator, digits, optional exponent.
struct Number {
  bool negative = false;
  std::string intDigits, fracDigits;
  int exponent = 0;
};

// Needs at least one digit around the separator, so "," or "-" alone fails; thousands separators
// fail because the text must be consumed to its end. With a comma separator, "-1,5e3" gives
// negative, "1", "5" and exponent 3.
bool ParseNumber(std::string_view s, Number& n) {
  s = TrimBlanks(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n.intDigits += s[i++];
  if (i < s.size() && s[i] == Settings().DecimalSeparator) {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n.fracDigits += s[i++];
  }
  if (n.intDigits.empty() && n.fracDigits.empty()) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    int e = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // Stops growing once at 100000 or more, so a long run of exponent digits cannot overflow
      // int.
      if (e < 100000) e = e * 10 + (s[i] - '0');
      ++i;
    }
    n.exponent = neg ? -e : e;
  }
  return i == s.size();
}

[[noreturn]] void Fail(const char* what, std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' " + what);
}

// Only leading blanks are skipped; a trailing blank fails because from_chars must reach the end.
// "$" or "0x" switch to hexadecimal, so "$FF" and "0xff" read 255, and the sign comes before the
// prefix, as in "-$10".
bool ParseInt(std::string_view s, long long lo, long long hi, long long& out) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  unsigned long long mag = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), mag, base);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  if (negative) {
    // The negative limit is |lo|, computed as -(lo + 1) + 1 without overflow: for int,
    // "-2147483648" passes and "-2147483649" fails.
    if (mag > static_cast<unsigned long long>(-(lo + 1)) + 1) return false;
    out = static_cast<long long>(0ULL - mag);
  } else {
    if (mag > static_cast<unsigned long long>(hi)) return false;
    out = static_cast<long long>(mag);
  }
  return true;
}

int CurrentYear() { return YearOf(Now()); }

// Two-digit years land in the hundred years starting at current minus window; longer ones stay as
// written. With window 50 and current year 2030 the threshold is 1980: "85" becomes 1985 and "20"
// becomes 1920 + 100 = 2020. A window of zero or less puts them in the current century.
int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  const int window = Settings().TwoDigitYearCenturyWindow;
  const int current = CurrentYear();
  if (window <= 0) return current / 100 * 100 + year;
  const int threshold = current - window;
  int y = threshold / 100 * 100 + year;
  if (y < threshold) y += 100;
  return y;
}

// Reads digits; false when there is none.
bool ScanNumber(std::string_view s, size_t& i, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    // Digits past the ninth are counted but not added, keeping value within int.
    if (digits < 9) value = value * 10 + (s[i] - '0');
    ++digits;
    ++i;
  }
  return digits > 0;
}

bool ScanDate(std::string_view s, size_t& i, TDateTime& out) {
  const char sep = Settings().DateSeparator;
  int n[3], len[3], count = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  for (; count < 3; ++count) {
    if (count > 0) {
      // A missing separator ends the scan, so two numbers are enough; the count check below
      // rejects one.
      if (i >= s.size() || s[i] != sep) break;
      ++i;
    }
    if (!ScanNumber(s, i, n[count], len[count])) return false;
  }
  if (count < 2) return false;
  // Order from the short date format's first letter.
  const std::string& f = Settings().ShortDateFormat;
  char first = 'd';
  for (char c : f) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == 'd' || l == 'm' || l == 'y') {
      first = l;
      break;
    }
  }
  int y, m, d;
  // With only day and month the current year is used, and a format starting with y reads them as
  // day then month. With "dd/mm/yyyy" and "/", "5/3/24" gives day 5, month 3 and ExpandYear(24,
  // 2).
  if (count == 2) {
    y = CurrentYear();
    if (first == 'm')
      m = n[0], d = n[1];
    else
      d = n[0], m = n[1];
  } else if (first == 'y') {
    y = ExpandYear(n[0], len[0]), m = n[1], d = n[2];
  } else if (first == 'm') {
    m = n[0], d = n[1], y = ExpandYear(n[2], len[2]);
  } else {
    d = n[0], m = n[1], y = ExpandYear(n[2], len[2]);
  }
  return TryEncodeDate(y, m, d, out);
}

bool ScanTime(std::string_view s, size_t& i, TDateTime& out) {
  const char sep = Settings().TimeSeparator;
  int part[4] = {0, 0, 0, 0}, len;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (!ScanNumber(s, i, part[0], len)) return false;
  int count = 1;
  while (count < 3 && i < s.size() && s[i] == sep) {
    ++i;
    if (!ScanNumber(s, i, part[count], len)) return false;
    ++count;
  }
  // Milliseconds follow a '.' only after seconds and take at most three digits.
  if (count == 3 && i < s.size() && s[i] == '.') {
    ++i;
    if (!ScanNumber(s, i, part[3], len) || len > 3) return false;
  }
  if (count < 2) return false;
  size_t j = i;
  while (j < s.size() && IsBlank(s[j])) ++j;
  const std::string_view rest = s.substr(j);
  auto is = [&](std::string_view w) {
    if (rest.size() < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(rest[k])) != w[k]) return false;
    return true;
  };
  // is matches a prefix only; anything left after the two letters is rejected later by AtEnd. 12
  // AM gives hour 0, 12 PM stays 12, 3 PM gives 15.
  if (is("AM") || is("PM")) {
    if (part[0] < 1 || part[0] > 12) return false;
    const bool pm = is("PM");
    part[0] %= 12;
    if (pm) part[0] += 12;
    i = j + 2;
  }
  return TryEncodeTime(part[0], part[1], part[2], part[3], out);
}

bool AtEnd(std::string_view s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i == s.size();
}

template <typename T>
T OrFail(bool (*tryFn)(std::string_view, T&), std::string_view s, const char* what) {
  T v;
  if (!tryFn(s, v)) Fail(what, s);
  return v;
}

template <typename T>
T OrDefault(bool (*tryFn)(std::string_view, T&), std::string_view s, T def) {
  T v;
  return tryFn(s, v) ? v : def;
}

}  // namespace

bool TryStrToFloat(std::string_view s, double& out) {
  Number n;
  if (!ParseNumber(s, n)) return false;
  // The '.' and exponent are written for from_chars, whatever DecimalSeparator is; the added "0"
  // keeps the fraction non-empty and "0" replaces missing integer digits: ",5" becomes "0.50e0".
  std::string text = (n.negative ? "-" : "") + (n.intDigits.empty() ? "0" : n.intDigits) + "." + n.fracDigits + "0e" +
                     std::to_string(n.exponent);
  const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  return res.ec == std::errc() && std::isfinite(out);
}

double StrToFloat(std::string_view s) {
  return OrFail<double>(TryStrToFloat, s, "não é um valor de ponto flutuante válido");
}

double StrToFloatDef(std::string_view s, double def) { return OrDefault<double>(TryStrToFloat, s, def); }

// Defaults to four decimals, the places the scaled value keeps.
bool TryStrToCurr(std::string_view s, Currency& out) { return TryStrToCurr(s, out, 4); }

bool TryStrToCurr(std::string_view s, Currency& out, int decimals) {
  Number n;
  if (!ParseNumber(s, n)) return false;
  // Shift the decimal point by the exponent, exactly.
  detail::Decimal d;
  d.negative = n.negative;
  std::string all = n.intDigits + n.fracDigits;
  // point is where the decimal point falls in all after the exponent shift: "1,5e2" gives all "15"
  // and point 3, padded to "150"; "5e-3" gives point -2, so two zeros are prefixed, making "005"
  // with point 0.
  long long point = static_cast<long long>(n.intDigits.size()) + n.exponent;
  if (point < 0) {
    all.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  // More than 40 integer digits can never pass the 15-digit limit, so the text fails before a long
  // padded string is built.
  if (point > 40) return false;
  if (static_cast<long long>(all.size()) < point) all.append(point - all.size(), '0');
  d.intDigits = all.substr(0, point);
  d.fracDigits = all.substr(point);
  const size_t nz = d.intDigits.find_first_not_of('0');
  // Leading zeros go, so the 15-digit limit counts significant digits.
  d.intDigits.erase(0, nz == std::string::npos ? d.intDigits.size() : nz);
  detail::RoundDecimal(d, std::clamp(decimals, 0, 4));
  detail::RoundDecimal(d, 4);  // back to the four places the scaled value reads
  if (d.intDigits.size() > 15) return false;
  __int128 v = 0;
  // Integer and fraction digits read together give the value scaled by 10^4, accumulated in 128
  // bits so the range check below can see overflow.
  for (char c : d.intDigits + d.fracDigits) v = v * 10 + (c - '0');
  if (d.negative) v = -v;
  if (v > std::numeric_limits<long long>::max() || v < std::numeric_limits<long long>::min()) return false;
  out = Currency::FromScaled(static_cast<long long>(v));
  return true;
}

Currency StrToCurr(std::string_view s) { return OrFail<Currency>(TryStrToCurr, s, "não é um valor monetário válido"); }

Currency StrToCurrDef(std::string_view s, Currency def) { return OrDefault<Currency>(TryStrToCurr, s, def); }

bool TryStrToInt(std::string_view s, int& out) {
  long long v;
  if (!ParseInt(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) return false;
  out = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) { return OrFail<int>(TryStrToInt, s, "não é um valor inteiro válido"); }

int StrToIntDef(std::string_view s, int def) { return OrDefault<int>(TryStrToInt, s, def); }

bool TryStrToInt64(std::string_view s, long long& out) {
  return ParseInt(s, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), out);
}

long long StrToInt64(std::string_view s) {
  return OrFail<long long>(TryStrToInt64, s, "não é um valor inteiro válido");
}

long long StrToInt64Def(std::string_view s, long long def) { return OrDefault<long long>(TryStrToInt64, s, def); }

// Only a date with surrounding blanks succeeds; out is untouched on failure.
bool TryStrToDate(std::string_view s, TDateTime& out) {
  size_t i = 0;
  TDateTime d;
  if (!ScanDate(s, i, d) || !AtEnd(s, i)) return false;
  out = d;
  return true;
}

TDateTime StrToDate(std::string_view s) { return OrFail<TDateTime>(TryStrToDate, s, "não é uma data válida"); }

TDateTime StrToDateDef(std::string_view s, TDateTime def) { return OrDefault<TDateTime>(TryStrToDate, s, def); }

bool TryStrToTime(std::string_view s, TDateTime& out) {
  size_t i = 0;
  TDateTime t;
  if (!ScanTime(s, i, t) || !AtEnd(s, i)) return false;
  out = t;
  return true;
}

TDateTime StrToTime(std::string_view s) { return OrFail<TDateTime>(TryStrToTime, s, "não é uma hora válida"); }

bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  size_t i = 0;
  TDateTime d, t = 0;
  if (!ScanDate(s, i, d)) return false;
  // The time is optional; a text ending after the date gives a time of 0.
  if (!AtEnd(s, i) && !ScanTime(s, i, t)) return false;
  if (!AtEnd(s, i)) return false;
  out = d < 0 ? d - t : d + t;  // the fraction counts forward before 1899-12-30 too
  return true;
}

TDateTime StrToDateTime(std::string_view s) {
  return OrFail<TDateTime>(TryStrToDateTime, s, "não é uma data e hora válida");
}

}  // namespace rtl
