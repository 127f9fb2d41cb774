// One fault sweep for the tests of every layer: for each kind of fault and each write n of an
// operation, a fresh in-memory file system (FaultEnv) is prepared, the operation runs with the
// fault striking its n-th write, and a check judges what the files hold afterwards. A kind's sweep
// ends at the first n the operation's writes no longer reach. Code that opens its own tables on
// the real disk (forms, the program's steps) is swept there by DiskSweep. (A SIGKILL at each write,
// which no process survives, is kill_sweep.h's.)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/paradox/tests/env_fault.h"

namespace fault_sweep {

enum class Fault {
  TransientWrite,   // the n-th write fails once
  PersistentWrite,  // the n-th write and every later one fail
  DiskFull,         // the disk is full from the n-th write on
  PowerLoss,        // the power goes after the n-th change; the machine restarts
  FailedSync,       // the n-th sync fails once
  SyncThenAll,      // the n-th sync fails, and every change and sync after it (what it wrote is
                    // neither known on disk nor can be taken back)
};
const char* Name(Fault f);

inline const std::vector<Fault> kEveryFault = {Fault::TransientWrite, Fault::PersistentWrite, Fault::DiskFull,
                                               Fault::FailedSync, Fault::PowerLoss};

struct Trial {
  Fault fault = Fault::TransientWrite;
  long at = 0;            // the write (change after which the power goes, sync) the fault strikes
  uint64_t seed = 0;      // power loss: what of the unsynced data the restart keeps (0: none of it)
  bool struck = false;    // the operation reached the fault
  bool returned = false;  // the operation returned; otherwise it threw `error`
  bool unknown = false;   // ... paradox::EOutcomeUnknown: it may stand or not
  std::string error;
  int sysError = 0;  // errno of the EIOError it threw (0: another error)
  // Returned untouched by the fault (a power loss at the very last change may still take it).
  bool completed() const { return returned && !struck; }
  std::string name() const;
};

// Whether an all-or-nothing operation left what it may after the trial (and recovery): the state
// after it once it returned, the state before it when it failed, either when its outcome is
// unknown. A power loss may also take one that returned at its very last change, or keep one it
// failed past its commit point.
bool OldOrNew(const Trial& trial, bool isOld, bool isNew);
// The same for the count of operations that stand after a run of them: `returned` returned.
bool WholeOperations(const Trial& trial, size_t standing, size_t returned);

struct Sweep {
  // Builds the state before the operation on the fresh file system.
  std::function<void(paradox::FaultEnv&)> prepare;
  // The operation; an exception from it ends it (it is the fault's doing, or the check's to judge).
  std::function<void(paradox::FaultEnv&)> body;
  // A power loss ends the process too: drops what it held (open tables, sessions, transactions)
  // before the restart, while every call on the files still fails.
  std::function<void()> processDies = {};
  // Runs once the fault is cleared (after the restart, for a power loss); asserts with gtest.
  // Must drop whatever of the trial still holds files of env.
  std::function<void(paradox::FaultEnv&, const Trial&)> check;
  std::vector<Fault> faults = kEveryFault;
  // Power loss: one trial per seed at each point (FaultEnv::restart).
  std::vector<uint64_t> seeds = {0};
  // Writes counted as crashtest::failAtWrite counts them (writes, truncations, removals, renames)
  // instead of File::write only.
  bool everyChange = false;
  long maxWrites = 400;
  // A sampled sweep: every `every`-th write only (whole in the long run, see WholeRun).
  long every = 1;
};

struct Tally {
  int trials = 0;
  int failed = 0;  // the operation threw
};

// Runs the sweep; stops at the first trial whose check fails. Fails the test when a kind's sweep
// passes maxWrites.
std::map<Fault, Tally> Run(const Sweep& sweep);

// The same sweep on the real disk, for code that opens its own tables: the n-th change the calling
// thread makes through the engine fails once with EIO (crashtest::failAtOwnWrite; the background
// checkpoints of other threads neither take it nor move the count). A transient write error is
// the only fault there.
struct DiskSweep {
  // The state before the operation (or nothing, when the last trial left it so).
  std::function<void()> prepare = {};
  // The operation; an exception from it ends it.
  std::function<void()> body;
  // Runs after each trial, the fault cleared; asserts with gtest.
  std::function<void(const Trial&)> check;
  long maxWrites = 400;
  // Ends the sweep after a trial although the fault struck (the operation got past it: a write
  // after its commit point, whose failure it may ignore).
  std::function<bool()> stopWhen = {};
  // A sampled sweep: every `every`-th write only (whole in the long run, see WholeRun).
  long every = 1;
  // When set, the writes counted and struck are every change to a file under this folder, by any
  // thread and any code (crashtest::countEveryFileUnder), instead of the calling thread's through
  // the engine. Set up by prepare, so that its files are there to be counted.
  std::string under = {};
};
Tally Run(const DiskSweep& sweep);

// The labelled long run (VOZ_SWEEP_WHOLE=1 in the environment): sampled sweeps strike every write.
bool WholeRun();
// The stride of a sampled sweep: `every`, or 1 in the long run.
long Stride(long every);
// Called by a sweep that samples: fails the test unless its name says it samples (Sampled,
// EveryThird...), as the names the long run lists do (scripts/check-test-rules keeps them listed).
void ExpectNamedSampled();

// The files under folder on the real disk, by path, to load into each trial's file system.
std::map<std::string, std::string> ReadTree(const std::string& folder);
void Load(paradox::FaultEnv& env, const std::map<std::string, std::string>& files);

}  // namespace fault_sweep
