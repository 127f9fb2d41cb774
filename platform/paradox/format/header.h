#pragma once
// The description block at the start of every Paradox file (.DB, .PX, .Xnn, .Ynn):
// parsed from and serialised to its byte form. The raw bytes are kept so that
// fields this engine does not interpret are written back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/fields.h"

namespace paradox {

class Table;

enum FileType : uint8_t {
  kKeyedDb = 0,
  kPrimaryIndex = 1,
  kUnkeyedDb = 2,
  kSecondaryNonInc = 3,
  kSecondaryIndexPx = 4,  // .Ynn
  kSecondaryInc = 5,
  kSecondaryNonIncG = 6,
  kSecondaryIndexPxG = 7,  // .YGn
  kSecondaryIncG = 8,
};

// Header offsets of the fixed part (little-endian words).
namespace hdr {
constexpr int RecordSize = 0x00, HeaderSize = 0x02, FileTypeOff = 0x04, MaxTableSize = 0x05, NumRecords = 0x06,
              NextBlock = 0x0A, FileBlocks = 0x0C, FirstBlock = 0x0E, LastBlock = 0x10, Unknown12 = 0x12,
              ModifiedFlags1 = 0x14, IndexFieldNumber = 0x15, IndexRoot = 0x1E, NumIndexLevels = 0x20, NumFields = 0x21,
              KeyFields = 0x23, Encryption1 = 0x25, SortOrder = 0x29, ModifiedFlags2 = 0x2A, ChangeCount = 0x2C,
              ChangeCount1 = 0x2D, ChangeStamp = 0x2E, FileVersion = 0x39, MaxBlocks = 0x3A, AuxPasswords = 0x3D,
              AutoInc = 0x49, FirstFreeBlock = 0x4D, IndexUpdateRequired = 0x4F, RealHeaderSize = 0x51,
              RefIntegrity = 0x55, Extension = 0x58, Encryption2 = 0x5C, UpdateTime = 0x60, HiFieldId = 0x64,
              FieldNumbersOff = 0x66, CodePage = 0x6A, SortOrderNameOff = 0x6E;
constexpr int kFixedSize = 0x58;
constexpr int kExtensionAt = kFixedSize;  // version 4 and later: 0x20 bytes after the fixed part
constexpr int kExtensionSize = 0x20;
}  // namespace hdr

// Version code of a file version byte: 30, 35, 40, 50, 70 or kUnknownVersion.
uint16_t VersionCode(uint8_t fileVersion);
constexpr uint16_t kUnknownVersion = 65535;
// From version 4 on, .DB and .Xnn files carry the extension (code page, field numbers, sort order).
constexpr uint16_t kExtendedVersion = 40;
// .DB and .Xnn files carry field names (and from version 4 the extension); .PX and .Ynn do not.
bool IsDataLayout(uint8_t fileType);
// Size of the table-name area by version code.
inline int TableNameAreaSize(uint16_t versionCode) { return versionCode < 70 ? 79 : 261; }
// Size of the auxiliary-password area for `aux` (the byte at AuxPasswords) and `fieldCount`,
// computed in 16 bits as the format's writers do, so a large value wraps.
uint16_t AuxPasswordAreaSize(uint8_t aux, int fieldCount);

struct TableHeader {
  std::vector<uint8_t> raw;  // the whole header block (headerSize bytes)

  // Parsed description.
  uint8_t fileType = kKeyedDb;
  uint8_t fileVersion = 0x0C;
  uint16_t headerSize = 0x800;
  uint16_t recordSize = 0;
  int blockSize = 2048;
  std::vector<FieldDesc> fields;
  std::vector<uint16_t> fieldNumbers;  // as stored (1-based); .Xnn: indexed DB fields
  int keyFields = 0;
  uint16_t codePage = 0;
  uint8_t sortOrder = 0;
  std::string tableName;
  std::string sortOrderName;
  std::string indexName;  // .Xnn/.XGn: the name stored after the sort-order name

