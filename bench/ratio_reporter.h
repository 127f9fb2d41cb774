#pragma once
// Console output of Google Benchmark that also keeps each benchmark's real time
// per iteration, so a benchmark can print its ratios against a peer at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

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
        ns[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond   ? 1e6
                                                            : r.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                                     : 1);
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

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include "platform/paradox/tests/crashtest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace voz_bench {

// What an operation cost the disk, counted by the test support's crash
// switches between the program and the C library: the same on a fast or a
// slow disk. Every thread's calls are counted, the background checkpoints
// that fell inside the window too; the syncs are the whole process's (the
// engine's and VOZ.INI's), the bytes the engine's.
struct Cost {
  long syncs = 0;
  long engineSyncs = 0;
  long long bytes = 0;
  double cpuNs = 0;   // the process's CPU time
  long ownSyncs = 0;  // of the engine's, the measuring thread's (the rest: background checkpoints)
};

inline double ProcessCpuNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

inline Cost CostSoFar() {
  return {paradox::crashtest::processSyncsSoFar(), paradox::crashtest::syncsSoFar(),
          paradox::crashtest::bytesWrittenSoFar(), ProcessCpuNs(), paradox::crashtest::ownSyncsSoFar()};
}

inline Cost operator-(const Cost& a, const Cost& b) {
  return {a.syncs - b.syncs, a.engineSyncs - b.engineSyncs, a.bytes - b.bytes, a.cpuNs - b.cpuNs,
          a.ownSyncs - b.ownSyncs};
}
inline Cost& operator+=(Cost& a, const Cost& b) {
  a.syncs += b.syncs;
  a.engineSyncs += b.engineSyncs;
  a.bytes += b.bytes;
  a.cpuNs += b.cpuNs;
  a.ownSyncs += b.ownSyncs;
  return a;
}

// The windows a project measured itself (see Stopwatch) since the last reset:
// their costs summed, and the operations they stood for.
struct CostWindows {
  Cost sum;
  double ops = 0;
};

inline CostWindows& MeasuredWindows() {
  static CostWindows w;
  return w;
}

// A moment of a run: the time and the cost so far.
struct Mark {
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  Cost cost = CostSoFar();
};

// Times a project's own operation, leaving out its preparations: the time
// and the engine's cost from its making to ns() (or to a moment marked
// before), per operation. Only the project of a pair times itself with one.
class Stopwatch {
 public:
  // ns per operation of the `ops` timed; the cost goes to MeasuredWindows().
  double ns(int ops = 1) { return until(Mark(), ops); }
  double until(const Mark& end, int ops = 1) {
    CostWindows& w = MeasuredWindows();
    w.sum += end.cost - start_.cost;
    w.ops += ops;
    return std::chrono::duration<double, std::nano>(end.t - start_.t).count() / ops;
  }

 private:
  Mark start_;
};

