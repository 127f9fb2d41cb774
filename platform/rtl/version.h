#pragma once
#include <string>

namespace rtl {
// The program's version, fixed at build time from the project version.
std::string ProgramVersion();
}  // namespace rtl
