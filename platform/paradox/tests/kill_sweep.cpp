#include "platform/paradox/tests/kill_sweep.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"

namespace kill_sweep {

namespace {

long gPending = 0;       // in a child: the write it is to die at, counted from CountFromHere()
bool gDiskFull = false;  // in a child: the disk fills there instead
constexpr int kFullDiskStruck = 3;

enum class Outcome { Killed, Finished, Failed };

// The fault of the child at its n-th write (0: none yet).
void Arm(long n) {
  if (gDiskFull)
    paradox::crashtest::diskFullAtWrite(n);
  else
    paradox::crashtest::killAtWrite(n);
}

Outcome RunChild(long n, const std::function<void()>& op, bool countFromHere, bool diskFull) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const paradox::crashtest::SkipSyncScope skipSync;
    gPending = n;
    gDiskFull = diskFull;
    Arm(countFromHere ? 0 : n);
    bool failed = false;
    try {
      op();
    } catch (...) {
      failed = true;
    }
    // On a full disk the operation runs to its end; its failures there are the fault's.
    if (diskFull && paradox::crashtest::diskFullStruck()) _exit(kFullDiskStruck);
    _exit(failed ? 2 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Outcome::Killed;
  if (diskFull && WIFEXITED(status) && WEXITSTATUS(status) == kFullDiskStruck) return Outcome::Killed;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Finished;
  return Outcome::Failed;
}

}  // namespace

void CountFromHere() { Arm(gPending); }

bool KilledAt(long n, const std::function<void()>& op, bool countFromHere) {
  switch (RunChild(n, op, countFromHere, false)) {
    case Outcome::Killed:
      return true;
    case Outcome::Finished:
      return false;
    case Outcome::Failed:
      break;
  }
  throw std::runtime_error("the operation failed without a crash at write " + std::to_string(n));
}

long Run(const Sweep& sweep) {
  const bool whole = fault_sweep::WholeRun();
  if (sweep.every > 1 || !sweep.at.empty()) fault_sweep::ExpectNamedSampled();
  std::vector<long> points = whole ? std::vector<long>{} : sweep.at;
  if (points.empty())
    for (long n = 1; n <= sweep.maxWrites; n += fault_sweep::Stride(sweep.every)) points.push_back(n);
  const bool failedBefore = ::testing::Test::HasFailure();
  for (long n : points) {
    if (sweep.prepare) sweep.prepare();
    const Outcome o = RunChild(n, sweep.op, sweep.countFromHere, sweep.diskFull);
    if (o == Outcome::Failed && !sweep.failureIsCompletion) {
      ADD_FAILURE() << "the operation failed without a crash at write " << n;
      return n;
    }
    const bool killed = o == Outcome::Killed;
    {
      SCOPED_TRACE((sweep.diskFull ? "disk full from write " : "killed at write ") + std::to_string(n));
      sweep.check(n, killed);
    }
    if (!killed || (sweep.stopWhen && sweep.stopWhen())) return n;
    if (!failedBefore && ::testing::Test::HasFailure()) return n;
  }
  // A list of chosen writes may end before the operation does.
  if (!sweep.at.empty() && !whole) return points.back();
  ADD_FAILURE() << "the operation made more than " << sweep.maxWrites << " writes";
  return 0;
}

}  // namespace kill_sweep