// A measure and its anchor taken in alternate rounds of the same run, so a
// disk or a neighbour that changes speed mid-run changes both sides alike.
struct Pair {
  double project_ns = 0;  // median per call
  double anchor_ns = 0;
  double ratio = -1;             // median of the per-round ratios
  double syncs = -1;             // the process's syncs per call of the project (-1: not counted)
  double bytes = -1;             // bytes the engine wrote per call
  double cpu_ns = -1;            // the process's CPU time per call of the project
  double engine_syncs = -1;      // of the syncs, the table engine's
  double background_syncs = -1;  // of the engine's, the background checkpoints' that fell in the windows
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Alternate rounds of two timings (ns, negative when it failed): the
// project first in even rounds, the anchor first in odd ones, on a disk with
// no write-back pending. The engine's cost is counted per operation of the
// windows the project timed with a Stopwatch, else per call of the project
// (the anchors never reach the engine); `callOps`: the operations one such
// call stands for.
inline Pair Alternate(int rounds, const std::function<double()>& project, const std::function<double()>& anchor,
                      int callOps = 1) {
  std::vector<double> p, a, r;
  Cost calls;
  MeasuredWindows() = {};
  // The row starts with nothing left for the kernel to write back: the set-up's
  // files (a year copied, a hundred thousand products loaded) would otherwise be
  // written out during the first rounds and slow both sides unevenly.
  ::sync();
  auto timeProject = [&] {
    const Cost before = CostSoFar();
    const double t = project();
    calls += CostSoFar() - before;
    return t;
  };
  for (int k = 0; k < rounds; ++k) {
    double tp, ta;
    if (k % 2 == 0) {
      tp = timeProject();
      ta = anchor();
    } else {
      ta = anchor();
      tp = timeProject();
    }
    if (tp < 0 || ta <= 0) return {};
    p.push_back(tp);
    a.push_back(ta);
    r.push_back(tp / ta);
  }
  Pair pair{Median(p), Median(a), Median(r)};
  const CostWindows& w = MeasuredWindows();
  const double ops = w.ops > 0 ? w.ops : double(rounds) * callOps;
  const Cost& c = w.ops > 0 ? w.sum : calls;
  pair.syncs = c.syncs / ops;
  pair.engine_syncs = c.engineSyncs / ops;
  pair.background_syncs = (c.engineSyncs - c.ownSyncs) / ops;
  pair.bytes = c.bytes / ops;
  pair.cpu_ns = c.cpuNs / ops;
  MeasuredWindows() = {};
  return pair;
}

// Each round times `calls` calls of the project and `calls` of the anchor.
// A call returns false when it failed; the pair then has ratio -1.
inline Pair Interleave(int rounds, int calls, const std::function<bool()>& project,
                       const std::function<bool()>& anchor) {
  auto time = [calls](const std::function<bool()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < calls; ++i) ok = f() && ok;
    return ok ? std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls : -1.0;
  };
  return Alternate(
      rounds, [&] { return time(project); }, [&] { return time(anchor); }, calls);
}

// The time of one call of `f` made in a child process that has run nothing
// else yet: a program's first run, with its engine's start-up costs. -1 when
// the call failed. Call it before the parent has warmed what `f` uses.
inline double FirstRunNs(const std::function<bool()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    double ns = f() ? std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() : -1;
    const bool sent = ::write(fds[1], &ns, sizeof ns) == ssize_t(sizeof ns);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  double ns = -1;
  if (::read(fds[0], &ns, sizeof ns) != ssize_t(sizeof ns)) ns = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ns;
}

// First runs of the project and of its anchor, each in its own child, in
// alternate rounds.
inline Pair InterleaveFirstRuns(int rounds, const std::function<bool()>& project, const std::function<bool()>& anchor) {
  return Alternate(
      rounds, [&] { return FirstRunNs(project); }, [&] { return FirstRunNs(anchor); });
}

// The yardstick timed by hand: ns per call of `calls` appends of a 64-byte
// line, each with its fdatasync; -1 when one failed.
inline double SyncNs(int fd, int calls) {
  static const char linha[64] = "1;10/03/2025;30,00;D\n";
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i)
    if (::write(fd, linha, sizeof linha) != ssize_t(sizeof linha) || ::fdatasync(fd) != 0) return -1;
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Rounds from VOZ_BENCH_ROUNDS (default `standard`).
inline int Rounds(int standard) {
  const char* n = std::getenv("VOZ_BENCH_ROUNDS");
  return n ? std::max(1, std::atoi(n)) : standard;
}

// The long mode (VOZ_BENCH_LONG=1): the sizes and rounds that take an hour.
inline bool LongMode() { return std::getenv("VOZ_BENCH_LONG") != nullptr; }

// Rounds of a pair whose rounds take many seconds each: `standard` in the
// long mode, else `bounded`, so the whole table stays within its time.
inline int SlowRounds(int standard, int bounded) { return Rounds(LongMode() ? standard : bounded); }

