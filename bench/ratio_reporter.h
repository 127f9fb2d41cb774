#pragma once
// Console output of Google Benchmark that also keeps each benchmark's real time
// per iteration, so a benchmark can print its ratios against a peer at the end.
#include <benchmark/benchmark.h>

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

}  // namespace voz_bench
