/*
 * Holds the table format's field-type rules and value codecs: type codes and their letters, the
 * fixed widths and limits used to check a field definition, and the byte encodings of shorts,
 * longs, doubles, logicals and BCD numbers. It also converts text between code pages and maps
 * calendar dates to day numbers. The numeric codecs write big-endian bytes with the sign flipped,
 * so byte order follows value order, and GetBcd reads back what PutBcd writes. Invalid input ends
 * in Fail, which throws EParadox.
 */
#include "platform/paradox/format/fields.h"

#include <cmath>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/rtl/codepage.h"

#include <iconv.h>

namespace paradox {

bool IsBlobType(FieldType t) {
  return t == FieldType::Memo || t == FieldType::Blob || t == FieldType::FmtMemo || t == FieldType::OLE ||
         t == FieldType::Graphic;
}

// Accepts exactly the codes of the FieldType enumerators, so a raw byte can be checked before it
// is cast to FieldType.
bool IsKnownFieldType(uint8_t c) {
  switch (c) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x09:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
      return true;
    default:
      return false;
  }
}

// Zero means the definition supplies the width. BCD reports 17 although its size field holds the
// decimal count, so callers must treat BCD apart.
int FixedSize(FieldType t) {
  switch (t) {
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc:
      return 4;
    case FieldType::Short:
      return 2;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
      return 8;
    case FieldType::Logical:
      return 1;
    case FieldType::BCD:
      return 17;
    default:
      return 0;
  }
}

static const struct {
  FieldType t;
  char c;
} kLetters[] = {
    {FieldType::Alpha, 'A'}, {FieldType::Date, 'D'},      {FieldType::Short, 'S'},   {FieldType::Long, 'I'},
    {FieldType::Money, '$'}, {FieldType::Number, 'N'},    {FieldType::Logical, 'L'}, {FieldType::Memo, 'M'},
    {FieldType::Blob, 'B'},  {FieldType::FmtMemo, 'F'},   {FieldType::OLE, 'O'},     {FieldType::Graphic, 'G'},
    {FieldType::Time, 'T'},  {FieldType::Timestamp, '@'}, {FieldType::AutoInc, '+'}, {FieldType::BCD, '#'},
    {FieldType::Bytes, 'Y'},
};

// Searches kLetters in order; a type not in the table gives '?'.
char TypeLetter(FieldType t) {
  for (auto& l : kLetters)
    if (l.t == t) return l.c;
  return '?';
}

bool TypeFromLetter(char c, FieldType* out) {
  // Lower-case ASCII letters are folded to upper case, so 'n' finds Number; symbols such as '$'
  // pass through unchanged.
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  for (auto& l : kLetters)
    if (l.c == c) {
      *out = l.t;
      return true;
    }
  return false;
}

void ValidateFieldDesc(const FieldDesc& f) {
  auto bad = [&](const std::string& why) { Fail(errc::BadDefinition, "Campo " + f.name + ": " + why); };
  if (f.name.empty() || f.name.size() > 25) bad("nome inválido");
  if (!IsKnownFieldType(uint8_t(f.type))) bad("tipo desconhecido");
  int fixed = FixedSize(f.type);
  // BCD is tested before the fixed-width branch because FixedSize returns 17 for it, while its
  // size is the number of decimals.
  if (f.type == FieldType::BCD) {
    if (f.size < 0 || f.size > 32) bad("casas decimais fora de 0..32");
  } else if (fixed) {
    if (f.size != fixed) bad("tamanho inválido");
  } else if (f.type == FieldType::Alpha || f.type == FieldType::Bytes) {
    if (f.size < 1 || f.size > 255) bad("tamanho fora de 1..255");
  } else if (IsBlobType(f.type)) {
    // leader + 10-byte tail; a memo needs at least one leader byte
    int minSize = (f.type == FieldType::Memo || f.type == FieldType::FmtMemo) ? 11 : 10;
    if (f.size < minSize || f.size > 250) bad("tamanho de blob inválido");
  }
}

