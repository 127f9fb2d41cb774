#pragma once
// Field types of a Paradox table and the codecs of their stored values.
// Stored values are big-endian with the sign bit flipped, so that comparing
// the bytes gives the order of the values; all-zero bytes are a blank value.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/paradox/util/coding.h"

namespace paradox {

enum class FieldType : uint8_t {
  Alpha = 0x01,      // A
  Date = 0x02,       // D
  Short = 0x03,      // S
  Long = 0x04,       // I
  Money = 0x05,      // $
  Number = 0x06,     // N
  Logical = 0x09,    // L
  Memo = 0x0C,       // M
  Blob = 0x0D,       // B
  FmtMemo = 0x0E,    // F
  OLE = 0x0F,        // O
  Graphic = 0x10,    // G
  Time = 0x14,       // T
  Timestamp = 0x15,  // @
  AutoInc = 0x16,    // +
  BCD = 0x17,        // #
  Bytes = 0x18,      // Y
};

// One field as the table describes it. `size` is what the header stores:
// characters for A, leader bytes + 10 for blobs, bytes for Y, decimals for #,
// the fixed width for the other types.
struct FieldDesc {
  std::string name;
  FieldType type = FieldType::Alpha;
  int size = 0;

  // Inline: every field of every row read asks.
  int storedBytes() const { return type == FieldType::BCD ? 17 : size; }  // bytes in the record
  bool isBlob() const {
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FmtMemo || type == FieldType::OLE ||
           type == FieldType::Graphic;
  }
};

bool IsKnownFieldType(uint8_t code);
bool IsBlobType(FieldType t);
char TypeLetter(FieldType t);                 // 'A', 'D', '$', '+', '#', ...
bool TypeFromLetter(char c, FieldType* out);  // inverse of TypeLetter
// Fixed width of a type, 0 for types whose width the definition gives (A, Y, blobs).
int FixedSize(FieldType t);

// Checks a field definition for creating a table; throws EParadox with a text.
void ValidateFieldDesc(const FieldDesc& f);

namespace codec {

// Inline: every field of every row read goes through these two.
inline bool IsBlank(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w) return false;
  }
  for (; i < n; ++i)
    if (p[i]) return false;
  return true;
}

void PutShort(uint8_t* p, int16_t v);
inline int16_t GetShort(const uint8_t* p) { return int16_t(uint16_t((p[0] << 8) | p[1]) ^ 0x8000u); }
void PutLong(uint8_t* p, int32_t v);
inline int32_t GetLong(const uint8_t* p) {
  const uint32_t u = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  return int32_t(u ^ 0x80000000u);
}
// Doubles (N, $, @): positive values set the top bit, negative ones invert every byte.
void PutDouble(uint8_t* p, double v);
inline double GetDouble(const uint8_t* p) {
  uint64_t u;
  std::memcpy(&u, p, 8);
  if constexpr (std::endian::native == std::endian::little) u = __builtin_bswap64(u);  // stored big-endian
  if (u >> 63)
    u &= ~(uint64_t(1) << 63);
  else
    u = ~u;
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}
void PutLogical(uint8_t* p, bool v);
bool GetLogical(const uint8_t* p);
// BCD (#, 17 bytes): decimal text "-123.45" <-> stored form with `decimals` places.
// Throws EParadox for text that is not a number or does not fit 32 digits.
void PutBcd(uint8_t* p, std::string_view decimal, int decimals);
std::string GetBcd(const uint8_t* p);

}  // namespace codec

// Alpha text between UTF-8 and a table's code page (1252 through the run time's
// lossless table, others such as 437, 850 and 860 through iconv). A character the code
// page cannot hold, or an unknown code page, throws EParadox.
std::string CodePageToUtf8(uint16_t codePage, std::string_view bytes);
std::string Utf8ToCodePage(uint16_t codePage, std::string_view utf8);

// Calendar helpers: a date is the count of days with 1 Jan 0001 = 1.
int32_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int32_t days, int* year, int* month, int* day);
// TDateTime (days since 1899-12-30) <-> Paradox day number.
constexpr int32_t kDateTimeEpochDays = 693594;  // the day number of 1899-12-30, the date-time epoch

}  // namespace paradox
