#pragma once
// The description block at the start of a Paradox table file, read and written
// the way this library needs it: the fixed part, the extension of version 4 and
// later, and the variable part up to the end offset stored at 0x51. Any
// inconsistency makes the header invalid.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabmend {

class EInvalidHeader : public std::runtime_error {
 public:
  EInvalidHeader() : std::runtime_error("invalid header") {}
};

enum class HeaderPart { Header, Extension, FieldInfo, TableName, FieldNames, AuxArea, FieldNumbers, SortOrder };
using HeaderParts = std::set<HeaderPart>;

namespace pxh {
constexpr int kFixedSize = 88, kExtensionSize = 32, kExtensionAt = 0x58;
constexpr int RecordSize = 0x00, HeaderSize = 0x02, FileType = 0x04, BlockSizeK = 0x05,
              NumRecords = 0x06, FieldCount = 0x21, ChangeStamp = 0x2E, FileVersion = 0x39,
              AuxPasswords = 0x3D, AutoInc = 0x49, EndOffset = 0x51;
// In the extension, counted from 0x58.
constexpr int FieldNumberLimit = 0x0C, FieldNumbersOffset = 0x0E, SortOrderOffset = 0x16;
}  // namespace pxh

uint16_t VersionCodeOf(uint8_t fileVersion);

class T_PxHeader {
 public:
  // Reads the header of the file; EInvalidHeader on any failure.
  explicit T_PxHeader(const std::string& path);
  // Reads from bytes already in memory (the start of a file).
  static T_PxHeader FromBytes(const std::vector<uint8_t>& bytes);

  uint16_t VersionCode() const { return VersionCodeOf(fixed[pxh::FileVersion]); }
  int FieldCount() const;  // 1..255, else EInvalidHeader
  int TableNameSize() const { return VersionCode() < 70 ? 79 : 261; }
  int AuxAreaSize() const;
  bool HasAuxPasswords() const { return fixed[pxh::AuxPasswords] > 0; }
  uint16_t EndOffset() const { return u16(pxh::EndOffset); }

  int32_t RecordCount() const { return int32_t(u32(pxh::NumRecords)); }
  uint8_t ChangeStamp() const { return fixed[pxh::ChangeStamp]; }
  uint32_t AutoIncCounter() const { return u32(pxh::AutoInc); }
  void SetAutoIncCounter(uint32_t v);
  uint16_t FieldNumberLimit() const;

  // Writes the chosen parts into the file at path (opened for writing, only
  // skipping over the parts not asked for). Throws std::runtime_error on I/O.
  void Write(const std::string& path, const HeaderParts& parts) const;

  // The held parts.
  std::vector<uint8_t> fixed;      // 88 bytes
  std::vector<uint8_t> extension;  // 32 bytes, or empty below version code 40
  std::vector<uint8_t> fieldInfo;  // 2 bytes per field
  std::vector<uint8_t> tableName;
  std::vector<std::string> fieldNames;
  std::vector<uint8_t> auxArea;
  std::vector<uint16_t> fieldNumbers;
  std::string sortOrder;

 private:
  T_PxHeader() = default;
  void Read(class ByteSource& in);
  uint16_t u16(int off) const { return uint16_t(fixed[off] | (fixed[off + 1] << 8)); }
  uint32_t u32(int off) const {
    return uint32_t(fixed[off]) | (uint32_t(fixed[off + 1]) << 8) | (uint32_t(fixed[off + 2]) << 16) |
           (uint32_t(fixed[off + 3]) << 24);
  }
  uint16_t ext16(int off) const { return uint16_t(extension[off] | (extension[off + 1] << 8)); }
};

}  // namespace tabmend
