#pragma once
// The table utility as the driver uses it: a utility session with its progress
// buffer, the verification into VERIFY.DB and the rebuild into the work tables
// of the private folder, and the pack.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bde/tutil/tutil.h"

namespace tabmend {

// An engine failure with its code.
class EDBEngineError : public std::runtime_error {
 public:
  EDBEngineError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
  int code;
};

std::string GetBDEErrorText(int code);
std::string GetTUtilString(int id);
// Appends "/" unless the path is empty or already ends in one.
std::string AddBackslash(const std::string& path);

class TBDEUtil {
 public:
  explicit TBDEUtil(paradox::Env& env);
  ~TBDEUtil();
  void Restart();  // a fresh utility handle
  void RegisterCallback(tutil::TUCallbackFn cb, uint32_t clientData);
  void UnregisterCallback(uint32_t clientData);
  tutil::hTUses handle = 0;
  uint8_t buffer[tutil::cbbuf::kUtilitySize] = {};

 private:
  paradox::Env& env_;
};

// One row of VERIFY.DB.
struct VerifyRow {
  std::string Drive, Directory, TableName, Extension;
  int Code = 0;  // low byte of the stored code
  std::string Message;
  double Date = 0, Time = 0;
};

class TRbldClass1 {
 public:
  // The utility reaches the table and the kept tables through env.
  TRbldClass1(std::string privateFolder, paradox::Env& env);
  ~TRbldClass1();  // deletes VERIFY, BACKUP, REBUILD and KEYVIOL
  int Verify(const std::string& tablePath, int& status);
  // BACKUP.DB, KEYVIOL.DB and PROBLEM.DB are made in keepFolder, where they stay: the rows a
  // rebuild sets aside are never only in the work folder, which goes with the process.
  int Rebuild(const std::string& tablePath, const std::string& keepFolder);
  std::vector<VerifyRow> ReadVerifyTable();
  std::string WorkTable(const std::string& name) const { return AddBackslash(priv_) + name; }
  TBDEUtil& Util() { return util_; }

 private:
  std::string priv_;
  TBDEUtil util_;
};

// Packs the table through the utility, reporting through cb with clientData
// over a 134-byte buffer holding the record count.
int PackTable(const std::string& tablePath, int32_t recordCount, tutil::TUCallbackFn cb, uint32_t clientData);

}  // namespace tabmend
