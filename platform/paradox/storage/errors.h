// Typed errors of the table engine. Every failure below the dataset layer is one of these.
#pragma once

#include <stdexcept>
#include <string>

namespace paradox {

enum class ErrorCode : int {
  IO = 1,
  KeyViolation = 2,
  RecordLocked = 3,
  TableLocked = 4,
  CorruptTable = 5,
  InvalidHeader = 6,
  EncryptedTable = 7,
  TableNotFound = 8,
  OutcomeUnknown = 9,
};

class EParadox : public std::runtime_error {
 public:
  EParadox(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const noexcept { return code_; }
  int number() const noexcept { return static_cast<int>(code_); }

 private:
  ErrorCode code_;
};

// A system call failed; sysError() is the errno (0 when none applies).
class EIOError : public EParadox {
 public:
  explicit EIOError(const std::string& message, int sysError = 0)
      : EParadox(ErrorCode::IO, message), sysError_(sysError) {}
  int sysError() const noexcept { return sysError_; }

 private:
  int sysError_;
};

// A commit whose sync failed and whose commit record could not be taken back either: the
// transaction may or may not stand. Its journals stay as they are, and whoever opens its tables
// next settles them by what the disk holds; the caller must not take it for failed.
class EOutcomeUnknown : public EParadox {
 public:
  explicit EOutcomeUnknown(const std::string& message) : EParadox(ErrorCode::OutcomeUnknown, message) {}
};

#define PARADOX_SIMPLE_ERROR(Name, Code)                                   \
  class Name : public EParadox {                                           \
   public:                                                                 \
    explicit Name(const std::string& message) : EParadox(Code, message) {} \
  };

PARADOX_SIMPLE_ERROR(EKeyViolation, ErrorCode::KeyViolation)
PARADOX_SIMPLE_ERROR(ERecordLocked, ErrorCode::RecordLocked)
PARADOX_SIMPLE_ERROR(ETableLocked, ErrorCode::TableLocked)
PARADOX_SIMPLE_ERROR(ECorruptTable, ErrorCode::CorruptTable)
PARADOX_SIMPLE_ERROR(EInvalidHeader, ErrorCode::InvalidHeader)
PARADOX_SIMPLE_ERROR(EEncryptedTable, ErrorCode::EncryptedTable)
PARADOX_SIMPLE_ERROR(ETableNotFound, ErrorCode::TableNotFound)

#undef PARADOX_SIMPLE_ERROR

}  // namespace paradox