// `v` in the first unit below 1e4, the second below 1e7, else the third
// (each a thousand of the one before).
inline std::string Scaled(double v, const char* u1, const char* u2, const char* u3) {
  char b[32];
  if (v < 1e4)
    std::snprintf(b, sizeof b, "%.0f %s", v, u1);
  else if (v < 1e7)
    std::snprintf(b, sizeof b, "%.1f %s", v / 1e3, u2);
  else
    std::snprintf(b, sizeof b, "%.1f %s", v / 1e6, u3);
  return b;
}

inline std::string Duration(double ns) { return ns < 0 ? "-" : Scaled(ns, "ns", "us", "ms"); }

// The goal's test: "< x" (ratio must stay under x), "<= x" or ">= x"; ""
// sets none (a row judged by its syncs alone).
inline bool GoalMet(double ratio, const std::string& goal) {
  if (ratio < 0) return false;
  if (goal.empty()) return true;
  if (goal.rfind(">=", 0) == 0) return ratio >= std::atof(goal.c_str() + 2);
  if (goal.rfind("<=", 0) == 0) return ratio <= std::atof(goal.c_str() + 2);
  if (goal.rfind("<", 0) == 0) return ratio < std::atof(goal.c_str() + 1);
  return false;
}

inline std::string Bytes(double b) { return b < 0 ? "" : Scaled(b, "B", "KB", "MB"); }

// One line of scripts/bench's table:
// "@@|measure|project|anchor|ratio|syncs|bytes|goal|met". A durable measure
// (against fdatasync) gives beside its ratio the process's syncs and the
// engine's bytes written per operation (-1: none), and with `maxSyncs` >= 0
// its goal holds only when the syncs stay within it too. `cpuGoalMs` > 0
// judges the row by the CPU time `cpuNs` its project took per operation
// instead of by its ratio (`goal` then empty). The syncs of the background
// checkpoints that fell inside the windows (`backgroundSyncs`) are said
// beside and left out of the sync goal: they are earlier writes' work.
// "met" says which goal failed.
inline void Row(const std::string& measure, const std::string& project, const std::string& anchor, double ratio,
                const std::string& goal, double syncs = -1, double bytes = -1, double maxSyncs = -1,
                double cpuGoalMs = -1, double cpuNs = -1, double engineSyncs = -1, double backgroundSyncs = -1) {
  const double own = syncs - std::max(0.0, backgroundSyncs);
  const bool syncsMet = maxSyncs < 0 || (syncs >= 0 && own <= maxSyncs + 1e-9);
  const bool cpuMet = cpuGoalMs <= 0 || (cpuNs >= 0 && cpuNs < cpuGoalMs * 1e6);
  char n[80] = "", e[32] = "", b[32] = "";
  if (syncs >= 0 && engineSyncs >= 0 && engineSyncs < syncs - 1e-9)
    std::snprintf(e, sizeof e, "engine %.2f", engineSyncs);
  if (syncs >= 0 && backgroundSyncs >= 0.005) std::snprintf(b, sizeof b, "%.2f background", backgroundSyncs);
  if (syncs >= 0 && (*e || *b))
    std::snprintf(n, sizeof n, "%.2f (%s%s%s)", syncs, e, *e && *b ? ", " : "", b);
  else if (syncs >= 0)
    std::snprintf(n, sizeof n, "%.2f", syncs);
  std::string g = goal;
  auto also = [&g](const std::string& t) { g += (g.empty() ? "" : ", ") + t; };
  char t[48];
  if (cpuGoalMs > 0) {
    std::snprintf(t, sizeof t, "CPU < %g ms", cpuGoalMs);
    also(t);
  }
  if (maxSyncs >= 0) {
    std::snprintf(t, sizeof t, "<= %g sync%s", maxSyncs, maxSyncs == 1 ? "" : "s");
    also(t);
  }
  std::string met;
  if (ratio < 0) {
    met = "failed";
  } else {
    for (const auto& [ok, what] : {std::pair{GoalMet(ratio, goal), "ratio"}, {syncsMet, "syncs"}, {cpuMet, "CPU"}})
      if (!ok) met += (met.empty() ? "no: " : ", ") + std::string(what);
    if (met.empty()) met = "yes";
  }
  std::printf("@@|%s|%s|%s|%.2f|%s|%s|%s|%s\n", measure.c_str(), project.c_str(), anchor.c_str(), ratio, n,
              Bytes(bytes).c_str(), g.c_str(), met.c_str());
  std::fflush(stdout);
}

