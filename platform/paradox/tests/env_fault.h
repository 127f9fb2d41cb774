// An in-memory file system for tests: injects I/O errors, a full disk, read-only folders and power
// loss (everything not synced is dropped).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/paradox/storage/env.h"

namespace paradox {

class FaultEnv : public Env {
 public:
  FaultEnv();
  ~FaultEnv() override;

  std::unique_ptr<File> open(const std::string& path, bool create, bool readOnly) override;
  bool exists(const std::string& path) override;
  bool existsExact(const std::string& path) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void syncDir(const std::string& dir) override;
  std::vector<std::string> listDir(const std::string& dir) override;
  std::string resolve(const std::string& path) override;
  // Changes with every restart(); every folder is local.
  std::string bootId() override;
  bool localFolder(const std::string&) override { return true; }

  // The n-th File::write from now fails with EIO (0 = off).
  void failWriteAt(long n);
  // The n-th File::write from now and every later one fail with EIO (0 = off): a disk gone bad.
  void failWritesFrom(long n);
  // The disk is full from the n-th File::write from now on: that write and every later one that
  // would grow the files fail with ENOSPC (0 = off).
  void fillDiskAt(long n);
  // The three above count (and strike) every change of a file or folder entry (write, truncate,
  // remove, rename), as crashtest::failAtWrite does, instead of File::write only.
  void countEveryChange(bool on);
  // True once the armed write or sync fault has been reached, or the power lost.
  bool faultStruck() const;
  // The n-th File::sync/syncDir from now fails with EIO (0 = off). thenEveryChange: the disk went
  // bad there, and every later change (a file made, written, truncated, removed or renamed) and
  // sync fails too, until the fault is cleared.
  void failSyncAt(long n, bool thenEveryChange = false);
  // Writes that would grow the total of all files past this many bytes fail with ENOSPC (-1 = off).
  void setCapacity(long long bytes);
  // Creating, writing, removing or renaming anything in dir fails with EACCES.
  void setReadOnlyDir(const std::string& dir, bool readOnly);
  // Every mutating call (write/truncate/remove/rename, and sync/syncDir) from now on counts; after the n-th the
  // machine "loses power": powerLost() turns true and every later call throws EIOError (0 = off).
  void powerLossAfter(long n);
  bool powerLost() const;
  // Power comes back: every file and folder entry returns to its last synced state, all locks are
  // gone, Files opened before stay dead (their calls throw). Clears every injected fault.
  // With a non-zero seed, each file's content and each folder entry independently either keeps
  // what was not synced (the system had written it back on its own) or loses it, as the seed picks.
  void restart(uint64_t seed = 0);
  // Mutating calls counted so far.
  long mutations() const;

  // Direct access for assertions (current, not synced, content).
  std::string contents(const std::string& path);
  void setContents(const std::string& path, const std::string& data);  // written and synced

  struct Node;
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace paradox
