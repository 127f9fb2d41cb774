/*
 * Rethrows an engine error as the dataset exception that matches its code, keeping its message and
 * number; any code without its own class becomes a plain EDatabaseError.
 */
#include "platform/bde/engine_errors.h"

namespace bde {

void ThrowEngineError(const paradox::EParadox& e) {
  using paradox::ErrorCode;
  switch (e.code()) {
    case ErrorCode::KeyViolation:
      throw EKeyViolation(e.what(), e.number());
    case ErrorCode::RecordLocked:
      throw ERecordLocked(e.what(), e.number());
    case ErrorCode::TableLocked:
      throw ETableLocked(e.what(), e.number());
    case ErrorCode::OutcomeUnknown:
      throw EOutcomeUnknown(e.what(), e.number());
    default:
      throw EDatabaseError(e.what(), e.number());
  }
}

}  // namespace bde
