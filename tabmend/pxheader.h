#pragma once
// The description block at the start of a Paradox table file as the repair holds
// it: the engine's description (paradox::HeaderDescription, read by the engine's
// rules) and the write-back of chosen parts onto a table file.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paradox/format/header.h"

namespace tabmend {

class EInvalidHeader : public std::runtime_error {
 public:
  EInvalidHeader() : std::runtime_error("invalid header") {}
};

enum class HeaderPart { Header, Extension, FieldInfo, TableName, FieldNames, AuxArea, FieldNumbers, SortOrder };
using HeaderParts = std::set<HeaderPart>;

class T_PxHeader : public paradox::HeaderDescription {
 public:
  // Reads the header of the file; EInvalidHeader on any failure.
  explicit T_PxHeader(const std::string& path);
  // Reads from bytes already in memory (the start of a file).
  static T_PxHeader FromBytes(const std::vector<uint8_t>& bytes);

  uint16_t VersionCode() const { return paradox::VersionCode(fixed[paradox::hdr::FileVersion]); }
  int FieldCount() const;  // 1..255, else EInvalidHeader
  int AuxAreaSize() const { return paradox::AuxPasswordAreaSize(fixed[paradox::hdr::AuxPasswords], FieldCount()); }
  bool HasAuxPasswords() const { return fixed[paradox::hdr::AuxPasswords] > 0; }
  uint16_t EndOffset() const { return u16(paradox::hdr::RealHeaderSize); }

  int32_t RecordCount() const { return int32_t(u32(paradox::hdr::NumRecords)); }
  uint8_t ChangeStamp() const { return fixed[paradox::hdr::ChangeStamp]; }

  // Writes the chosen parts into the file at path (opened for writing, only
  // skipping over the parts not asked for). Throws std::runtime_error on I/O.
  void Write(const std::string& path, const HeaderParts& parts) const;

 private:
  explicit T_PxHeader(paradox::HeaderDescription d) : paradox::HeaderDescription(std::move(d)) {}
  uint16_t u16(int off) const { return paradox::codec::Le16(&fixed[size_t(off)]); }
  uint32_t u32(int off) const { return paradox::codec::Le32(&fixed[size_t(off)]); }
};

}  // namespace tabmend
