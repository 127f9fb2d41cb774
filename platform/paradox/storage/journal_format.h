// The journal's format: its records, their checks, and reading a journal back (internal to the
// storage layer).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/util/coding.h"

// Journal layout (little-endian), from kJournalOffset in the table's lock file:
//   header: "VOZJRNL3", salt u64, super-journal path length u32, the path (relative to the
//           journal's folder, empty when standalone), checksum u64
//   records: type u8, file index u32, value u64, length u32, data, checksum u64
//     kFileExisting / kFileNew: a table file (data = its name, value = its original size)
//     kPage: before-image (value = offset)
//     kCheck: a changed file's outcome (value = final size, data = {offset u64, length u64,
//             hash u64} per range written)
//     kAfter: after-image (value = offset), in a group that can be redone
//     kGroupSuper: the group is a transaction's (data = its super-journal, as in the header)
//     kCheckEnd: every changed file has its kCheck (value = their number; file index 1 when the
//             group carries the after-images of all it wrote)
//     kExternal: the table's next redo groups lie in a super-journal's log (data = its path, value =
//             the first of its transactions they belong to); a group of its own
// A super-journal's log (from kSuperLogOffset in it) has the same header and records; each group
// starts with kGroupOf (data = the table journal it belongs to, value = the transaction), and a
// transaction committed once its kCommit record (value = the transaction) follows its groups.
// One write is one group of records ending with kCheckEnd. A journal holds one group, or (a log)
// several redo groups of standalone writes one after another, each synced before its table files
// were written and none of them synced in the table yet.
// Checksums and hashes are salted with the header's salt, so bytes left from an older journal never
// pass. Recovery stops at the first record that does not check: the table was never touched past
// it, since the journal is synced before every change it covers. A spent journal has its magic
// cleared; the space is written over by the next write.

namespace paradox::journal {

inline constexpr char kMagic[8] = {'V', 'O', 'Z', 'J', 'R', 'N', 'L', '3'};
// Journals of the earlier version ("VOZJRNL2") are still recovered: in those a transaction's group
// never had a check, and committed once its super-journal was gone.
inline bool IsJournalMagic(const void* p) {
  return std::memcmp(p, kMagic, 7) == 0 &&
         (static_cast<const char*>(p)[7] == '2' || static_cast<const char*>(p)[7] == '3');
}
inline constexpr uint8_t kFileExisting = 1;
inline constexpr uint8_t kFileNew = 2;
inline constexpr uint8_t kPage = 3;
inline constexpr uint8_t kCheck = 4;
inline constexpr uint8_t kCheckEnd = 5;
inline constexpr uint8_t kAfter = 6;
inline constexpr uint8_t kGroupSuper = 7;  // first record of a transaction's group on the end of a log
inline constexpr uint8_t kExternal = 8;
inline constexpr uint8_t kGroupOf = 9;
inline constexpr uint8_t kCommit = 10;
// Where a super-journal's log starts (its commit slots and its list of journals come first).
inline constexpr uint64_t kSuperLogOffset = 64 * 1024;
inline constexpr uint64_t kChunk = 64 * 1024;
inline constexpr size_t kRecordHead = 1 + 4 + 8 + 4;

inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void Put64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline uint32_t Get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint64_t Get64(const unsigned char* p) { return codec::Le64(p); }

// A 64-bit hash over the salt and then the bytes, fed in pieces of any length: FNV-style steps
// over 8-byte words (each step a bijection of the state, so bytes that differ in one word always
// give another hash), a word at a time for speed.
struct RangeHash {
  uint64_t h;
  unsigned char tail[8];
  size_t tailLen = 0;
  explicit RangeHash(uint64_t salt) : h(14695981039346656037ull ^ salt) { h *= kPrime; }
  static constexpr uint64_t kPrime = 1099511628211ull;
  void word(uint64_t w) { h = (h ^ w) * kPrime; }
  void add(const void* data, size_t n) {
    auto p = static_cast<const unsigned char*>(data);
    while (n > 0 && tailLen > 0 && tailLen < 8) {
      tail[tailLen++] = *p++;
      --n;
      if (tailLen == 8) {
        word(Get64(tail));
        tailLen = 0;
      }
    }
    for (; n >= 8; p += 8, n -= 8) word(Get64(p));
    for (; n > 0; --n) tail[tailLen++] = *p++;
  }
  uint64_t value() const {
    uint64_t v = h;
    for (size_t i = 0; i < tailLen; ++i) v = (v ^ tail[i]) * kPrime;
    v = (v ^ tailLen) * kPrime;
    return v ^ (v >> 29);
  }
};

uint64_t Checksum(uint64_t salt, std::string_view bytes);

// Appends one record, checksummed with salt, to buf.
void AppendRecord(std::string& buf, uint64_t salt, uint8_t type, uint32_t index, uint64_t value, const void* data,
                  uint32_t n);
// The group that names a super-journal's log (superRel: from the journal's folder) from
// transaction tx on.
std::string PointerGroup(uint64_t salt, const std::string& superRel, uint64_t tx);
// A journal's header: magic, salt, the super-journal it names (relative), checksum.
std::string JournalHeader(uint64_t salt, const std::string& superRel);

// rel against the journal's folder dir (an absolute rel stays as it is).
std::string Against(const std::string& dir, const std::string& rel);

struct FileRec {
  std::string path;
  bool existed = true;
  uint64_t originalSize = 0;
};
using Page = JournalPage;
struct Check {
  uint32_t index;
  uint64_t finalSize;
  std::string ranges;  // {offset u64, length u64, hash u64}...
};
// The records of one write.
struct Group {
  uint64_t start = 0;  // offset of its first record in the lock file
  std::map<uint32_t, FileRec> files;
  std::vector<Page> pages;   // before-images
  std::vector<Page> afters;  // after-images (redo groups)
  std::vector<Check> checks;
  bool checked = false;   // kCheckEnd seen, with every kCheck before it
  bool redo = false;      // ... and it carries the after-images of everything written
  std::string superPath;  // the super-journal of the transaction that wrote it, if any
  uint64_t superTx = 0;   // ... and that transaction's number in it (0: an older journal's)
  std::string external;   // kExternal: the super-journal whose log holds the next groups
  uint64_t externalFrom = 0;
  std::string member;      // in a super-journal's log: the table journal the group belongs to
  uint64_t memberTx = 0;   // ... and its transaction
  bool fromSuper = false;  // taken from a super-journal's log: committed, only ever redone
};
struct ParsedJournal {
  bool valid = false;
  int version = 3;
  uint64_t salt = 0;
  std::string superRel;
  std::vector<Group> groups;
  // A record that fails its checksum with whole groups of this journal after it is damage, not the
  // end of the log: damagedAt is where it lies, and later holds the groups found after it.
  bool damaged = false;
  uint64_t damagedAt = 0;
  std::vector<Group> later;
  std::set<uint64_t> committed;  // a super-journal's log: the transactions with their kCommit
};

// The journal region of the file (empty when there is none).
std::string ReadJournalRegion(Env& env, const std::string& journalPath, uint64_t at = kJournalOffset);
// The journal that starts at `at` in the file (a super-journal's log: kSuperLogOffset).
ParsedJournal ParseJournal(Env& env, const std::string& journalPath, uint64_t at = kJournalOffset);
// Clears the journal's mark, so nobody takes it for a live one; synced when asked.
void SpendJournal(Env& env, const std::string& journalPath, bool sync);
// True when every file the group checks holds exactly what the write left in it.
bool ChecksMatch(Env& env, uint64_t salt, const Group& j);

}  // namespace paradox::journal
