/*
 * Reads, checks and builds the header of Paradox table and index files. Parse validates the fixed
 * part and then walks the variable part in stored order: field types and sizes, pointer bytes, the
 * table name and field names. After these come the auxiliary password area and, in extended
 * versions, the field numbers and sort-order name; Parse then checks the summed field widths
 * against the stored record size. Build lays out the same parts for a new file and sizes the
 * header in 0x800 units. ReadHeaderDescription is a stricter walk that also requires each part to
 * start where its offset word says.
 */
#include "platform/paradox/format/header.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"

namespace paradox {

using codec::Le16;
using codec::Le32;
using codec::SetLe16;
using codec::SetLe32;

// Maps the stored version byte to a version number. Bytes above 12 give kUnknownVersion, which
// Parse rejects.
uint16_t VersionCode(uint8_t v) {
  if (v <= 3) return 30;
  if (v == 4) return 35;
  if (v <= 9) return 40;
  if (v <= 11) return 50;
  if (v == 12) return 70;
  return kUnknownVersion;
}

bool IsDataLayout(uint8_t t) {
  return t == kKeyedDb || t == kUnkeyedDb || t == kSecondaryNonInc || t == kSecondaryInc || t == kSecondaryNonIncG ||
         t == kSecondaryIncG;
}

uint16_t AuxPasswordAreaSize(uint8_t aux, int fieldCount) {
  if (aux == 0) return 0;
  // Rounds aux * (fieldCount + 24) up to a multiple of 256 and adds one byte per field, e.g. aux 1
  // with 10 fields gives 256 + 10 = 266.
  return uint16_t(((aux * (fieldCount + 24) - 1) / 256 + 1) * 256 + fieldCount);
}

bool TableHeader::isDataFile() const { return IsDataLayout(fileType); }
bool TableHeader::hasExtension() const { return isDataFile() && VersionCode(fileVersion) >= kExtendedVersion; }
bool TableHeader::encrypted() const {
  uint32_t e = u32(hdr::Encryption1);
  // Build writes 0xFF00FF00 here for new .DB files. With an extension that value defers to the
  // second word; otherwise any non-zero first word means encrypted.
  if (e == 0xFF00FF00u && hasExtension()) return u32(hdr::Encryption2) != 0;
  return e != 0;
}
uint32_t TableHeader::numRecords() const { return u32(hdr::NumRecords); }
void TableHeader::setNumRecords(uint32_t n) { setU32(hdr::NumRecords, n); }
// Offsets index raw, so they must lie inside the header bytes kept by Parse or Build.
uint16_t TableHeader::u16(int off) const { return Le16(&raw[off]); }
void TableHeader::setU16(int off, uint16_t v) { SetLe16(&raw[off], v); }
uint32_t TableHeader::u32(int off) const { return Le32(&raw[off]); }
void TableHeader::setU32(int off, uint32_t v) { SetLe32(&raw[off], v); }

bool KnownCodePage(uint16_t codePage) {
  static constexpr uint16_t kKnown[] = {437,  737,  775,  850,  852,  855,  857,  860,  861, 862,
                                        863,  864,  865,  866,  869,  874,  932,  936,  949, 950,
                                        1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  return std::find(std::begin(kKnown), std::end(kKnown), codePage) != std::end(kKnown);
}

bool SortOrderIsBinary(uint8_t sortOrder, const std::string& name) {
  // 'ascii' drivers order by byte value.
  if (name == kSortOrderAnsiBinaryName || name == "ascii") return true;
  // With no name, sort order 0 or kSortOrderAnsiBinary counts as binary; any other name does not.
  if (name.empty()) return sortOrder == 0 || sortOrder == kSortOrderAnsiBinary;
  return false;
}

int ChooseBlockSize(int recordSize) {
  // Room for a few dozen records per block keeps splits rare; 32 KiB is the cap.
  int kib = 2;
  while (kib < 32 && (kib * 1024 - 6) / recordSize < 24) kib *= 2;
  if ((kib * 1024 - 6) / recordSize < 1) kib = 32;
  return kib * 1024;
}

namespace {
[[noreturn]] void Invalid(const std::string& why) { throw EInvalidHeader("invalid header: " + why); }

// A bounds-checked cursor over a byte vector. Every read calls need first, so running past the end
// throws EInvalidHeader "truncated".
struct Reader {
  const std::vector<uint8_t>& b;
  size_t pos;
  void need(size_t n) {
    if (pos + n > b.size()) Invalid("truncated");
  }
  void skip(size_t n) {
    need(n);
    pos += n;
  }
  std::vector<uint8_t> bytes(size_t n) {
    need(n);
    pos += n;
    return {b.begin() + long(pos - n), b.begin() + long(pos)};
  }
  uint16_t u16() {
    need(2);
    pos += 2;
    return Le16(&b[pos - 2]);
  }
  // Reads bytes up to and including a zero byte, which is consumed but not kept. After 256
  // non-zero bytes it throws.
  std::string cstring() {
    std::string s;
    for (int i = 0; i < 256; ++i) {
      need(1);
      uint8_t c = b[pos++];
      if (!c) return s;
      s += char(c);
    }
    Invalid("name without terminator");
  }
};
}  // namespace

TableHeader TableHeader::Parse(const std::vector<uint8_t>& bytes) {
  // The fixed part must be present before any offset into it is read.
  if (bytes.size() < size_t(hdr::kFixedSize)) Invalid("file too short");
  TableHeader h;
  h.fileType = bytes[hdr::FileTypeOff];
  h.fileVersion = bytes[hdr::FileVersion];
  h.headerSize = Le16(&bytes[hdr::HeaderSize]);
  h.recordSize = Le16(&bytes[hdr::RecordSize]);
  if (h.fileType > 8) Invalid("unknown file type");
  // Header sizes must be whole 0x800 units.
  if (h.headerSize == 0 || h.headerSize % 0x800) Invalid("header size");
  if (bytes.size() < h.headerSize) Invalid("file shorter than its header");
  h.raw.assign(bytes.begin(), bytes.begin() + h.headerSize);
  uint8_t bs = bytes[hdr::MaxTableSize];
  if (bs < 1 || bs > 32) Invalid("block size");
  h.blockSize = bs * 1024;
  if (h.recordSize == 0) Invalid("record size");
  // Field and key counts are read as signed 16-bit values, so a damaged word shows as negative and
  // fails the range check.
  int nf = int16_t(Le16(&bytes[hdr::NumFields]));
  if (nf < 1 || nf > 255) Invalid("field count");
  h.keyFields = int16_t(Le16(&bytes[hdr::KeyFields]));
  if (h.keyFields < 0 || h.keyFields > nf) Invalid("key field count");
  h.sortOrder = bytes[hdr::SortOrder];
  uint16_t vc = VersionCode(h.fileVersion);
  if (vc == kUnknownVersion) Invalid("unknown file version");
  // encrypted() reads raw, fileType and fileVersion, which are all set above. An encrypted table
  // throws EEncryptedTable rather than EInvalidHeader.
  if (h.encrypted()) throw EEncryptedTable("encrypted table");

  const bool data = IsDataLayout(h.fileType);
  const bool ext = data && vc >= kExtendedVersion;
  if (ext) h.codePage = Le16(&bytes[hdr::CodePage]);
  // The field list starts at 0x78 in extended data files and at 0x58 otherwise.
  Reader r{h.raw, size_t(ext ? 0x78 : 0x58)};
  r.need(size_t(nf) * 2);
  int sum = 0;
  for (int i = 0; i < nf; ++i) {
    FieldDesc f;
    uint8_t t = h.raw[r.pos++];
    f.size = h.raw[r.pos++];
    if (!IsKnownFieldType(t)) Invalid("unknown field type");
    f.type = FieldType(t);
    // a type of fixed width stores that width; a damaged type or size shows here
    if (const int fixed = FixedSize(f.type); fixed && f.type != FieldType::BCD && f.size != fixed)
      Invalid("field size does not match its type");
    if ((f.type == FieldType::Alpha || f.type == FieldType::Bytes) && f.size < 1) Invalid("field size");
    // BCD adds 17 bytes whatever its size byte says, since that byte holds its decimals.
    sum += f.storedBytes();
    h.fields.push_back(f);
  }
  int tableNameLen = TableNameAreaSize(vc);
  // Four bytes are skipped, and for data layouts four more per field, before the table name.
  r.need(4);
  r.pos += 4;
  if (data) {
    r.need(size_t(nf) * 4);
    r.pos += size_t(nf) * 4;
  }
  r.need(tableNameLen);
  // The name area need not hold a terminator: read no further than the area.
  const char* name = reinterpret_cast<const char*>(&h.raw[r.pos]);
  h.tableName = std::string(name, strnlen(name, size_t(tableNameLen)));
  r.pos += tableNameLen;
  if (data) {
    for (auto& f : h.fields) f.name = r.cstring();
    // The auxiliary password byte decides how many bytes to skip, as AuxPasswordAreaSize computes.
    r.skip(AuxPasswordAreaSize(h.raw[hdr::AuxPasswords], nf));
    if (vc >= kExtendedVersion) {
      uint16_t limit = Le16(&h.raw[hdr::HiFieldId]);
      // Offset words are relative to 0x58. An offset beyond the header is ignored, and reading
      // continues where the previous part ended.
      size_t numOff = 0x58 + Le16(&h.raw[hdr::FieldNumbersOff]);
      if (numOff <= h.raw.size()) r.pos = numOff;
      r.need(size_t(nf) * 2);
      for (int i = 0; i < nf; ++i) {
        uint16_t n = Le16(&h.raw[r.pos]);
        r.pos += 2;
        // A field number at or above the limit is rejected, except in secondary-index data
        // layouts. A zero limit disables the check.
        if (limit && n >= limit && h.fileType != kSecondaryNonInc && h.fileType != kSecondaryInc &&
            h.fileType != kSecondaryNonIncG && h.fileType != kSecondaryIncG)
          Invalid("field number");
        h.fieldNumbers.push_back(n);
      }
      size_t sortOff = 0x58 + Le16(&h.raw[hdr::SortOrderNameOff]);
      if (sortOff < h.raw.size()) r.pos = sortOff;
      h.sortOrderName = r.cstring();
      // The index name is read only when a non-zero byte follows, and on a copy of the reader. A
      // name without a terminator leaves indexName empty instead of failing the parse.
      if (r.pos < h.raw.size() && h.raw[r.pos]) {
        Reader r2 = r;
        try {
          h.indexName = r2.cstring();
        } catch (const EInvalidHeader&) {
        }
      }
    }
  }
  int recSize = sum;
  // The index file types add six bytes per record beyond their fields.
  if (h.fileType == kPrimaryIndex || h.fileType == kSecondaryIndexPx || h.fileType == kSecondaryIndexPxG) recSize += 6;
  if (recSize != h.recordSize) Invalid("record size does not match the fields");
  return h;
}

TableHeader TableHeader::Build(uint8_t fileType, const std::vector<FieldDesc>& fields, int keyFields, int blockSize,
                               uint16_t codePage, uint8_t sortOrder, const std::string& sortOrderName,
                               const std::string& tableName, const std::vector<uint16_t>& fieldNumbers,
                               const std::string& indexName) {
  TableHeader h;
  h.fileType = fileType;
  // New headers always get version byte 0x0C, which VersionCode maps to 70.
  h.fileVersion = 0x0C;
  h.fields = fields;
  h.keyFields = keyFields;
  h.blockSize = blockSize;
  h.codePage = codePage;
  h.sortOrder = sortOrder;
  h.sortOrderName = sortOrderName;
  h.tableName = tableName;
  h.indexName = indexName;
  const bool data = IsDataLayout(fileType);
  const int nf = int(fields.size());
  int recSize = 0;
  for (auto& f : fields) recSize += f.storedBytes();
  // Non-data layouts add six bytes per record beyond their fields.
  if (!data) recSize += 6;
  h.recordSize = uint16_t(recSize);
  // Without given numbers, fields are numbered 1 to nf.
  if (fieldNumbers.empty()) {
    for (int i = 0; i < nf; ++i) h.fieldNumbers.push_back(uint16_t(i + 1));
  } else {
    h.fieldNumbers = fieldNumbers;
  }

  // Lay out the variable part to learn the size; grow the header by 0x800 steps.
  const int tn = 261;
  std::vector<uint8_t> var;
  size_t start = data ? 0x78 : 0x58;
  for (auto& f : fields) {
    var.push_back(uint8_t(f.type));
    // BCD stores its decimal count in the size byte; other types store their width in the record.
    var.push_back(uint8_t(f.type == FieldType::BCD ? f.size : f.storedBytes()));
  }
  var.resize(var.size() + 4 + (data ? nf * 4 : 0), 0);
  size_t nameAt = var.size();
  // The name is cut to 260 bytes and zero-padded to 261, so the area always ends with a zero byte.
  std::string tname = tableName.substr(0, tn - 1);
  var.insert(var.end(), tname.begin(), tname.end());
  var.resize(nameAt + tn, 0);
  size_t fieldNumbersAt = 0, sortAt = 0, end = 0;
  if (data) {
    for (auto& f : fields) {
      var.insert(var.end(), f.name.begin(), f.name.end());
      var.push_back(0);
    }
    // Field-number and sort-name positions are absolute header offsets here and are stored below
    // relative to 0x58.
    fieldNumbersAt = start + var.size();
    for (uint16_t n : h.fieldNumbers) {
      var.push_back(uint8_t(n));
      var.push_back(uint8_t(n >> 8));
    }
    sortAt = start + var.size();
    var.insert(var.end(), sortOrderName.begin(), sortOrderName.end());
    var.push_back(0);
    // end marks the described part, so the index name written after it is not covered by
    // RealHeaderSize.
    end = start + var.size();
    if (!indexName.empty()) {
      var.insert(var.end(), indexName.begin(), indexName.end());
      var.push_back(0);
    }
  } else {
    end = start + var.size();
  }
  size_t total = start + var.size();
  // Rounds up to a multiple of 0x800, e.g. 2100 bytes of content give 4096.
  h.headerSize = uint16_t(((total + 0x7FF) / 0x800) * 0x800);
  h.raw.assign(h.headerSize, 0);
  auto& b = h.raw;
  SetLe16(&b[hdr::RecordSize], h.recordSize);
  SetLe16(&b[hdr::HeaderSize], h.headerSize);
  b[hdr::FileTypeOff] = fileType;
  b[hdr::MaxTableSize] = uint8_t(blockSize / 1024);
  SetLe16(&b[hdr::NumFields], uint16_t(nf));
  SetLe16(&b[hdr::KeyFields], uint16_t(data ? keyFields : 0));
  b[hdr::SortOrder] = sortOrder;
  b[hdr::FileVersion] = 0x0C;
  if (fileType == kKeyedDb || fileType == kUnkeyedDb) {
    SetLe32(&b[hdr::Encryption1], 0xFF00FF00u);
    SetLe16(&b[0x3E], 0x0F1F);  // bytes 1F 0F, as every .DB carries
    b[0x56] = 0x20;
    b[hdr::ChangeCount1] = 2;  // the index is up to date
    b[hdr::ChangeStamp] = 1;
    SetLe16(&b[hdr::Unknown12], 12);
  } else if (fileType == kPrimaryIndex || fileType == kSecondaryIndexPx || fileType == kSecondaryIndexPxG) {
    SetLe16(&b[hdr::Unknown12], 17);
  }
  SetLe16(&b[hdr::RealHeaderSize], uint16_t(end));
  if (data) {
    SetLe16(&b[hdr::Extension], 0x010C);
    SetLe16(&b[hdr::Extension + 2], 0x010C);
    SetLe16(&b[hdr::HiFieldId], uint16_t(nf + 1));
    SetLe16(&b[hdr::FieldNumbersOff], uint16_t(fieldNumbersAt - 0x58));
    SetLe16(&b[hdr::CodePage], codePage);
    b[0x6C] = 1;
    b[0x6D] = 1;
    SetLe16(&b[hdr::SortOrderNameOff], uint16_t(sortAt - 0x58));
    if (fileType == kSecondaryNonInc || fileType == kSecondaryInc || fileType == kSecondaryNonIncG ||
        fileType == kSecondaryIncG) {
      // field numbers of an index name DB fields; the limit must stay above them
      uint16_t mx = 0;
      for (uint16_t n : h.fieldNumbers) mx = std::max(mx, n);
      // For secondary-index layouts the limit is one above the larger of nf and the highest field
      // number. This replaces the nf + 1 written just above.
      SetLe16(&b[hdr::HiFieldId], uint16_t(std::max<int>(nf, mx) + 1));
      b[hdr::RefIntegrity] = 0x01;  // ascending
    }
  }
  // The variable part is copied last, at 0x78 for data layouts and at 0x58 otherwise.
  std::memcpy(&b[start], var.data(), var.size());
  return h;
}

// Wide tables have headers of several 0x800 units; the size is at 0x02.
std::vector<uint8_t> ReadHeaderBytes(File& f) {
  std::vector<uint8_t> b(0x800);
  size_t n = f.read(0, b.data(), b.size());
  b.resize(n);
  if (n >= 4) {
    uint16_t hs = Le16(&b[hdr::HeaderSize]);
    // Only a stored size above one unit triggers a second, full-size read. The result is shorter
    // when the file is shorter than that size.
    if (hs > 0x800) {
      b.resize(hs);
      b.resize(f.read(0, b.data(), hs));
    }
  }
  return b;
}

TableHeader ReadTableHeader(Env& env, const std::string& path) {
  return TableHeader::Parse(ReadHeaderBytes(*env.open(path, false, true)));
}

HeaderDescription ReadHeaderDescription(const std::vector<uint8_t>& f) {
  HeaderDescription d;
  Reader r{f, 0};
  if (f.size() < size_t(hdr::kFixedSize)) Invalid("short fixed part");
  d.fixed = r.bytes(hdr::kFixedSize);
  const uint16_t vc = VersionCode(f[hdr::FileVersion]);
  // With an unknown version only the fixed part is taken, yet the end check below still applies.
  if (vc != kUnknownVersion) {
    const int nf = int16_t(Le16(&f[hdr::NumFields]));
    if (nf < 1 || nf > 255) Invalid("field count out of range");
    uint16_t limit = 0;
    if (vc >= kExtendedVersion) {
      d.extension = r.bytes(hdr::kExtensionSize);
      limit = Le16(&f[hdr::HiFieldId]);
      // Unlike Parse, the limit is always enforced here, and the field count must also stay below
      // it.
      if (nf >= limit) Invalid("field count not below the field-number limit");
    }
    d.fieldInfo = r.bytes(size_t(nf) * 2);
    r.skip(4 + size_t(nf) * 4);  // pointers, not kept
    d.tableName = r.bytes(size_t(TableNameAreaSize(vc)));
    for (int i = 0; i < nf; ++i) d.fieldNames.push_back(r.cstring());
    d.auxArea = r.bytes(AuxPasswordAreaSize(f[hdr::AuxPasswords], nf));
    if (vc >= kExtendedVersion) {
      // Each part must start exactly where its offset word points, relative to kExtensionAt.
      if (r.pos != size_t(hdr::kExtensionAt) + Le16(&f[hdr::FieldNumbersOff]))
        Invalid("field numbers not where announced");
      for (int i = 0; i < nf; ++i) {
        uint16_t n = r.u16();
        if (n >= limit) Invalid("field number not below the limit");
        d.fieldNumbers.push_back(n);
      }
      if (r.pos != size_t(hdr::kExtensionAt) + Le16(&f[hdr::SortOrderNameOff]))
        Invalid("sort-order name not where announced");
      d.sortOrder = r.cstring();
    }
  }
  // The walk must end exactly at RealHeaderSize, which Build sets to the end of the sort-order
  // name.
  if (r.pos != Le16(&f[hdr::RealHeaderSize])) Invalid("description does not end at the announced offset");
  return d;
}

std::string CheckHeaderReadingRules(const std::vector<uint8_t>& f) {
  // Empty text means the header passes. The field-count range is checked here even for versions
  // that ReadHeaderDescription does not walk.
  if (f.size() < size_t(hdr::kFixedSize)) return "short fixed part";
  const int nf = int16_t(Le16(&f[hdr::NumFields]));
  if (nf < 1 || nf > 255) return "field count out of range";
  try {
    ReadHeaderDescription(f);
  } catch (const EInvalidHeader& e) {
    return e.what();
  }
  return "";
}

}  // namespace paradox
