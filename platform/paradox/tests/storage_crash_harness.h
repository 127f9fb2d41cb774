// Deterministic crash sweeps for any test of the engine: the operation runs in a forked child that
// SIGKILLs itself just before its n-th write through Env::Default() (fdatasync skipped, since the
// page cache survives SIGKILL); the parent then reopens and checks.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "platform/paradox/env.h"
#include "platform/paradox/tests/crashtest.h"

namespace storage_test {

// Runs op in a child killed at its n-th write. True when it was killed; false when op finished
// first. Throws when op failed on its own (an exception in the child).
inline bool KilledAt(long n, const std::function<void()>& op) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    paradox::crashtest::setSkipSync(true);
    paradox::crashtest::killAtWrite(n);
    try {
      op();
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return false;
  throw std::runtime_error("the operation failed without a crash at write " + std::to_string(n));
}

// For n = 1, 2, ...: prepare(), op killed at write n, check(n, killed); stops after the first n at
// which op completes. Returns that n, or 0 when maxWrites passed first.
inline long KillSweep(long maxWrites, const std::function<void()>& prepare, const std::function<void()>& op,
                      const std::function<void(long n, bool killed)>& check) {
  for (long n = 1; n <= maxWrites; ++n) {
    prepare();
    const bool killed = KilledAt(n, op);
    check(n, killed);
    if (!killed) return n;
  }
  return 0;
}

}  // namespace storage_test
