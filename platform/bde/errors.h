#pragma once
// Exceptions of the dataset layer. Every engine failure reaches the system's
// code as one of these; `code` carries the engine's numeric code when there is one.
#include <stdexcept>
#include <string>

namespace bde {

class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& what, int code = 0) : std::runtime_error(what), code(code) {}
  int code;
};

// A posted row whose key another row already has.
class EKeyViolation : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The record is locked by another cursor or process (Edit fails at once).
class ERecordLocked : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The table is busy (write lock held too long, or opened exclusively elsewhere):
// a retry later may succeed, unlike the other errors.
class ETableLocked : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A commit that could be neither confirmed nor taken back (its sync failed, and so did the
// undoing): it may stand or not. Never a failure to report as such; whoever opens its tables next
// settles it by what the disk holds.
class EOutcomeUnknown : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A read found the rows moved: another process wrote the table after they were
// counted. The dataset counts again and repeats the move.
class ERowsMoved : public EDatabaseError {
 public:
  ERowsMoved() : EDatabaseError("Record not found") {}
};

// FieldByName of a name the dataset does not have.
class EFieldNotFound : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A local SQL text that cannot be translated or run; keeps the original text.
class ESqlError : public EDatabaseError {
 public:
  ESqlError(const std::string& what, std::string sql) : EDatabaseError(what), sql(std::move(sql)) {}
  std::string sql;
};

}  // namespace bde
