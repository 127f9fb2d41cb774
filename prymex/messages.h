#pragma once
// Last-error texts: the 36 common messages, the native-code map and the Urano table.
#include <cstdint>
#include <string>

#include "prymex/models.h"

namespace prymex {

constexpr int16_t kNone = 32767;
// Position-11 code of the library itself: an item rate missing from the table.
constexpr int16_t kRateMissing = 32766;
// Library codes of this platform (never a maker's code): a maker function the
// loaded library does not export.
constexpr int16_t kFunctionMissing = 32765;
// An argument the library refuses (a name slot out of range, a number that is not one).
constexpr int16_t kInvalidArgument = 32764;

constexpr int kCommonCount = 36;
extern const char* const kCommonMessages[kCommonCount];  // UTF-8

// The native-code row of a model (index into the model table).
const int16_t* NativeRow(int model);
// Position-11 code of a model.
int16_t RateMissingCode(int model);
// Native code of common message `position` for a model (kNone when it has none).
int16_t NativeCode(int model, int position);

// Urano text of a code (low 8 bits), "" when the table has none. UTF-8.
std::string MensagemUrano(int code);

}  // namespace prymex
