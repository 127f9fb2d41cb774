// The state slot of a table's lock file (kStateOffset, just before the journal): "VOZAPLD1", the
// log's salt, where its last group ends, the hash of the boot that wrote it, checksum. Written (not
// synced) once a redo group's writes are in the table files, cleared before the next write touches
// them: while it names the live log and this machine has not restarted since, the files hold every
// group and the log needs no recovery, only a checkpoint (sync the files, spend it) some time later.
#pragma once

#include <cstdint>
#include <string>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox::journal {

inline constexpr uint64_t kStateOffset = kJournalOffset - 64;
inline constexpr char kStateMagic[8] = {'V', 'O', 'Z', 'A', 'P', 'L', 'D', '1'};

// Env::localFolder, asked once per folder of the real file system (a folder does not move to
// another file system while the program runs).
bool LocalFolder(Env& env, const std::string& dir);
// This boot's identity as the slot stores it (0: unknown, so no slot vouches for anything).
uint64_t BootHash(Env& env);
std::string EncodeState(uint64_t salt, uint64_t end, uint64_t boot);

// What the lock file says of its journal, from one read of the state slot and the journal's head.
struct LogView {
  bool live = false;     // a journal not spent
  bool applied = false;  // ... a log whose every group is in the table files, since this boot
  uint64_t salt = 0;
  uint64_t end = 0;  // where its last group ends (when applied)
};
constexpr size_t kViewBytes = (kJournalOffset - kStateOffset) + 16;

LogView ViewOf(Env& env, const unsigned char* p, size_t n);
LogView ViewLog(Env& env, TableLockFile& locks);

}  // namespace paradox::journal
