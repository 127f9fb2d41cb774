/*
 * Implements the Schema and Record that record.h declares. Schema::Make lays the fields end to
 * end, which gives each field its byte offset and gives the record its size. A Record holds one
 * row as a byte buffer of that size. The getters read a field's bytes through the codec helpers,
 * treat an all-blank field as empty, and turn code-page text into UTF-8. The setters check type
 * and range before they store anything. A blob value set by a caller waits in pendingBlobs_ until
 * the next insert or update, and reads prefer it to the stored bytes.
 */
#include "platform/paradox/format/record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/paradox/format/format_errors.h"

namespace paradox {

using namespace codec;

// Offsets add up the stored sizes of the fields before each one. For example, stored sizes 10, 4
// and 8 give offsets 0, 10 and 14 and a recordSize of 22.
std::shared_ptr<Schema> Schema::Make(std::vector<FieldDesc> fields, int keyFields, uint16_t codePage) {
  auto s = std::make_shared<Schema>();
  s->fields = std::move(fields);
  s->keyFields = keyFields;
  s->codePage = codePage;
  int off = 0;
  for (auto& f : s->fields) {
    s->offsets.push_back(off);
    off += f.storedBytes();
  }
  s->recordSize = off;
  return s;
}

// Case folding covers ASCII a-z only. Any other byte, accented letters included, must match
// exactly.
static bool IEq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

int Schema::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (IEq(fields[i].name, name)) return int(i);
  return -1;
}

// Sums the stored sizes of the leading keyFields fields. Key fields come first in the record, so
// keyBytes takes this many bytes from the start of data_.
int Schema::keySize() const {
  int n = 0;
  for (int i = 0; i < keyFields; ++i) n += fields[i].storedBytes();
  return n;
}

Record::Record(std::shared_ptr<const Schema> schema)
    : schema_(std::move(schema)), data_(size_t(schema_->recordSize), 0) {}

int Record::fieldIndex(std::string_view name) const {
  int i = schema_->fieldIndex(name);
  if (i < 0) Fail(errc::NotFound, "Campo não encontrado: " + std::string(name));
  return i;
}

void Record::BadField(int i) { Fail(errc::NotFound, "Número de campo inválido: " + std::to_string(i)); }

bool Record::isNull(int i) const {
  const auto& f = fd(i);
  // setBlobRaw zeroes the stored bytes even for a non-empty value, so a pending blob is judged by
  // its pending text and not by the blank field.
  if (f.isBlob() && pendingBlobs_.count(i)) return pendingBlobs_.at(i).empty();
  return IsBlank(fieldData(i), size_t(f.storedBytes()));
}

void Record::clear(int i) {
  const auto& f = fd(i);
  std::memset(mutableFieldData(i), 0, size_t(f.storedBytes()));
  // An empty pending value makes the next write replace the stored blob instead of keeping it.
  if (f.isBlob()) pendingBlobs_[i] = std::string();
}

void Record::clearAll() {
  for (int i = 0; i < fieldCount(); ++i) clear(i);
}

std::string Record::keyBytes() const {
  return std::string(reinterpret_cast<const char*>(data_.data()), size_t(schema_->keySize()));
}

[[noreturn]] static void WrongType(const FieldDesc& f, const char* what) {
  Fail(errc::BadValue, std::string("Campo ") + f.name + " (" + TypeLetter(f.type) + ") não aceita " + what);
}

