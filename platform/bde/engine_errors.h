#pragma once
// Engine failures as the dataset layer's exceptions, typed by kind.
#include <utility>

#include "platform/bde/errors.h"
#include "platform/paradox/storage/errors.h"

namespace bde {

[[noreturn]] void ThrowEngineError(const paradox::EParadox& e);

// Runs an engine call, turning paradox::EParadox into bde exceptions.
template <class F>
auto EngineCall(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const paradox::EParadox& e) {
    ThrowEngineError(e);
  }
}

}  // namespace bde
