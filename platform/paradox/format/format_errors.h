#pragma once
// Error numbers of the format layer beyond storage's ErrorCode list, and the
// helpers that raise them. Numbers are stable: the table utility logs them.
#include <string>

#include "platform/paradox/storage/errors.h"

namespace paradox {

namespace errc {
constexpr ErrorCode BadValue = static_cast<ErrorCode>(20);       // value does not fit its field
constexpr ErrorCode BadDefinition = static_cast<ErrorCode>(21);  // invalid table/field/index definition
constexpr ErrorCode RecordChanged = static_cast<ErrorCode>(22);  // another writer changed or deleted it
constexpr ErrorCode Cancelled = static_cast<ErrorCode>(23);      // a progress callback asked to stop
constexpr ErrorCode ReadOnlyTable = static_cast<ErrorCode>(24);  // opened read-only / unwritable order
constexpr ErrorCode NotFound = static_cast<ErrorCode>(25);       // no such row / field / index
constexpr ErrorCode Unsupported = static_cast<ErrorCode>(26);    // a feature this engine does not do
constexpr ErrorCode TableExists = static_cast<ErrorCode>(27);
}  // namespace errc

[[noreturn]] inline void Fail(ErrorCode code, const std::string& message) { throw EParadox(code, message); }

}  // namespace paradox
