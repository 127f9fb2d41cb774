#pragma once
// Console output of Google Benchmark that also keeps each benchmark's real time
// per iteration, so a benchmark can print its ratios against a peer at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace voz_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;  // benchmark name -> nanoseconds per iteration

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        ns[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6
                                                             : r.time_unit == benchmark::kMicrosecond ? 1e3 : 1);
    ConsoleReporter::ReportRuns(runs);
  }
};

// The yardstick the ratios are taken against: a 64-byte line appended to a
// small file of the same disk, then one fdatasync.
inline void SyncYardstick(benchmark::State& state, int fd, const char* text) {
  char linha[64] = {};
  for (size_t i = 0; text[i] && i + 1 < sizeof linha; ++i) linha[i] = text[i];
  for (auto _ : state)
    if (::write(fd, linha, sizeof linha) != sizeof linha || ::fdatasync(fd) != 0)
      state.SkipWithError("write/fdatasync failed");
}

}  // namespace voz_bench
