// The checkpointer: syncs a log's table files some time after its last write, and every log still
// waiting at exit (internal to the storage layer).
#pragma once

#include <memory>
#include <string>

#include "platform/paradox/lockfile.h"

namespace paradox::journal {

// The table's log is checkpointed a short while from now (again later while a writer holds it).
void ScheduleCheckpoint(const std::shared_ptr<TableLockFile>& locks, const std::string& tablePath);

}  // namespace paradox::journal