// A measure against fdatasync also gives the yardstick's time to the table's
// heading; it, and any measure with a sync goal, gives its counts beside the
// ratio.
inline void Row(const std::string& measure, const Pair& p, const std::string& goal, double maxSyncs = -1) {
  const bool durable = measure.find("/ fdatasync") != std::string::npos;
  if (durable && p.anchor_ns > 0) std::printf("@@fdatasync|%.0f\n", p.anchor_ns);
  const bool counted = durable || maxSyncs >= 0;
  Row(measure, Duration(p.project_ns), Duration(p.anchor_ns), p.ratio, goal, counted ? p.syncs : -1,
      counted ? p.bytes : -1, maxSyncs, -1, -1, p.engine_syncs, p.background_syncs);
}

// A measure judged by the CPU it takes per operation (read on an idle
// machine) and by its syncs, its ratio to the anchor said beside; the project
// column gives the time and the CPU.
inline void RowCpu(const std::string& measure, const Pair& p, double cpuGoalMs, double maxSyncs) {
  const bool durable = measure.find("/ fdatasync") != std::string::npos;
  if (durable && p.anchor_ns > 0) std::printf("@@fdatasync|%.0f\n", p.anchor_ns);
  Row(measure, Duration(p.project_ns) + ", CPU " + Duration(p.cpu_ns), Duration(p.anchor_ns), p.ratio, "", p.syncs,
      p.bytes, maxSyncs, cpuGoalMs, p.cpu_ns, p.engine_syncs, p.background_syncs);
}

// The process's peak resident size so far, in MB.
inline double MaxRssMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// One call made in a child process: its time and its max RSS (MB); time -1
// when it failed. The child's memory is its own, whatever the parent holds.
struct Medida {
  double ns = -1, rssMb = 0;
};

// The same when the call times what it measures itself (ns, negative when
// it failed), leaving out its own preparations.
inline Medida NoFilhoMedido(const std::function<double()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(fds[0]);
    Medida m;
    m.ns = f();
    m.rssMb = MaxRssMb();
    const bool sent = ::write(fds[1], &m, sizeof m) == ssize_t(sizeof m);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Medida m;
  if (::read(fds[0], &m, sizeof m) != ssize_t(sizeof m)) m = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return m;
}

inline Medida NoFilho(const std::function<bool()>& f) {
  return NoFilhoMedido([&f] {
    const auto t0 = std::chrono::steady_clock::now();
    return f() ? std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() : -1.0;
  });
}

inline std::string TempoMemoria(double ns, double mb) {
  char b[64];
  std::snprintf(b, sizeof b, "%s, %.0f MB", Duration(ns).c_str(), mb);
  return b;
}

// Where the big fixtures are kept between runs: VOZ_BENCH_CACHE, else the
// build folder's bench-data (scripts/bench sets it); the caller keys it by size,
// and numbers its name anew when the engine lays the built tables out otherwise.
inline std::string CacheDir(const std::string& name, uint64_t size) {
  const char* c = std::getenv("VOZ_BENCH_CACHE");
  std::string d = std::string(c ? c : "/tmp/voz-bench-cache") + "/" + name + "-" + std::to_string(size);
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace voz_bench