namespace codec {

void PutShort(uint8_t* p, int16_t v) {
  // The XOR with the top bit maps -32768..32767 onto 0..65535 in order, e.g. -1 becomes 0x7FFF and
  // 1 becomes 0x8001. The high byte is stored first.
  uint16_t u = uint16_t(v) ^ 0x8000u;
  p[0] = uint8_t(u >> 8);
  p[1] = uint8_t(u);
}

void PutLong(uint8_t* p, int32_t v) {
  uint32_t u = uint32_t(v) ^ 0x80000000u;
  // Writes from the last byte backwards, shifting one byte per step, so p[0] ends as the most
  // significant byte.
  for (int i = 3; i >= 0; --i, u >>= 8) p[i] = uint8_t(u);
}

void PutDouble(uint8_t* p, double v) {
  if (v == 0) v = 0.0;  // -0 stores as +0, never as a blank
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // Negative doubles have the sign bit set, and inverting every bit reverses their order.
  // Positives get the sign bit set so they sort above every negative. For example, 1.0
  // (0x3FF0000000000000) is stored as 0xBFF0000000000000.
  if (u >> 63)
    u = ~u;
  else
    u |= uint64_t(1) << 63;
  for (int i = 7; i >= 0; --i, u >>= 8) p[i] = uint8_t(u);
}
// 0x80 and 0x81 keep a stored logical non-zero. A blank zero byte reads as false through
// GetLogical.
void PutLogical(uint8_t* p, bool v) { p[0] = v ? 0x81 : 0x80; }
bool GetLogical(const uint8_t* p) { return p[0] == 0x81; }

// 32 digit nibbles from nibble index 2; the last `decimals` are the fraction.
void PutBcd(uint8_t* p, std::string_view s, int decimals) {
  // Clearing first is required because the digit nibbles are OR-ed in below.
  std::memset(p, 0, 17);
  size_t i = 0;
  bool neg = false;
  // Takes an optional leading sign. Either '.' or ',' is accepted as the separator, and a second
  // separator throws.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::string ip, fp;
  bool dot = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' || c == ',') {
      if (dot) Fail(errc::BadValue, "Número inválido: " + std::string(s));
      dot = true;
    } else if (c >= '0' && c <= '9') {
      (dot ? fp : ip) += c;
    } else {
      Fail(errc::BadValue, "Número inválido: " + std::string(s));
    }
  }
  if (ip.empty() && fp.empty()) Fail(errc::BadValue, "Número inválido: " + std::string(s));
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  // Extra fraction digits are rounded on the text. With 2 decimals, "1.995" keeps "99" and sees
  // '5', so the carry turns "199" into "200", giving ip "2" and fp "00".
  if (int(fp.size()) > decimals) {
    // decimal rounding, half away from zero, on the digit string
    bool up = fp[decimals] >= '5';
    fp.resize(decimals);
    std::string digits = ip + fp;
    if (up) {
      int k = int(digits.size()) - 1;
      for (; k >= 0; --k) {
        if (digits[k] == '9') {
          digits[k] = '0';
        } else {
          ++digits[k];
          break;
        }
      }
      // A carry through all nines adds a digit, e.g. "9.9" at 0 decimals becomes "10".
      if (k < 0) digits.insert(digits.begin(), '1');
    }
    ip = digits.substr(0, digits.size() - decimals);
    fp = digits.substr(digits.size() - decimals);
  }
  fp.resize(decimals, '0');
  // A lone zero integer part adds no digit, so it does not count against the 32 - decimals places.
  if (ip == "0") ip.clear();
  if (int(ip.size()) > 32 - decimals) Fail(errc::BadValue, "Número grande demais: " + std::string(s));
  std::string all = std::string(32 - decimals - ip.size(), '0') + ip + fp;
  // An all-zero value is stored as positive, so "-0" and "0" encode alike.
  bool zero = all.find_first_not_of('0') == std::string::npos;
  if (zero) neg = false;
  uint8_t x = neg ? 0x0F : 0x00;
  // Digit n goes into nibble n + 2: the high nibble for even positions and the low nibble for odd
  // ones. Bytes 1..16 thus hold the 32 digits, and a negative number stores each digit XOR 0x0F.
  for (int n = 0; n < 32; ++n) {
    uint8_t d = uint8_t((all[n] - '0') ^ x);
    int nib = n + 2;
    if (nib % 2)
      p[nib / 2] |= d;
    else
      p[nib / 2] |= uint8_t(d << 4);
  }
  // Byte 0 carries the sign flag and the decimal count, which also keeps a stored number's first
  // byte non-zero.
  p[0] = uint8_t((neg ? 0x40 : 0x80) | decimals);
}

