/*
 * ProgramVersion returns the version string fixed by the build. ProgramFile returns the running
 * executable's path, taken from the name it was started with, or from /proc/self/exe when that
 * fails.
 */
#include "platform/rtl/version.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#ifndef VOZ_PROGRAM_VERSION
#error "VOZ_PROGRAM_VERSION must come from the build"
#endif

namespace rtl {
std::string ProgramVersion() { return VOZ_PROGRAM_VERSION; }
}  // namespace rtl

std::string rtl::ProgramFile() {
  // AT_EXECFN is the path given to exec, which may be relative, so it is made absolute and
  // normalised.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started && *started) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(started, ec).lexically_normal();
    if (!ec) return p.string();
  }
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the length it returns, and is
  // empty on failure.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