// Rounds to four decimals and then trims. 2.5 gives "2.5000" and then "2.5"; 3 gives "3.0000",
// "3." and then "3". -0.00001 gives "-0.0000", which trims to "-0" and is then turned into "0".
static std::string FormatDouble(double v) {
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// A pending value wins over the stored bytes. In the stored form, the last 10 bytes of the field
// start with a 4-byte offset and a 4-byte length. The first size-10 bytes are the leader.
std::string Record::blobValue(int i) const {
  auto it = pendingBlobs_.find(i);
  if (it != pendingBlobs_.end()) return it->second;
  const auto& f = fd(i);
  const uint8_t* p = fieldData(i);
  if (IsBlank(p, size_t(f.size))) return "";
  int leader = f.size - 10;
  const uint8_t* tail = p + leader;
  uint32_t offIdx = Le32(tail), len = Le32(tail + 4);
  // With field size 20 the leader is 10 bytes, so a length of 6 is read in place and a length of
  // 12 throws.
  if (offIdx == 0) {
    // the whole value lives in the leader
    if (len > uint32_t(leader)) Fail(errc::BadValue, "Blob inconsistente no campo " + f.name);
    return std::string(reinterpret_cast<const char*>(p), len);
  }
  // A non-zero offset needs the .MB reader that the table attached.
  if (!blobSource_) Fail(errc::Unsupported, "Blob sem arquivo .MB: campo " + f.name);
  return blobSource_->readBlob(p, f);
}

void Record::setBlobRaw(int i, std::string raw) {
  const auto& f = fd(i);
  // The stored bytes stay zero until the insert or update writes the value and fills them in.
  std::memset(mutableFieldData(i), 0, size_t(f.size));
  pendingBlobs_[i] = std::move(raw);
}

// The stored text of an alpha field (up to its first NUL) and whether it is plain ASCII,
// which reads the same in every code page. A word at a time: every row of a scan asks.
static std::string_view AlphaBytes(const uint8_t* p, size_t size, bool* ascii) {
  // (w - kLow) & ~w & kHigh is non-zero exactly when some byte of w is zero. Whole words without a
  // NUL are ORed into `high`. The byte loop then finishes the word that holds the NUL, or the tail
  // under 8 bytes. For "AB\0…" the first word breaks the loop at n=0, and the byte loop stops at
  // n=2.
  constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t high = 0;
  size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    uint64_t w;
    std::memcpy(&w, p + n, 8);
    if ((w - kLow) & ~w & kHigh) break;  // a NUL in this word
    high |= w;
  }
  for (; n < size && p[n]; ++n) high |= p[n];
  *ascii = (high & kHigh) == 0;
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

void Record::getString(int i, std::string& out) const {
  const auto& f = fd(i);
  // Types other than alpha have no reusable path, so they go through the allocating overload.
  if (f.type != FieldType::Alpha) {
    out = getString(i);
    return;
  }
  bool ascii;
  const std::string_view s = AlphaBytes(fieldData(i), size_t(f.size), &ascii);
  if (ascii)
    out.assign(s);
  else
    out = CodePageToUtf8(schema_->codePage, s);
}

std::string Record::getString(int i) const {
  const auto& f = fd(i);
  const uint8_t* p = fieldData(i);
  switch (f.type) {
    case FieldType::Alpha: {
      bool ascii;
      const std::string_view s = AlphaBytes(p, size_t(f.size), &ascii);
      if (ascii) return std::string(s);
      return CodePageToUtf8(schema_->codePage, s);
    }
    case FieldType::Memo:
    case FieldType::FmtMemo:
      return CodePageToUtf8(schema_->codePage, blobValue(i));
    case FieldType::BCD:
      return GetBcd(p);
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      // A blank field reads as 0 from getInt, so it is checked first to give "" instead of "0".
      return isNull(i) ? "" : std::to_string(getInt(i));
    case FieldType::Number:
    case FieldType::Money:
      return isNull(i) ? "" : FormatDouble(getDouble(i));
    case FieldType::Logical:
      return isNull(i) ? "" : (getBool(i) ? "True" : "False");
    case FieldType::Date: {
      if (isNull(i)) return "";
      int y, m, d;
      CivilFromDays(getDate(i), &y, &m, &d);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    }
    case FieldType::Time: {
      if (isNull(i)) return "";
      int32_t ms = getTime(i);
      char buf[32];
      // Splits milliseconds into hours, minutes and seconds, dropping the fraction. 45296789 ms
      // gives 12:34:56.
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
      return buf;
    }
    case FieldType::Timestamp: {
      if (isNull(i)) return "";
      double ms = getTimestamp(i);
      // Whole seconds from the day origin, split into a day number and the seconds within that
      // day. setTimestamp only accepts values above 0.
      int64_t totalSec = int64_t(std::floor(ms / 1000.0));
      int32_t days = int32_t(totalSec / 86400);
      int sec = int(totalSec % 86400);
      int y, m, d;
      CivilFromDays(days, &y, &m, &d);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, sec / 3600, sec / 60 % 60, sec % 60);
      return buf;
    }
    default:
      WrongType(f, "texto");
  }
}

int64_t Record::getInt(int i) const {
  const auto& f = fd(i);
  const uint8_t* p = fieldData(i);
  // The blank test comes before the type switch, so a blank field of any type reads as 0 without
  // throwing.
  if (IsBlank(p, size_t(f.storedBytes()))) return 0;
  switch (f.type) {
    case FieldType::Short:
      return GetShort(p);
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
      return GetLong(p);
    case FieldType::Logical:
      return GetLogical(p) ? 1 : 0;
    case FieldType::Number:
    case FieldType::Money:
      // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      return int64_t(std::llround(GetDouble(p)));
    default:
      WrongType(f, "inteiro");
  }
}

