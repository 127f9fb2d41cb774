#pragma once
// No exception leaves an export: a file of the work folder that failed, or
// anything unexpected, becomes the last error.
#include <cstring>
#include <exception>

#include "prymex/core.h"

namespace prymex {

constexpr int16_t kInternalError = 32762;

template <class F>
void Guard(F&& f) noexcept {
  try {
    f();
  } catch (const EFileError&) {
    SetError(kFileError);
  } catch (const std::invalid_argument&) {
    SetError(kInvalidArgument);
  } catch (...) {
    SetError(kInternalError);
  }
}

// Text results: a buffer of the export's own, 1008 bytes.
template <class F>
const char* GuardText(char* buffer, F&& f) noexcept {
  buffer[0] = 0;
  Guard([&] {
    const std::string t = f();
    const size_t n = std::min<size_t>(t.size(), kBuf - 1);
    memcpy(buffer, t.data(), n);
    buffer[n] = 0;
  });
  return buffer;
}

}  // namespace prymex
