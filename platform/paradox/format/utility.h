#pragma once
// Primitives for the table utility: a physical scan that salvages records whatever
// the block chain says, rebuild of a table (and of its indexes) from them, and pack.
// Each runs as one atomic journaled change under the table's exclusive use, reports
// progress through a callback that may cancel (errc::Cancelled), and replaces the
// contents of the table's files, never the lock file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/paradox/format/table.h"

namespace paradox {

// Runs `read` on the table's files as every reader of the engine reads them: under the table's read
// lock, after a dead writer's journal was put back, never another station's write half done. For
// a utility that reads a table's files before (or without) opening the table.
void ReadUnderReadLock(Env& env, const std::string& dbPath, const std::function<void()>& read);

struct SalvageResult {
  std::vector<std::vector<uint8_t>> records;  // in the order found
  uint32_t blocksRead = 0;
  uint32_t blocksSkipped = 0;  // free, empty or unreadable blocks
  // The slots of blocks whose own header is damaged, as bytes (record-sized, not blank): they
  // cannot be told from rows, so a repair keeps them aside instead of dropping them.
  std::vector<std::vector<uint8_t>> unreadable;
  int blockSize = 0;          // the size the scan read the blocks with
  uint16_t headerSize = 0;    // where the scan found the first block
  uint32_t chainRecords = 0;  // rows along the chain the blocks' own links show
};

// Reads every data block of the .DB (needs a readable header), where the file's own geometry
// puts them (geometry.h), whatever the header's words say.
SalvageResult SalvageRecords(Table& t, ProgressFn progress = nullptr);

struct RebuildResult {
  uint32_t kept = 0;
  uint32_t keyViolations = 0;  // records whose key repeated one already kept
  uint32_t badBlobs = 0;       // blob fields blanked because their value was unreadable
};

// Rewrites the table from the salvaged records: blocks in key order, .PX, secondary
// indexes and blobs anew, the header's layout words from the file's geometry. Records
// repeating a key go to `keyViolationsPath` (an unkeyed table of the same fields, created
// when given) and are left out. Nothing is written, and ECorruptTable is raised, when the
// rebuild would keep fewer rows than the chain the file's blocks show.
RebuildResult RebuildTable(Table& t, const std::string& keyViolationsPath = "", ProgressFn progress = nullptr);
// Rebuilds only the .PX and the secondary indexes from the data blocks.
void RebuildIndexes(Table& t, ProgressFn progress = nullptr);
// Replaces every row by `rows` (in key order when keyed; EKeyViolation for a repeated
// key): the bulk load behind restructures and benchmarks. Blob fields load blank.
void ReplaceRows(Table& t, std::vector<Record> rows, ProgressFn progress = nullptr);
// Packs: blocks filled to seven eighths (room for inserts), no free blocks, blobs rewritten
// without the space of old values.
void PackTable(Table& t, ProgressFn progress = nullptr);

}  // namespace paradox
