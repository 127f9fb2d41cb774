#pragma once
// What every benchmark fixture reads from its environment: the row count
// (VOZ_BENCH_ROWS) and the folder (VOZ_BENCH_DIR keeps the files between runs,
// otherwise a new /tmp folder removed at the end), and the shared bar codes.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace voz_bench {

inline uint32_t BenchRows(uint32_t standard) {
  const char* n = std::getenv("VOZ_BENCH_ROWS");
  return n ? uint32_t(std::strtoul(n, nullptr, 10)) : standard;
}

inline std::string BenchDir(const std::string& name) {
  if (const char* d = std::getenv("VOZ_BENCH_DIR")) return d;
  std::string tmpl = "/tmp/voz-bench-" + name + "-XXXXXX";
  return ::mkdtemp(tmpl.data());
}

inline void RemoveBenchDir(const std::string& dir) {
  if (!std::getenv("VOZ_BENCH_DIR")) std::filesystem::remove_all(dir);
}

// A 13-digit code starting with 789, spread over the range so look-ups jump around.
inline std::string BarCode(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "789%010u", (i * 2654435761u) % 1000000000u);
  return buf;
}

}  // namespace voz_bench
