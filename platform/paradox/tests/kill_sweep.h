// The crash sweep for the tests of every layer: for n = 1, 2, ... the operation runs in a forked
// child that SIGKILLs itself just before its n-th file change through the engine (fdatasync
// skipped, since the page cache survives SIGKILL); the parent then reopens and checks. Faults
// that leave the process alive are fault_sweep.h's.
#pragma once

#include <functional>
#include <vector>

namespace kill_sweep {

struct Sweep {
  // In the parent, before each trial: the state before the operation.
  std::function<void()> prepare = {};
  // In the child. An exception from it fails the test (the operation failed on its own), unless
  // `failureIsCompletion`.
  std::function<void()> op;
  // In the parent after each trial; asserts with gtest.
  std::function<void(long n, bool killed)> check;
  long maxWrites = 400;
  // The count starts where op calls CountFromHere() instead of at its start (a sale killed from its
  // payment on, after the writes of the program's start).
  bool countFromHere = false;
  // Ends the sweep after a trial although the child was killed (the writes after that point are
  // another operation's).
  std::function<bool()> stopWhen = {};
  // The child failing on its own counts as having finished (a form that reports and carries on).
  bool failureIsCompletion = false;
  // A sampled sweep: every `every`-th write only. The labelled long run sets VOZ_SWEEP_WHOLE=1, and
  // then every write is struck.
  long every = 1;
  // Only these writes, when given (a sampled sweep too: whole in the long run).
  std::vector<long> at = {};
  // Instead of dying, the child finds the disk full from its n-th write on (ENOSPC) and runs op to
  // its end; `killed` then says the fault struck. The disk is free again for the check.
  bool diskFull = false;
};

// Runs the sweep; stops after the first trial whose op completes (or stopWhen holds), or at the
// first failure of the test. Returns the n of that last trial, or 0 when maxWrites passed first.
long Run(const Sweep& sweep);

// Runs op in a child killed at its n-th write (0: never, unless it kills itself). True when it was
// killed; false when op finished first. Throws when op failed on its own.
bool KilledAt(long n, const std::function<void()>& op, bool countFromHere = false);

// In the child of a sweep with countFromHere: its writes are counted from here on.
void CountFromHere();

}  // namespace kill_sweep
