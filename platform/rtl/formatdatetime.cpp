/*
 * Turns a date-time into text by walking the format once and grouping each run of one letter,
 * ignoring case, into a token. Each token appends a field, and the fields are decoded from the
 * value once per call. Tokens that stand for whole settings formats (ddddd, dddddd, t, tt, c)
 * recurse with those formats, at most two levels deep. A 12-hour clock applies to the whole format
 * when an am/pm marker appears anywhere in it.
 */
#include "platform/rtl/formatdatetime.h"

#include <cctype>

#include "platform/rtl/formatsettings.h"

namespace rtl {
namespace {

// Zero-fills up to width but never truncates, so Pad(2026, 2) is "2026".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Only s is lowered, so what must be given in lower case.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != what[i]) return false;
  return true;
}

// True when the format has an am/pm or a/p marker anywhere outside quotes.
bool HasAmPm(std::string_view f) {
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (quote) {
      if (f[i] == quote) quote = 0;
    } else if (f[i] == '"' || f[i] == '\'') {
      quote = f[i];
    } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void Append(std::string& out, std::string_view f, TDateTime v, int depth) {
  const FormatSettings& fs = Settings();
  int year, month, day, hour, min, sec, msec;
  DecodeDate(v, year, month, day);
  DecodeTime(v, hour, min, sec, msec);
  // Computed per call, so a nested settings format takes its clock from its own markers.
  const bool twelve = HasAmPm(f);
  char lastToken = 0;
  size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The run counts the following characters that are equal ignoring case, so "dD" is one
    // two-letter token.
    size_t run = 1;
    while (i + run < f.size() && std::toupper(static_cast<unsigned char>(f[i + run])) == u) ++run;
    // Quoted text is copied without its quotes; an unclosed quote copies the rest of the format.
    if (c == '"' || c == '\'') {
      const size_t end = f.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? f.size() : end;
      out.append(f.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    // Markers are matched before runs, so an 'a' that starts no marker is copied alone; the case
    // of the first letter picks "PM" or "pm".
    if (u == 'A') {
      const bool pm = hour >= 12;
      if (StartsWithNoCase(f, i, "am/pm")) {
        const bool upper = std::isupper(static_cast<unsigned char>(c));
        out += upper ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
        i += 5;
      } else if (StartsWithNoCase(f, i, "a/p")) {
        out += std::isupper(static_cast<unsigned char>(c)) ? (pm ? 'P' : 'A') : (pm ? 'p' : 'a');
        i += 3;
      } else if (StartsWithNoCase(f, i, "ampm")) {
        out += pm ? fs.TimePMString : fs.TimeAMString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    char token = u;
    // Only letters update lastToken, so in "hh:mm" the colon is skipped and mm means minutes.
    if (token == 'M' && lastToken == 'H') token = 'N';
    if (u >= 'A' && u <= 'Z') lastToken = token;
    switch (token) {
      case 'D':
        // Five letters give the short date and six or more the long date; depth keeps settings
        // formats holding such tokens from recursing without end.
        if (run == 1)
          out += std::to_string(day);
        else if (run == 2)
          out += Pad(day, 2);
        else if (run == 3)
          out += fs.ShortDayNames[DayOfWeek(v) - 1];
        else if (run == 4)
          out += fs.LongDayNames[DayOfWeek(v) - 1];
        else if (depth < 2)
          Append(out, run == 5 ? fs.ShortDateFormat : fs.LongDateFormat, v, depth + 1);
        break;
      case 'M':
        // Three letters give the short month name and four or more the long one; a month below 1
        // writes no name.
        if (run == 1)
          out += std::to_string(month);
        else if (run == 2)
          out += Pad(month, 2);
        else if (month >= 1)
          out += run == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
        break;
      case 'N':
        out += run == 1 ? std::to_string(min) : Pad(min, 2);
        break;
      case 'Y':
        // yy gives the last two digits (2026 gives "26"); three or more letters give four.
        out += run <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
        break;
      case 'H': {
        int h = hour;
        if (twelve) {
          // In 12-hour mode hour 0 becomes 12 and 13 becomes 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        out += run == 1 ? std::to_string(h) : Pad(h, 2);
        break;
      }
      case 'S':
        out += run == 1 ? std::to_string(sec) : Pad(sec, 2);
        break;
      case 'Z':
        // z and zz leave milliseconds unpadded.
        out += run < 3 ? std::to_string(msec) : Pad(msec, 3);
        break;
      case 'T':
        if (depth < 2) Append(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, depth + 1);
        break;
      case 'C':
        if (depth < 2) {
          Append(out, fs.ShortDateFormat, v, depth + 1);
          // Milliseconds count too, so the time is left out only at exact midnight.
          if (hour || min || sec || msec) {
            out += ' ';
            Append(out, fs.LongTimeFormat, v, depth + 1);
          }
        }
        break;
      case '/':
        // The separator is repeated once per character of the run.
        out.append(run, fs.DateSeparator);
        break;
      case ':':
        out.append(run, fs.TimeSeparator);
        break;
      default:
        // Any other character, including unknown letters, is copied as the whole run.
        out.append(f.substr(i, run));
        break;
    }
    i += run;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
  std::string out;
  Append(out, format.empty() ? std::string_view("c") : format, value, 0);
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(Settings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(Settings().LongTimeFormat, value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

}  // namespace rtl
