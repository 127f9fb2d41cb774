#include "platform/rtl/version.h"

#ifndef VOZ_PROGRAM_VERSION
#error "VOZ_PROGRAM_VERSION must come from the build"
#endif

namespace rtl {
std::string ProgramVersion() { return VOZ_PROGRAM_VERSION; }
}  // namespace rtl
