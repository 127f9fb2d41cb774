#pragma once
// The table utility: verification of a Paradox table into a findings table
// (VERIFY.DB), the structure descriptor of a damaged table, rebuild into work
// tables (BACKUP.DB, KEYVIOL.DB, PROBLEM.DB, REBUILD.DB) and pack. Built on the
// engine's verify, salvage, rebuild and pack primitives. Results are engine
// codes (tutil/codes.h); 0 means the operation ran.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"

namespace tutil {

using hTUses = uint16_t;

// A handle reads table headers through env.
int TUInit(hTUses* handle, paradox::Env& env = *paradox::Env::Default());
int TUExit(hTUses handle);

// Verifies the table. status := number of findings written to verifyTable
// (created anew: one row per finding, fields named by TUGetString(str::kDrive..kTime)).
// A table another station uses exclusively gives kErrTableInUse.
int TUVerifyTable(hTUses handle, const std::string& tablePath, const std::string& driverType,
                  const std::string& verifyTable, const char* password, int options, int* status);

// The structure descriptor a rebuild recreates the table from.
struct CRTblDesc {
  std::string tableName;
  std::string tableType = "PARADOX";
  std::string errorTable;  // rows the rebuild could not keep are described here
  std::vector<paradox::FieldDesc> fields;
  int keyFields = 0;
  std::vector<paradox::IndexDef> indexes;  // primary first
  uint8_t auxPasswords = 0;
  bool hasValidity = false;
  int blockSize = 0;
  uint16_t codePage = 0;
};

int TUGetCRTblDescCount(hTUses handle, const std::string& tablePath, uint16_t* fields, uint16_t* indexes,
                        uint16_t* security, uint16_t* validity, uint16_t* refInt, uint16_t* optParams,
                        uint16_t* optDataLen);
int TUFillCRTblDesc(hTUses handle, CRTblDesc* desc, const std::string& tablePath, const char* password);

// Rebuilds the table from its own blocks: the original family is copied to
// backupTable first; records with a repeated key go to keyViolTable; records
// that could not be read are described in problemTable; every index is rebuilt.
// A header that cannot be read gives kErrInvalidHeader; a descriptor that does
// not match the table gives kErrNoStructure.
int TURebuildTable(hTUses handle, const std::string& tablePath, const std::string& driverType,
                   const std::string& backupTable, const std::string& keyViolTable, const std::string& problemTable,
                   CRTblDesc* desc);

// A byte copy of the file at `to`, synced (its name is the caller's to sync with the folder).
void CopyFile(paradox::Env& env, const std::string& from, const std::string& to);

// Packs the table (needs exclusive use): full blocks, no free blocks, blobs
// rewritten. Progress messages name the phase or end in the record number.
int TUPackTable(const std::string& tablePath);

// ---- general progress callback (one per type, process-wide) ----
constexpr int kCbGenProgress = 23;
constexpr int kCbContinue = 0, kCbAbort = 2;
using TUCallbackFn = int32_t (*)(int32_t cbType, uint32_t clientData, void* info);
// Registers fn over the caller's buffer, which the utility fills before each
// call. fn == nullptr unregisters.
int TURegisterCallback(int cbType, uint32_t clientData, void* buffer, size_t bufLen, TUCallbackFn fn);

// Buffer layouts the utility fills.
namespace cbbuf {
constexpr size_t kUtilitySize = 268;  // verify / rebuild
constexpr size_t kPercent = 0;        // int16
constexpr size_t kObjectKind = 263;   // uint8: kObjectTableData or kObjectIndex
constexpr uint8_t kObjectTableData = 2, kObjectIndex = 6;
constexpr size_t kIndexWord = 266;  // uint16: high byte + 1 = index number
constexpr size_t kPackSize = 130;   // pack: int16 percent, 128-byte message
constexpr size_t kPackMessage = 2;
}  // namespace cbbuf

// String resources: the text of an unreadable header and the field names of
// the findings table. "" for an unknown identifier.
namespace str {
constexpr int kUnreadableHeader = 21;
constexpr int kDrive = 512, kFolder = 513, kTable = 514, kExtension = 515, kCode = 516, kSeverity = 517, kMessage = 518,
              kDate = 519, kTime = 520;
}  // namespace str
std::string TUGetString(int id);

// The files of one table: the exact base name with one of the table's known
// extensions (.DB .PX .MB .VAL .TV .FAM .Xnn .Ynn, any letter case), never
// another table whose name only begins the same.
std::vector<std::string> TableFamily(const std::string& dbPath);

struct Version {
  int major = 0, minor = 0, release = 0, build = 0;
};
Version UtilityVersion();
Version EngineVersion();

}  // namespace tutil