std::string GetBcd(const uint8_t* p) {
  // A zero first byte is a blank value and gives empty text.
  if (p[0] == 0) return "";
  // Mirrors PutBcd: a clear 0x80 bit means negative, so the digits are XORed back with 0x0F. A
  // nibble above 9 prints as 9, and a decimal count above 32 is clamped.
  bool neg = !(p[0] & 0x80);
  int decimals = p[0] & 0x3F;
  if (decimals > 32) decimals = 32;
  uint8_t x = neg ? 0x0F : 0x00;
  std::string digits;
  for (int nib = 2; nib < 34; ++nib) {
    uint8_t d = (nib % 2) ? (p[nib / 2] & 0x0F) : (p[nib / 2] >> 4);
    d ^= x;
    digits += char('0' + (d > 9 ? 9 : d));
  }
  // Leading zeros of the integer part and trailing zeros of the fraction are dropped. With 2
  // decimals, digits ending in "0001250" give "12.5", and an all-zero value gives "0" without a
  // sign.
  std::string ip = digits.substr(0, 32 - decimals), fp = digits.substr(32 - decimals);
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string out = ip;
  if (!fp.empty()) out += "." + fp;
  if (neg && out != "0") out = "-" + out;
  return out;
}

}  // namespace codec

namespace {

std::string Iconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) Fail(errc::Unsupported, std::string("Página de código não suportada: ") + from + " -> " + to);
  // Reserves four output bytes per input byte plus four, then trims to what iconv wrote.
  std::string out(in.size() * 4 + 4, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size(), ol = out.size();
  char* op = out.data();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // An iconv error, or input left unconverted, throws BadValue naming the side that is not UTF-8.
  if (r == size_t(-1) || il != 0)
    Fail(errc::BadValue,
         std::string("Texto sem representação na página de código ") + (std::strcmp(to, "UTF-8") ? to : from));
  out.resize(out.size() - ol);
  return out;
}

}  // namespace

std::string CodePageToUtf8(uint16_t cp, std::string_view bytes) {
  // Code page 0 is handled as 1252 by the run time's converter. Any other number becomes an iconv
  // name such as "CP850".
  if (cp == 1252 || cp == 0) return rtl::Cp1252ToUtf8(bytes);
  return Iconv("UTF-8", ("CP" + std::to_string(cp)).c_str(), bytes);
}

std::string Utf8ToCodePage(uint16_t cp, std::string_view utf8) {
  // The run time's ECodePage is rethrown as EParadox BadValue, so callers see a single error type.
  try {
    if (cp == 1252 || cp == 0) return rtl::Utf8ToCp1252(utf8);
  } catch (const rtl::ECodePage& e) {
    Fail(errc::BadValue, e.what());
  }
  return Iconv(("CP" + std::to_string(cp)).c_str(), "UTF-8", utf8);
}

// Civil calendar (proleptic Gregorian) <-> day number, 1 Jan 0001 = 1.
int32_t DaysFromCivil(int y, int m, int d) {
  // Moves January and February to the end of the previous year, so a leap day falls last in its
  // counted year. era counts 400-year cycles, floored for negative years.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // doy counts days from 1 March; (153 * months since March + 2) / 5 gives the days before each
  // month.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t unixDays = int64_t(era) * 146097 + int64_t(doe) - 719468;
  return int32_t(unixDays + 719163);  // day number of 1970-01-01 is 719163
}

void CivilFromDays(int32_t days, int* year, int* month, int* day) {
  // Reverses DaysFromCivil. It splits the count into 400-year eras, finds the year of the era and
  // the day of the year with March as the first month, and then moves January and February into
  // the following calendar year.
  int64_t z = int64_t(days) - 719163 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = int(y + (m <= 2));
  *month = int(m);
  *day = int(d);
}

}  // namespace paradox