  bool hasExtension() const;  // .DB/.Xnn of version 4+ (fields at 0x78)
  bool isDataFile() const;    // .DB or .Xnn layout (field names present)
  bool encrypted() const;

  // Fixed-part accessors over raw.
  uint32_t numRecords() const;
  void setNumRecords(uint32_t n);
  uint16_t u16(int off) const;
  void setU16(int off, uint16_t v);
  uint8_t u8(int off) const { return raw[off]; }
  void setU8(int off, uint8_t v) { raw[off] = v; }
  uint32_t u32(int off) const;
  void setU32(int off, uint32_t v);

  // Parses `bytes` (at least the header's size); throws EInvalidHeader with a reason.
  static TableHeader Parse(const std::vector<uint8_t>& bytes);
  // Builds a fresh header for a new file. For data files (.DB, .Xnn) the layout
  // follows the version-7 description with the code page and sort order given;
  // index files (.PX, .Ynn) get the short layout.
  static TableHeader Build(uint8_t fileType, const std::vector<FieldDesc>& fields, int keyFields, int blockSize,
                           uint16_t codePage, uint8_t sortOrder, const std::string& sortOrderName,
                           const std::string& tableName, const std::vector<uint16_t>& fieldNumbers = {},
                           const std::string& indexName = {});
};

// Language driver written for new tables: Windows-1252 with binary order.
constexpr uint8_t kSortOrderAnsiBinary = 0x4C;
constexpr const char* kSortOrderAnsiBinaryName = "DBWINUS0";
// Paradox's 'ascii' driver: byte order, for tables in a DOS code page.
constexpr uint8_t kSortOrderAscii = 0x00;
constexpr const char* kSortOrderAsciiName = "ascii";
// Whether alpha keys of this sort order compare as bytes (so we can write keyed data).
bool SortOrderIsBinary(uint8_t sortOrder, const std::string& name);

// The code page of this system's tables.
constexpr uint16_t kSystemCodePage = 1252;
// Whether a header's code-page word names a code page tables are written in (the DOS and Windows
// ones); any other value (0 included) is a damaged word, whose texts would read in some other one.
bool KnownCodePage(uint16_t codePage);

// Block size chosen for a new table by its record size (2 KiB..32 KiB).
int ChooseBlockSize(int recordSize);

class File;
class Env;

// The whole header of a table or index file, however many 0x800 units it takes.
std::vector<uint8_t> ReadHeaderBytes(File& f);
// The header of the file at path, read through env and parsed.
TableHeader ReadTableHeader(Env& env, const std::string& path);

// The description read part by part the way the table utility reads it: each part starts where
// the one before ends, field numbers and sort-order name exactly where the extension announces
// them, and the last part ends at the offset stored at RealHeaderSize. Stricter than Parse,
// which finds the parts by their announced offsets. An unknown version (code 65535) holds the
// fixed part only.
struct HeaderDescription {
  std::vector<uint8_t> fixed;      // hdr::kFixedSize bytes
  std::vector<uint8_t> extension;  // hdr::kExtensionSize bytes, or empty below version code 40
  std::vector<uint8_t> fieldInfo;  // 2 bytes per field
  std::vector<uint8_t> tableName;  // the whole name area
  std::vector<std::string> fieldNames;
  std::vector<uint8_t> auxArea;
  std::vector<uint16_t> fieldNumbers;
  std::string sortOrder;
};
// Reads the description from the start of a file; throws EInvalidHeader with the reason.
HeaderDescription ReadHeaderDescription(const std::vector<uint8_t>& fileStart);

// The header check the table utility applies to a table file: returns "" when
// the bytes pass, else the reason. (The description's rules, and a field count
// of 1 to 255 whatever the version.)
std::string CheckHeaderReadingRules(const std::vector<uint8_t>& fileStart);

// The header of an open table's .DB as loaded, for the engine's own tool and tests and for
// Tabmend; the public face gives what other layers need of it (Table::autoIncCounter).
const TableHeader& HeaderOf(Table& t);

}  // namespace paradox
