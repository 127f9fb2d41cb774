#pragma once
#include <string>

namespace rtl {
// The program's version, fixed at build time from the project version.
std::string ProgramVersion();
// The program file as it was started (a link keeps its own folder), absolute.
// A station folder of links to one build is that station's program folder.
std::string ProgramFile();
}  // namespace rtl
