/*
 * Drives fault sweeps: for each fault kind and each write n, Run builds a fresh FaultEnv through
 * prepare, arms the fault at n, runs the body and records what it threw in a Trial, clears the
 * fault (or restarts the env after a power loss), then hands env and trial to check. A kind's loop
 * goes on only while some trial at the last n reached its fault, and passing maxWrites fails the
 * test. The DiskSweep Run does the same on the real disk through crashtest's write counters and
 * stops at the first trial the fault missed. OldOrNew and WholeOperations judge outcomes for the
 * checks.
 */
#include "platform/paradox/tests/fault_sweep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/crashtest.h"

namespace fault_sweep {

const char* Name(Fault f) {
  switch (f) {
    case Fault::TransientWrite:
      return "transient write error";
    case Fault::PersistentWrite:
      return "persistent write error";
    case Fault::DiskFull:
      return "full disk";
    case Fault::PowerLoss:
      return "power loss";
    case Fault::FailedSync:
      return "failed sync";
    case Fault::SyncThenAll:
      return "failed sync, then every change";
  }
  return "?";
}

std::string Trial::name() const {
  std::string s = std::string(Name(fault)) + " at write " + std::to_string(at);
  if (fault == Fault::PowerLoss) s += " (restart seed " + std::to_string(seed) + ")";
  return s;
}

// Power loss accepts the new state always, and the old one unless the operation completed
// untouched: a returned trial whose fault struck may be undone. Otherwise an unknown outcome
// accepts either state, a return only the new one, and a throw only the old one.
bool OldOrNew(const Trial& trial, bool isOld, bool isNew) {
  if (trial.fault == Fault::PowerLoss) return isNew || (isOld && !trial.completed());
  if (trial.unknown) return isOld || isNew;
  return trial.returned ? isNew : isOld;
}

// One operation more than returned may stand only when OldOrNew allows the new state, e.g. 4
// standing after 3 returned passes after a power loss or an EOutcomeUnknown, but fails after a
// plain thrown write error.
bool WholeOperations(const Trial& trial, size_t standing, size_t returned) {
  return standing == returned || (standing == returned + 1 && OldOrNew(trial, false, true));
}

// Keys are the paths as the iterator yields them, folder prefix included, so Load recreates the
// files under those same paths.
std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

bool WholeRun() {
  const char* v = std::getenv("VOZ_SWEEP_WHOLE");
  return v && std::strcmp(v, "1") == 0;
}

// A stride below 1 becomes 1, so the sweep loops always advance.
long Stride(long every) { return WholeRun() || every < 1 ? 1 : every; }

void ExpectNamedSampled() {
  static const std::regex kSays("Sampled|Every(Second|Third|Fourth|Fifth|Sixth|Seventh|Eighth|Ninth|Tenth|[0-9]+th)");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no name to check, so nothing fails.
  if (test && !std::regex_search(test->name(), kSays))
    ADD_FAILURE() << "this sweep samples the writes, and the test's name does not say so: name it so and list it "
                     "under LONG in its voz_test, whose long run strikes every write";
}

void Load(paradox::FaultEnv& env, const std::map<std::string, std::string>& files) {
  for (const auto& [path, data] : files) env.setContents(path, data);
}

namespace {

void Arm(paradox::FaultEnv& env, Fault f, long n) {
  switch (f) {
    case Fault::TransientWrite:
      env.failWriteAt(n);
      break;
    case Fault::PersistentWrite:
      env.failWritesFrom(n);
      break;
    case Fault::DiskFull:
      env.fillDiskAt(n);
      break;
    case Fault::PowerLoss:
      env.powerLossAfter(n);
      break;
    case Fault::FailedSync:
      env.failSyncAt(n);
      break;
    case Fault::SyncThenAll:
      env.failSyncAt(n, true);
      break;
  }
}

// Runs the operation of a trial: it returned, or what it threw.
void Attempt(Trial& trial, const std::function<void()>& body) {
  try {
    body();
    trial.returned = true;
  } catch (const paradox::EOutcomeUnknown& e) {
    trial.error = e.what();
    trial.unknown = true;
  } catch (const paradox::EIOError& e) {
    trial.error = e.what();
    trial.sysError = e.sysError();
  } catch (const std::exception& e) {
    trial.error = e.what();
  }
}

// Power loss is not cleared here but by restart; a capacity of -1 also lifts any limit prepare
// set, so check can write.
void Disarm(paradox::FaultEnv& env) {
  env.failWriteAt(0);
  env.failWritesFrom(0);
  env.fillDiskAt(0);
  env.setCapacity(-1);
  env.failSyncAt(0);
}

}  // namespace

std::map<Fault, Tally> Run(const Sweep& sweep) {
  std::map<Fault, Tally> tallies;
  if (sweep.every > 1) ExpectNamedSampled();
  // Only failures this sweep adds end it early; a test already failing runs the whole sweep.
  const bool failedBefore = ::testing::Test::HasFailure();
  for (Fault fault : sweep.faults) {
    Tally& tally = tallies[fault];
    const std::vector<uint64_t> seeds = fault == Fault::PowerLoss ? sweep.seeds : std::vector<uint64_t>{0};
    bool reached = true;
    long n = 1;
    // reached restarts false at each n and turns true if any seed's trial struck. For an operation
    // of 5 writes with stride 1, n=6 strikes nothing and the loop ends quietly; with stride 3 the
    // tried writes are 1, 4, 7.
    for (; reached && n <= sweep.maxWrites; n += Stride(sweep.every)) {
      reached = false;
      for (uint64_t seed : seeds) {
        paradox::FaultEnv env;
        env.countEveryChange(sweep.everyChange);
        sweep.prepare(env);
        Trial trial;
        trial.fault = fault;
        trial.at = n;
        trial.seed = seed;
        Arm(env, fault, n);
        Attempt(trial, [&] { sweep.body(env); });
        trial.struck = env.faultStruck();
        reached = reached || trial.struck;
        if (fault == Fault::PowerLoss) {
          // processDies runs before restart, while every call on env still fails, as it would for
          // the dead process.
          if (sweep.processDies) sweep.processDies();
          env.restart(seed);
        } else {
          Disarm(env);
        }
        ++tally.trials;
        // Throws of every kind count, EOutcomeUnknown included.
        if (!trial.returned) ++tally.failed;
        {
          SCOPED_TRACE(trial.name() + (trial.returned ? "" : ", failed: " + trial.error));
          sweep.check(env, trial);
        }
        if (!failedBefore && ::testing::Test::HasFailure()) return tallies;
      }
    }
    if (reached) ADD_FAILURE() << Name(fault) << ": the operation made more than " << sweep.maxWrites << " writes";
  }
  return tallies;
}

Tally Run(const DiskSweep& sweep) {
  Tally tally;
  if (sweep.every > 1) ExpectNamedSampled();
  const bool failedBefore = ::testing::Test::HasFailure();
  for (long n = 1; n <= sweep.maxWrites; n += Stride(sweep.every)) {
    if (sweep.prepare) sweep.prepare();
    Trial trial;
    trial.at = n;
    if (sweep.under.empty()) {
      paradox::crashtest::failAtOwnWrite(n);
      Attempt(trial, sweep.body);
      // The own-write fault is still pending when the body made fewer than n writes.
      trial.struck = !paradox::crashtest::ownFaultPending();
      paradox::crashtest::failAtOwnWrite(0);
    } else {
      paradox::crashtest::countEveryFileUnder(sweep.under);
      const long before = paradox::crashtest::writesSoFar();
      paradox::crashtest::failAtWrite(n);
      Attempt(trial, sweep.body);
      // Struck when the body made at least n counted changes under the folder.
      trial.struck = paradox::crashtest::writesSoFar() - before >= n;
      paradox::crashtest::failAtWrite(0);
      paradox::crashtest::countEveryFileUnder("");
    }
    ++tally.trials;
    if (!trial.returned) ++tally.failed;
    {
      SCOPED_TRACE(trial.name() + (trial.returned ? "" : ", failed: " + trial.error));
      sweep.check(trial);
    }
    // Unlike Run, a single trial the fault missed ends the sweep.
    if (!trial.struck || (sweep.stopWhen && sweep.stopWhen())) return tally;
    if (!failedBefore && ::testing::Test::HasFailure()) return tally;
  }
  // Reached only when every trial up to maxWrites was struck and none stopped the sweep.
  ADD_FAILURE() << "the operation made more than " << sweep.maxWrites << " writes";
  return tally;
}

}  // namespace fault_sweep
