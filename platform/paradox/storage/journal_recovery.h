// Recovery of a table's journal: rolling back, redoing, settling a log (internal to the storage
// layer).
#pragma once

#include <cstdint>
#include <string>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox::journal {

constexpr uint64_t kNoGroup = ~0ull;        // recovery undoes no group it need not
constexpr uint64_t kLastGroup = ~0ull - 1;  // recovery undoes the last group whatever it says

// Puts the table files in the state the journal's committed writes leave them in and spends it.
// Redo groups are written again (they committed when synced); a last check-only group stands when
// its check matches the files; the group that starts at rollBackFrom, and a last group that is
// incomplete or does not match, are undone. A transaction's group commits when its super-journal
// says so and is undone otherwise.
void Recover(Env& env, const std::string& journalPath, uint64_t rollBackFrom);
// A log whose groups are all in the table files: the files reach the disk, then it is spent.
// keepNaming: a log that ends naming the log of a living super-journal keeps that naming alone.
void SyncAndSpend(Env& env, const std::string& journalPath, bool keepNaming = false);
// While one lives on this thread, a super-journal's log read to settle one table serves the next
// ones. Only for a log that no longer grows: a retiring super-journal settling its tables.
class SuperLogsReadOnce {
 public:
  SuperLogsReadOnce();
  ~SuperLogsReadOnce();
  SuperLogsReadOnce(const SuperLogsReadOnce&) = delete;
  SuperLogsReadOnce& operator=(const SuperLogsReadOnce&) = delete;

 private:
  bool mine_ = false;  // an outer one on this thread keeps them otherwise
};
// Settles a live journal; the caller holds the write lock.
void Settle(Env& env, TableLockFile& locks, LockOwner owner, const std::string& journalPath);

// Releases, at the end of a scope, the write lock taken for owner.
struct WriteHeld {
  TableLockFile& l;
  LockOwner o;
  ~WriteHeld() { l.unlockWrite(o); }
};

}  // namespace paradox::journal
