/*
 * Wraps the table utility. TBDEUtil holds a session handle and the progress buffer, and
 * TRbldClass1 restarts that session before each verification or rebuild. Verification writes
 * VERIFY.DB in the private folder, which ReadVerifyTable reads back as VerifyRow values. A rebuild
 * keeps its BACKUP, KEYVIOL and PROBLEM tables in a caller-chosen folder. Session calls throw
 * EDBEngineError on a nonzero code through Check, while Verify, Rebuild and PackTable return the
 * code.
 */
#include "tabmend/rbld.h"

#include <cstring>

#include "platform/bde/tutil/codes.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/errors.h"
#include "platform/rtl/datetime.h"
#include "tabmend/callbacks.h"

namespace tabmend {

std::string GetBDEErrorText(int code) { return tutil::ErrorText(code); }

// The text is cut to at most 127 characters.
std::string GetTUtilString(int id) { return tutil::TUGetString(id).substr(0, 127); }

// Either slash counts as an ending, but "/" is what gets appended: "a" gives "a/", "a\\" and ""
// are returned as they are.
std::string AddBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return path;
  return path + "/";
}

namespace {
void Check(int rc) {
  if (rc != 0) throw EDBEngineError(rc, GetBDEErrorText(rc));
}
}  // namespace

// A failed init throws out of the constructor, so the destructor never runs for it.
TBDEUtil::TBDEUtil(paradox::Env& env) : env_(env) { Check(tutil::TUInit(&handle, env_)); }

// The exit code is ignored here so the destructor cannot throw.
TBDEUtil::~TBDEUtil() { tutil::TUExit(handle); }

void TBDEUtil::Restart() {
  Check(tutil::TUExit(handle));
  Check(tutil::TUInit(&handle, env_));
}

// buffer is a member and is zeroed before registration; it is handed to the utility, so it must
// outlive the registration.
void TBDEUtil::RegisterCallback(tutil::TUCallbackFn cb, uint32_t clientData) {
  std::memset(buffer, 0, sizeof buffer);
  Check(tutil::TURegisterCallback(tutil::kCbGenProgress, clientData, buffer, sizeof buffer, cb));
}

void TBDEUtil::UnregisterCallback(uint32_t clientData) {
  Check(tutil::TURegisterCallback(tutil::kCbGenProgress, clientData, buffer, sizeof buffer, nullptr));
}

TRbldClass1::TRbldClass1(std::string privateFolder, paradox::Env& env) : priv_(std::move(privateFolder)), util_(env) {}

// Each work table is dropped on its own, and its errors are swallowed so the rest are still tried
// and the destructor never throws.
TRbldClass1::~TRbldClass1() {
  for (const char* name : {"VERIFY.DB", "BACKUP.DB", "REBUILD.DB", "KEYVIOL.DB"}) {
    try {
      if (paradox::Table::Exists(WorkTable(name))) paradox::Table::Drop(WorkTable(name));
    } catch (...) {
    }
  }
}

// Each operation gets a fresh handle. status is reset before the call, and the return code is
// passed back rather than thrown.
int TRbldClass1::Verify(const std::string& tablePath, int& status) {
  util_.Restart();
  status = 0;
  return tutil::TUVerifyTable(util_.handle, tablePath, "PARADOX", WorkTable("VERIFY.DB"), nullptr, 0, &status);
}

int TRbldClass1::Rebuild(const std::string& tablePath, const std::string& keepFolder) {
  util_.Restart();
  uint16_t fld = 0, idx = 0, sec = 0, val = 0, ri = 0, opt = 0, optLen = 0;
  // The counts are read first, only so the descriptor's vectors can reserve their capacity before
  // the utility fills them.
  int rc = tutil::TUGetCRTblDescCount(util_.handle, tablePath, &fld, &idx, &sec, &val, &ri, &opt, &optLen);
  if (rc != 0) return rc;
  tutil::CRTblDesc desc;
  desc.tableType = "PARADOX";
  desc.tableName = tablePath;
  desc.errorTable = WorkTable("REBUILD.DB");
  desc.fields.reserve(fld);
  desc.indexes.reserve(idx);
  rc = tutil::TUFillCRTblDesc(util_.handle, &desc, tablePath, nullptr);
  if (rc != 0) return rc;
  const std::string keep = AddBackslash(keepFolder);
  return tutil::TURebuildTable(util_.handle, tablePath, "PARADOX", keep + "BACKUP.DB", keep + "KEYVIOL.DB",
                               keep + "PROBLEM.DB", &desc);
}

std::vector<VerifyRow> TRbldClass1::ReadVerifyTable() {
  std::vector<VerifyRow> rows;
  std::unique_ptr<paradox::Table> t;
  try {
    t = paradox::Table::Open(WorkTable("VERIFY.DB"), paradox::OpenMode::Exclusive);
  } catch (const paradox::EParadox& e) {
    throw EDBEngineError(tutil::kErrEngine, e.what());
  }
  // Columns are found by the utility's string ids, and a missing one throws.
  auto col = [&](int id) {
    int i = t->fieldIndex(GetTUtilString(id));
    if (i < 0) throw EDBEngineError(tutil::kErrEngine, "Campo não encontrado: " + GetTUtilString(id));
    return i;
  };
  namespace str = tutil::str;
  const int drive = col(str::kDrive), dir = col(str::kFolder), name = col(str::kTable), ext = col(str::kExtension),
            code = col(str::kCode), msg = col(str::kMessage), date = col(str::kDate), time = col(str::kTime);
  const uint32_t n = t->recordCount();
  for (uint32_t i = 0; i < n; ++i) {
    paradox::Record r = t->readRow(0, i);
    VerifyRow v;
    v.Drive = r.getString(drive);
    v.Directory = r.getString(dir);
    v.TableName = r.getString(name);
    v.Extension = r.getString(ext);
    // Only the low byte of the stored code is kept.
    v.Code = int(r.getInt(code) & 0xFF);
    v.Message = r.getString(msg);
    // Dates are shifted by kDateTimeEpochDays and times turned into a fraction of a day, so
    // 43200000 ms becomes 0.5. Null fields stay 0.
    if (!r.isNull(date)) v.Date = double(r.getDate(date) - paradox::kDateTimeEpochDays);
    if (!r.isNull(time)) v.Time = r.getTime(time) / 86400000.0;
    rows.push_back(std::move(v));
  }
  return rows;
}

// The record count is stored little-endian, so 300 becomes 0x2C, 0x01, 0, 0. The buffer lives only
// for this call and is unregistered whatever the pack returned.
int PackTable(const std::string& tablePath, int32_t recordCount, tutil::TUCallbackFn cb, uint32_t clientData) {
  uint8_t buffer[kPackBufferSize] = {};
  for (size_t i = 0; i < 4; ++i) buffer[kPackRecordCountAt + i] = uint8_t(uint32_t(recordCount) >> (8 * i));
  if (cb) {
    int rc = tutil::TURegisterCallback(tutil::kCbGenProgress, clientData, buffer, sizeof buffer, cb);
    if (rc != 0) throw EDBEngineError(rc, GetBDEErrorText(rc));
  }
  int rc = tutil::TUPackTable(tablePath);
  if (cb) tutil::TURegisterCallback(tutil::kCbGenProgress, clientData, buffer, sizeof buffer, nullptr);
  return rc;
}

}  // namespace tabmend
