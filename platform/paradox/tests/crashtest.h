// Crash switches for tests of every layer, kept out of the engine: libvozparadox_crashtest.so,
// linked into every test program, stands between the engine (libvozparadox.so) and the C library
// calls that change files (pwrite, ftruncate, unlink, rename) or make them durable (fdatasync,
// fsync). Only the engine's own calls are counted and struck, and every other caller goes straight
// through, unless a test widens the count to every change to the files of a folder. Preloaded (LD_PRELOAD) into a
// program run by hand, it reads VOZ_PARADOX_KILL_AT_WRITE=n and VOZ_PARADOX_SKIP_SYNC=1 from the environment.
#pragma once

#include <string>

namespace paradox::crashtest {

// The process SIGKILLs itself just before its n-th file change from now; 0 switches it off.
void killAtWrite(long n);
// File changes made since the counter was last set.
long writesSoFar();
// The disk is full from the n-th file change from now on: that change and every later one fail
// with ENOSPC until it is switched off (0) or the process ends. Resets the count, as killAtWrite.
void diskFullAtWrite(long n);
// Whether a change has failed on the full disk since it was set.
bool diskFullStruck();
// fdatasync/fsync return at once (the page cache survives SIGKILL). Tests switch it with
// SkipSyncScope, never by hand.
void setSkipSync(bool on);
bool skipSync();

// fdatasync/fsync skipped while it lives (content is under test, not durability); the setting
// before it comes back when it goes, however the scope ends, so no later test of the program
// runs without syncs by mistake.
class SkipSyncScope {
 public:
  SkipSyncScope() : before_(skipSync()) { setSkipSync(true); }
  ~SkipSyncScope() { setSkipSync(before_); }
  SkipSyncScope(const SkipSyncScope&) = delete;
  SkipSyncScope& operator=(const SkipSyncScope&) = delete;

 private:
  bool before_;
};
// The n-th file change from now fails with EIO instead of being made, as FaultEnv::failWriteAt
// does in memory (0 = off); once, so a rollback after it can run.
void failAtWrite(long n);
// As failAtWrite, counting only the calling thread's changes: the background checkpoints of other
// threads neither take the fault nor move the count.
void failAtOwnWrite(long n);
// Whether the fault failAtOwnWrite armed on this thread is still to come.
bool ownFaultPending();
// From now on the switches above count and strike every change to a file under `folder`, whoever
// makes it (the engine, an INI file, the program's other libraries: also write and writev), as a
// shop's process dies at any of its writes; changes under `spared` (another device's files, as the
// simulated printer's) are neither counted nor struck, nor is anything outside `folder`. An empty
// folder counts the engine's changes again. Set it before the writes it counts start.
void countEveryFileUnder(const std::string& folder, const std::string& spared = "");
// While on, only the calling thread's changes move the count, so that a background checkpoint's
// timing moves no fault; once the count reaches a kill or a full disk, every thread's changes
// take it. Off (from the thread that set it) counts every thread's again.
void countOnlyThisThread(bool on);

// What the engine's calls cost the disk, counted here the same whatever the disk's speed (and when
// syncs are skipped): fdatasync/fsync calls and bytes given to pwrite since the process started,
// by every thread (the background checkpoints too), or by the calling thread only.
long syncsSoFar();
long long bytesWrittenSoFar();
long ownSyncsSoFar();
// Every fdatasync/fsync of the process, whoever calls it (the engine, an INI file's save, a
// library), since the process started.
long processSyncsSoFar();

}  // namespace paradox::crashtest
