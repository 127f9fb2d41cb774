// The checkpointer: syncs a log's table files some time after its last write, and every log still
// waiting at exit (internal to the storage layer).
#pragma once

#include <memory>
#include <string>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox::journal {

// The table's log is checkpointed a short while from now (again later while a writer holds it);
// unless `soon`, no sooner than a spacing after its last checkpoint.
void ScheduleCheckpoint(const std::shared_ptr<TableLockFile>& locks, const std::string& tablePath, bool soon = false);

// Called by a file layer before it goes: its tables' pending checkpoints are dropped (their logs
// stay for the next opener), and one under way is waited for.
void DropCheckpoints(Env& env);

// Syncs the table's log into its files and spends it, unless a writer holds the table (then
// ETableLocked) or the log needs recovery (left for its next opener). lockPath: its lock file.
// keepNaming: as SyncAndSpend's.
void CheckpointIfIdle(Env& env, const std::weak_ptr<TableLockFile>& locks, const std::string& lockPath,
                      bool keepNaming = false);

}  // namespace paradox::journal