double Record::getDouble(int i) const {
  const auto& f = fd(i);
  const uint8_t* p = fieldData(i);
  if (IsBlank(p, size_t(f.storedBytes()))) return 0;
  switch (f.type) {
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Timestamp:
      return GetDouble(p);
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      return double(getInt(i));
    case FieldType::BCD:
      // A BCD value goes through its decimal text; strtod reads the dot format that GetBcd
      // produces.
      return std::strtod(GetBcd(p).c_str(), nullptr);
    default:
      WrongType(f, "número");
  }
}

bool Record::getBool(int i) const {
  const auto& f = fd(i);
  if (f.type != FieldType::Logical) WrongType(f, "lógico");
  // A blank logical reads as false.
  return !isNull(i) && GetLogical(fieldData(i));
}

// A blank long field reads as 0 (dates and times are never blobs).
static int32_t LongOrZero(const uint8_t* p) { return IsBlank(p, 4) ? 0 : GetLong(p); }

int32_t Record::getDate(int i) const {
  const auto& f = fd(i);
  if (f.type != FieldType::Date) WrongType(f, "data");
  return LongOrZero(fieldData(i));
}
int32_t Record::getTime(int i) const {
  const auto& f = fd(i);
  if (f.type != FieldType::Time) WrongType(f, "hora");
  return LongOrZero(fieldData(i));
}
double Record::getTimestamp(int i) const {
  const auto& f = fd(i);
  if (f.type != FieldType::Timestamp) WrongType(f, "data e hora");
  return isNull(i) ? 0 : GetDouble(fieldData(i));
}

std::string Record::getBytes(int i) const {
  const auto& f = fd(i);
  if (f.type == FieldType::Bytes) {
    if (isNull(i)) return "";
    return std::string(reinterpret_cast<const char*>(fieldData(i)), size_t(f.size));
  }
  if (f.isBlob()) return blobValue(i);
  WrongType(f, "bytes");
}

std::string Record::getBcd(int i) const {
  const auto& f = fd(i);
  if (f.type != FieldType::BCD) WrongType(f, "BCD");
  return GetBcd(fieldData(i));
}

// Wraps the code-page error in one that names the field, so the caller learns which field held the
// character that could not be encoded.
std::string Record::Encode(const FieldDesc& f, std::string_view utf8) const {
  try {
    return Utf8ToCodePage(schema_->codePage, utf8);
  } catch (const EParadox& e) {
    Fail(errc::BadValue, "Campo " + f.name + ": " + e.what());
  }
}

void Record::setString(int i, std::string_view utf8) {
  const auto& f = fd(i);
  switch (f.type) {
    case FieldType::Alpha: {
      // The length limit counts code-page bytes after encoding, not UTF-8 bytes.
      std::string cp = Encode(f, utf8);
      if (cp.size() > size_t(f.size))
        Fail(errc::BadValue, "Texto longo demais para o campo " + f.name + " (" + std::to_string(cp.size()) + " > " +
                                 std::to_string(f.size) + ")");
      // A NUL is rejected because reads stop at the first NUL, which would cut the text short.
      if (cp.find('\0') != std::string::npos) Fail(errc::BadValue, "Campo " + f.name + ": caractere nulo");
      uint8_t* p = mutableFieldData(i);
      // Zeroing first makes shorter text end in NULs.
      std::memset(p, 0, size_t(f.size));
      std::memcpy(p, cp.data(), cp.size());
      return;
    }
    case FieldType::Memo:
    case FieldType::FmtMemo: {
      setBlobRaw(i, Encode(f, utf8));
      return;
    }
    case FieldType::BCD:
      if (utf8.empty()) return clear(i);
      return setBcd(i, utf8);
    default:
      break;
  }
  // For numeric fields, empty text blanks the field.
  if (utf8.empty()) return clear(i);
  std::string s(utf8);
  char* end = nullptr;
  switch (f.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: {
      long long v = std::strtoll(s.c_str(), &end, 10);
      // Anything left after the digits fails: "12a" throws. An out-of-range value is clamped by
      // strtoll and then rejected by setInt's range check.
      if (*end) Fail(errc::BadValue, "Número inválido para o campo " + f.name + ": " + s);
      return setInt(i, v);
    }
    case FieldType::Number:
    case FieldType::Money: {
      // A comma is taken as the decimal separator, so "3,5" stores 3.5.
      for (auto& c : s)
        if (c == ',') c = '.';
      double v = std::strtod(s.c_str(), &end);
      if (*end) Fail(errc::BadValue, "Número inválido para o campo " + f.name + ": " + s);
      return setDouble(i, v);
    }
    default:
      WrongType(f, "texto");
  }
}

