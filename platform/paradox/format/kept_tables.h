// What an open table loaded of its files (the block chains of the .DB and its secondary indexes,
// the images of their indexes), kept when the table object goes, so that opening the table again
// reads no index whole while nobody changed it. Taken back only when the table's change sequence,
// its header bytes and the stamp of every file kept are still as they were at the close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/paradox/format/table_impl.h"

namespace paradox {

struct KeptTable {
  uint64_t seq = 0;  // the change sequence the loaded state matches
  std::vector<std::pair<std::string, FileStamp>> stamps;
  // Each stamped file held open while kept: its inode cannot go to a file made later, so a file
  // made anew at the path (a copy put back, a restore) never passes for the one kept.
  std::vector<std::shared_ptr<File>> held;
  // The table's lock file object, kept open too (no locks held): the next open finds it in the
  // lock files' registry instead of opening and mapping the file again.
  std::shared_ptr<TableLockFile> locks;
  std::unique_ptr<BlockFile> db;
  std::unique_ptr<PxIndex> px;
  std::vector<SecondaryIndex> secs;

  // The held file of `path` while the table's change sequence is `seqNow` (read under the read
  // lock) and every file kept is still the one at its path, as stamped; null otherwise.
  // `pathNow`: the stamp of `path` just taken, when the caller has it.
  File* heldFileIfCurrent(Env& env, uint64_t seqNow, const std::string& path, const FileStamp* pathNow = nullptr) const;
  // After that, true while the .DB's header is `header` (TableHeader::raw), as loaded.
  bool current(const std::vector<uint8_t>& header) const;
};

// The state of `t` as it closes, when it is the table as it stands and can be checked later (a
// header with an update stamp); null otherwise. Moves the state out of `t`. A sound table that no
// writer of the engine ever changed (no change sequence) leaves only its lock file object.
std::unique_ptr<KeptTable> KeepState(TableImpl& t);

// Held per process, a few tables at most (the oldest goes first); a forked child starts without.
void KeepTable(Env& env, const std::string& path, std::unique_ptr<KeptTable> kept);
// The state kept for the table at path, taken out of the store (null when none).
std::unique_ptr<KeptTable> TakeKeptTable(Env& env, const std::string& path);

}  // namespace paradox