void Record::setInt(int i, int64_t v) {
  const auto& f = fd(i);
  uint8_t* p = mutableFieldData(i);
  auto range = [&](int64_t lo, int64_t hi) {
    if (v < lo || v > hi) Fail(errc::BadValue, "Valor fora da faixa do campo " + f.name + ": " + std::to_string(v));
  };
  switch (f.type) {
    case FieldType::Short:
      // The range is symmetric, so the type's lowest value, -32768, is refused. Long and AutoInc
      // below do the same.
      range(-32767, 32767);
      PutShort(p, int16_t(v));
      return;
    case FieldType::Long:
    case FieldType::AutoInc:
      range(-2147483647LL, 2147483647LL);
      PutLong(p, int32_t(v));
      return;
    case FieldType::Date:
      range(1, 3652059);
      PutLong(p, int32_t(v));
      return;
    case FieldType::Time:
      // 86399999 is one millisecond before midnight.
      range(0, 86399999);
      PutLong(p, int32_t(v));
      return;
    case FieldType::Number:
    case FieldType::Money:
      // Doubles hold integers exactly only up to 2^53, so larger values lose precision.
      PutDouble(p, double(v));
      return;
    case FieldType::Logical:
      PutLogical(p, v != 0);
      return;
    case FieldType::BCD:
      return setBcd(i, std::to_string(v));
    default:
      WrongType(f, "inteiro");
  }
}

void Record::setDouble(int i, double v) {
  const auto& f = fd(i);
  // NaN and infinities are refused before the type is looked at.
  if (!std::isfinite(v)) Fail(errc::BadValue, "Valor não finito para o campo " + f.name);
  switch (f.type) {
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Timestamp:
      PutDouble(mutableFieldData(i), v);
      return;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      // A whole-valued double such as 3.0 passes on to setInt's range check; 3.5 throws.
      if (v != std::floor(v)) Fail(errc::BadValue, "Valor não inteiro para o campo " + f.name);
      return setInt(i, int64_t(v));
    case FieldType::BCD: {
      char buf[64];
      // The value is printed with as many decimals as the field's size and handed to setBcd as
      // text.
      std::snprintf(buf, sizeof buf, "%.*f", f.size, v);
      return setBcd(i, buf);
    }
    default:
      WrongType(f, "número");
  }
}

void Record::setBool(int i, bool v) {
  const auto& f = fd(i);
  if (f.type != FieldType::Logical) WrongType(f, "lógico");
  PutLogical(mutableFieldData(i), v);
}
void Record::setDate(int i, int32_t d) {
  if (fd(i).type != FieldType::Date) WrongType(fd(i), "data");
  setInt(i, d);
}
void Record::setTime(int i, int32_t ms) {
  if (fd(i).type != FieldType::Time) WrongType(fd(i), "hora");
  setInt(i, ms);
}
void Record::setTimestamp(int i, double ms) {
  if (fd(i).type != FieldType::Timestamp) WrongType(fd(i), "data e hora");
  // Years 1 to 9999, as every reader of the format decodes them.
  static const double kEnd = double(DaysFromCivil(10000, 1, 1)) * 86400000.0;
  // Written as a negated test so that NaN fails too; 0 and negative values are refused as well.
  if (!(ms > 0 && ms < kEnd)) Fail(errc::BadValue, "Data e hora inválida no campo " + fd(i).name);
  setDouble(i, ms);
}

void Record::setBytes(int i, std::string_view bytes) {
  const auto& f = fd(i);
  if (f.type == FieldType::Bytes) {
    // Values shorter than the field are padded with zeros.
    if (bytes.size() > size_t(f.size)) Fail(errc::BadValue, "Bytes demais para o campo " + f.name);
    uint8_t* p = mutableFieldData(i);
    std::memset(p, 0, size_t(f.size));
    std::memcpy(p, bytes.data(), bytes.size());
    return;
  }
  if (f.isBlob()) return setBlobRaw(i, std::string(bytes));
  WrongType(f, "bytes");
}

void Record::setBcd(int i, std::string_view decimal) {
  const auto& f = fd(i);
  if (f.type != FieldType::BCD) WrongType(f, "BCD");
  PutBcd(mutableFieldData(i), decimal, f.size);
}

}  // namespace paradox
