#include "platform/paradox/journal.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <cstdlib>

#include "platform/paradox/errors.h"
#include "platform/paradox/fields.h"
#include "platform/paradox/superjournal.h"
#include "platform/paradox/transaction.h"

// Journal layout (little-endian), from kJournalOffset in the table's lock file:
//   header: "VOZJRNL2", salt u64, super-journal path length u32, the path (relative to the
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
// One write is one group of records ending with kCheckEnd. A journal holds one group, or (a log)
// several redo groups of standalone writes one after another, each synced before its table files
// were written and none of them synced in the table yet.
// Checksums and hashes are salted with the header's salt, so bytes left from an older journal never
// pass. Recovery stops at the first record that does not check: the table was never touched past
// it, since the journal is synced before every change it covers. A spent journal has its magic
// cleared; the space is written over by the next write.
//
// The state slot (kStateOffset, just before the journal): "VOZAPLD1", the log's salt, where its
// last group ends, the hash of the boot that wrote it, checksum. Written (not synced) once a redo
// group's writes are in the table files, cleared before the next write touches them: while it
// names the live log and this machine has not restarted since, the files hold every group and the
// log needs no recovery, only a checkpoint (sync the files, spend it) some time later.

namespace paradox {
namespace {

constexpr char kMagic[8] = {'V', 'O', 'Z', 'J', 'R', 'N', 'L', '3'};
// Journals of the earlier version ("VOZJRNL2") are still recovered: in those a transaction's group
// never had a check, and committed once its super-journal was gone.
bool IsJournalMagic(const void* p) {
  return std::memcmp(p, kMagic, 7) == 0 && (static_cast<const char*>(p)[7] == '2' || static_cast<const char*>(p)[7] == '3');
}
constexpr uint8_t kFileExisting = 1;
constexpr uint8_t kFileNew = 2;
constexpr uint8_t kPage = 3;
constexpr uint8_t kCheck = 4;
constexpr uint8_t kCheckEnd = 5;
constexpr uint8_t kAfter = 6;
constexpr uint8_t kGroupSuper = 7;  // first record of a transaction's group on the end of a log
constexpr uint64_t kStateOffset = kJournalOffset - 64;
constexpr char kStateMagic[8] = {'V', 'O', 'Z', 'A', 'P', 'L', 'D', '1'};
constexpr size_t kStateSize = 8 + 8 + 8 + 8 + 8;
// A write whose after-images pass this is synced in place instead of logged.
constexpr uint64_t kRedoGroupMax = 256 * 1024;
// A log that reaches this is checkpointed by the write that made it so.
constexpr uint64_t kRedoLogMax = 4 << 20;
// A log is checkpointed this long after its last write, so the table files do not stay unsynced.
constexpr auto kCheckpointDelay = std::chrono::milliseconds(250);
constexpr uint64_t kChunk = 64 * 1024;
constexpr size_t kRecordHead = 1 + 4 + 8 + 4;
constexpr size_t kMaxPending = 4 << 20;  // held-back writes past this go to the files early

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t Get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t Get64(const unsigned char* p) { return codec::Le64(p); }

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

uint64_t Checksum(uint64_t salt, std::string_view bytes) {
  RangeHash h(salt);
  h.add(bytes.data(), bytes.size());
  return h.value();
}


std::string Against(const std::string& dir, const std::string& rel) {
  if (!rel.empty() && rel[0] == '/') return rel;
  return NormalizePath(JoinPath(dir, rel));
}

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
  bool checked = false;  // kCheckEnd seen, with every kCheck before it
  bool redo = false;     // ... and it carries the after-images of everything written
  std::string superPath;  // the super-journal of the transaction that wrote it, if any
  uint64_t superTx = 0;   // ... and that transaction's number in it (0: an older journal's)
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
};

// The journal region of the file (empty when there is none).
std::string ReadJournalRegion(Env& env, const std::string& journalPath) {
  auto f = env.open(journalPath, false, true);
  const uint64_t size = f->size();
  if (size <= kJournalOffset) return {};
  std::string all(size - kJournalOffset, '\0');
  all.resize(f->read(kJournalOffset, all.data(), all.size()));
  return all;
}

ParsedJournal ParseJournal(Env& env, const std::string& journalPath) {
  ParsedJournal out;
  const std::string all = ReadJournalRegion(env, journalPath);
  auto p = reinterpret_cast<const unsigned char*>(all.data());
  const size_t n = all.size();
  if (n < 8 + 8 + 4 || !IsJournalMagic(p)) return out;
  out.version = p[7] - '0';
  const uint64_t salt = Get64(p + 8);
  const uint32_t superLen = Get32(p + 16);
  size_t pos = 20;
  if (superLen > n || pos + superLen + 8 > n) return out;
  if (Checksum(salt, all.substr(0, pos + superLen)) != Get64(p + pos + superLen)) return out;
  out.superRel = all.substr(pos, superLen);
  out.salt = salt;
  out.valid = true;
  pos += superLen + 8;
  const std::string dir = DirName(journalPath);
  // Parses whole records from pos into groups; returns where the first record that does not check
  // starts (n when the region ends cleanly).
  auto parse = [&](size_t pos, std::vector<Group>& groups) {
    Group g;
    g.start = kJournalOffset + pos;
    bool any = false;
    while (pos + kRecordHead + 8 <= n) {
      const uint8_t type = p[pos];
      const uint32_t index = Get32(p + pos + 1);
      const uint64_t value = Get64(p + pos + 5);
      const uint32_t len = Get32(p + pos + 13);
      if (len > n || pos + kRecordHead + len + 8 > n) break;
      if (Checksum(salt, std::string_view(all).substr(pos, kRecordHead + len)) != Get64(p + pos + kRecordHead + len)) break;
      std::string data = all.substr(pos + kRecordHead, len);
      const size_t at = pos;
      pos += kRecordHead + len + 8;
      any = true;
      if (type == kFileExisting || type == kFileNew) {
        g.files[index] = {Against(dir, data), type == kFileExisting, value};
      } else if (type == kPage) {
        g.pages.push_back({index, value, std::move(data)});
      } else if (type == kAfter) {
        g.afters.push_back({index, value, std::move(data)});
      } else if (type == kGroupSuper) {
        SuperRef ref = ParseSuperRef(Against(dir, data));
        g.superPath = std::move(ref.path);
        g.superTx = ref.tx;
      } else if (type == kCheck) {
        g.checks.push_back({index, value, std::move(data)});
      } else if (type == kCheckEnd) {
        g.checked = value == g.checks.size();
        g.redo = g.checked && index == 1;
        groups.push_back(std::move(g));
        any = false;
        if (!groups.back().checked) return n;
        g = Group();
        g.start = kJournalOffset + pos;
      } else {
        pos = at;
        break;
      }
    }
    if (any) groups.push_back(std::move(g));
    return pos;
  };
  const size_t bad = parse(pos, out.groups);
  // A log is written in order and never shortened under one salt, so a group-ending record of this
  // salt past a bad record, followed by another record of this salt, proves the bad one damaged.
  // Only end-of-group records are looked for: they have no data, so the scan stays linear.
  for (size_t q = bad + 1; q + 2 * (kRecordHead + 8) <= n; ++q) {
    if (p[q] != kCheckEnd || Get32(p + q + 13) != 0) continue;
    if (Checksum(salt, std::string_view(all).substr(q, kRecordHead)) != Get64(p + q + kRecordHead)) continue;
    std::vector<Group> later;
    parse(q + kRecordHead + 8, later);
    if (later.empty()) break;
    out.damaged = true;
    out.damagedAt = kJournalOffset + bad;
    out.later = std::move(later);
    break;
  }
  if (!out.superRel.empty() && !out.groups.empty() && out.groups[0].superPath.empty()) {
    SuperRef ref = ParseSuperRef(Against(dir, out.superRel));
    out.groups[0].superPath = std::move(ref.path);
    out.groups[0].superTx = ref.tx;
  }
  return out;
}

// Clears the journal's mark, so nobody takes it for a live one; synced when asked.
void SpendJournal(Env& env, const std::string& journalPath, bool sync) {
  auto f = env.open(journalPath, false, false);
  char head[8] = {};
  if (f->read(kJournalOffset, head, 8) != 8 || !IsJournalMagic(head)) return;
  std::memset(head, 0, 8);
  f->write(kJournalOffset, head, 8);
  if (f->size() > kJournalOffset + kKeptJournal) f->truncate(kJournalOffset);
  if (sync) f->sync();
}

// True when every file the group checks holds exactly what the write left in it.
bool ChecksMatch(Env& env, uint64_t salt, const Group& j) {
  if (!j.checked) return false;
  std::string buf;
  for (auto& c : j.checks) {
    auto fr = j.files.find(c.index);
    if (fr == j.files.end() || !env.existsExact(fr->second.path)) return false;
    auto f = env.open(fr->second.path, false, true);
    if (f->size() != c.finalSize) return false;
    auto p = reinterpret_cast<const unsigned char*>(c.ranges.data());
    for (size_t at = 0; at + 24 <= c.ranges.size(); at += 24) {
      const uint64_t off = Get64(p + at), len = Get64(p + at + 8);
      RangeHash h(salt);
      for (uint64_t done = 0; done < len;) {
        buf.resize(size_t(std::min<uint64_t>(kChunk, len - done)));
        if (f->read(off + done, buf.data(), buf.size()) != buf.size()) return false;
        h.add(buf.data(), buf.size());
        done += buf.size();
      }
      if (h.value() != Get64(p + at + 16)) return false;
    }
  }
  return true;
}

}  // namespace

uint64_t NewSalt() {
  static std::mutex mu;
  static std::mt19937_64 rng;
  static std::atomic<bool> seeded{false};
  static const bool once = [] {
    // Seeded again in a forked child: two processes must never draw alike.
    ::pthread_atfork(nullptr, nullptr, [] { seeded = false; });
    return true;
  }();
  (void)once;
  std::lock_guard<std::mutex> g(mu);
  if (!seeded) {
    seeded = true;
    rng.seed(std::random_device{}() ^
             static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             static_cast<uint64_t>(::getpid()));
  }
  return rng();
}

uint64_t SaltedHash(uint64_t salt, std::string_view bytes) { return Checksum(salt, bytes); }

std::string JournalPathFor(const std::string& tablePath) { return TableLockFile::PathFor(tablePath); }

bool JournalIsLive(Env& env, const std::string& journalPath, const std::string& superPath) {
  if (!env.existsExact(journalPath)) return false;
  const std::string want = NormalizePath(superPath);
  {
    std::string head(20, '\0');
    auto f = env.open(journalPath, false, true);
    head.resize(f->read(kJournalOffset, head.data(), head.size()));
    if (head.size() < 8 || !IsJournalMagic(head.data())) return false;
    if (superPath.empty()) return true;
    if (head.size() < 20) return false;
    const uint32_t len = Get32(reinterpret_cast<const unsigned char*>(head.data()) + 16);
    if (len <= 4096) {
      std::string rel(len, '\0');
      if (f->read(kJournalOffset + 20, rel.data(), len) == len &&
          ParseSuperRef(Against(DirName(journalPath), rel)).path == want)
        return true;
    }
  }
  // A transaction's group may also lie on the end of a log.
  for (auto& g : ParseJournal(env, journalPath).groups)
    if (g.superPath == want) return true;
  return false;
}

// ---- the state slot ----

namespace {

constexpr uint64_t kNoGroup = ~0ull;        // recovery undoes no group it need not
constexpr uint64_t kLastGroup = ~0ull - 1;  // recovery undoes the last group whatever it says

// Env::localFolder, asked once per folder of the real file system (a folder does not move to
// another file system while the program runs).
bool LocalFolder(Env& env, const std::string& dir) {
  if (&env != Env::Default()) return env.localFolder(dir);
  static std::mutex mu;
  static std::map<std::string, bool> known;
  {
    std::lock_guard<std::mutex> g(mu);
    auto it = known.find(dir);
    if (it != known.end()) return it->second;
  }
  const bool local = env.localFolder(dir);
  std::lock_guard<std::mutex> g(mu);
  known.emplace(dir, local);
  return local;
}

uint64_t BootHash(Env& env) {
  const std::string id = env.bootId();
  if (id.empty()) return 0;
  const uint64_t h = Checksum(0x626f6f74, id);
  return h ? h : 1;
}

std::string EncodeState(uint64_t salt, uint64_t end, uint64_t boot) {
  std::string s(kStateMagic, 8);
  Put64(s, salt);
  Put64(s, end);
  Put64(s, boot);
  Put64(s, Checksum(salt, s));
  return s;
}

// What the lock file says of its journal, from one read of the state slot and the journal's head.
struct LogView {
  bool live = false;     // a journal not spent
  bool applied = false;  // ... a log whose every group is in the table files, since this boot
  uint64_t salt = 0;
  uint64_t end = 0;  // where its last group ends (when applied)
};
constexpr size_t kViewBytes = (kJournalOffset - kStateOffset) + 16;

LogView ViewOf(Env& env, const unsigned char* p, size_t n) {
  LogView v;
  constexpr size_t head = kJournalOffset - kStateOffset;
  if (n < kViewBytes || !IsJournalMagic(p + head)) return v;
  v.live = true;
  v.salt = Get64(p + head + 8);
  if (std::memcmp(p, kStateMagic, 8) != 0 || Get64(p + 8) != v.salt) return v;
  if (Checksum(v.salt, std::string_view(reinterpret_cast<const char*>(p), 32)) != Get64(p + 32)) return v;
  const uint64_t boot = BootHash(env);
  if (boot == 0 || Get64(p + 24) != boot) return v;
  v.applied = true;
  v.end = Get64(p + 16);
  return v;
}

LogView ViewLog(Env& env, TableLockFile& locks) {
  unsigned char buf[kViewBytes];
  return ViewOf(env, buf, locks.readBytes(kStateOffset, buf, sizeof buf));
}

// Table files of a recovery, each opened once; missing ones are left alone.
class FileSet {
 public:
  explicit FileSet(Env& env) : env_(env) {}
  File* get(const std::string& path) {
    auto it = open_.find(path);
    if (it != open_.end()) return it->second.get();
    if (!env_.existsExact(path)) return nullptr;
    return (open_[path] = env_.open(path, false, false)).get();
  }
  void remove(const std::string& path) {
    open_.erase(path);
    if (env_.existsExact(path)) {
      env_.remove(path);
      removed_ = true;
    }
  }
  // Every file the journal names that still exists reaches the disk.
  void syncAll(const ParsedJournal& j, const std::string& dir) {
    bool created = removed_;
    std::set<std::string> paths;
    for (auto& g : j.groups)
      for (auto& [index, fr] : g.files) {
        if (!fr.existed) created = true;
        paths.insert(fr.path);
      }
    for (auto& p : paths)
      if (File* f = get(p)) f->sync();
    if (created) env_.syncDir(dir);
  }

 private:
  Env& env_;
  std::map<std::string, std::unique_ptr<File>> open_;
  bool removed_ = false;
};

void Undo(const Group& g, FileSet& files, std::map<std::string, uint64_t>& sizes) {
  for (auto& page : g.pages) {
    auto fr = g.files.find(page.index);
    if (fr == g.files.end() || !fr->second.existed) continue;
    if (File* f = files.get(fr->second.path)) f->write(page.off, page.data.data(), page.data.size());
  }
  for (auto& [index, fr] : g.files) {
    if (!fr.existed) {
      files.remove(fr.path);
      sizes.erase(fr.path);
    } else {
      sizes[fr.path] = fr.originalSize;
    }
  }
}

// Ranges of each file (by path) that recovery leaves as they are: start -> end.
using Mask = std::map<std::string, std::map<uint64_t, uint64_t>>;

// The ranges a group's check covers: what the write changed.
Mask WrittenBy(const Group& g) {
  Mask m;
  for (auto& c : g.checks) {
    auto fr = g.files.find(c.index);
    if (fr == g.files.end()) continue;
    auto p = reinterpret_cast<const unsigned char*>(c.ranges.data());
    for (size_t at = 0; at + 24 <= c.ranges.size(); at += 24)
      m[fr->second.path][Get64(p + at)] = Get64(p + at) + Get64(p + at + 8);
  }
  return m;
}

// Writes data at off, except where the mask keeps the file as it is.
void WriteUnmasked(File& f, const std::map<uint64_t, uint64_t>* keep, uint64_t off, const std::string& data) {
  uint64_t at = off;
  const uint64_t end = off + data.size();
  if (keep) {
    auto it = keep->upper_bound(at);
    if (it != keep->begin()) --it;
    for (; it != keep->end() && it->first < end; ++it) {
      if (it->second <= at) continue;
      if (it->first > at) f.write(at, data.data() + (at - off), it->first - at);
      at = std::max(at, it->second);
      if (at >= end) return;
    }
  }
  if (at < end) f.write(at, data.data() + (at - off), end - at);
}

void Redo(const Group& g, FileSet& files, const Mask& mask) {
  for (auto& a : g.afters) {
    auto fr = g.files.find(a.index);
    if (fr == g.files.end()) continue;
    auto m = mask.find(fr->second.path);
    if (File* f = files.get(fr->second.path)) WriteUnmasked(*f, m == mask.end() ? nullptr : &m->second, a.off, a.data);
  }
}

// The sizes a group that stands leaves its files at.
void SizesAfter(const Group& g, std::map<std::string, uint64_t>& sizes) {
  for (auto& c : g.checks) {
    auto fr = g.files.find(c.index);
    if (fr != g.files.end()) sizes[fr->second.path] = c.finalSize;
  }
}

std::mutex gNotesMu;
std::map<std::string, std::string>& Notes() {
  static auto* notes = new std::map<std::string, std::string>;
  return *notes;
}
void NoteRecovery(const std::string& journalPath, const std::string& text) {
  std::lock_guard<std::mutex> g(gNotesMu);
  Notes()[journalPath] = text;
}

// Puts the table files in the state the journal's committed writes leave them in and spends it.
// Redo groups are written again (they committed when synced); a last check-only group stands when
// its check matches the files; the group that starts at rollBackFrom, and a last group that is
// incomplete or does not match, are undone. A transaction's group commits when its super-journal
// is gone and is undone otherwise.
void Recover(Env& env, const std::string& journalPath, uint64_t rollBackFrom) {
  if (!env.existsExact(journalPath)) return;
  ParsedJournal j = ParseJournal(env, journalPath);
  const std::string dir = DirName(journalPath);
  if (!j.valid) {
    // The header never reached the disk, so neither did any change.
    SpendJournal(env, journalPath, true);
    return;
  }
  // A transaction's group committed when its super-journal says so (or is gone); until then the
  // transaction did not commit (and its group is the journal's last: it held the write lock).
  // Only a journal's last group can be one that stands without after-images (a larger write, or a
  // transaction's, synced in place): it ends the log. Whether it stands is decided first, on the
  // files as they are; the redo groups before it then leave the ranges it wrote alone.
  // Damage inside the log: what lies before it is older than every group after it, so nothing of
  // it is written again (it could only put older bytes over newer ones), and the damaged group is
  // neither redone nor undone. The groups after the damage are settled as a log of their own.
  std::vector<Group> before;
  if (j.damaged) {
    NoteRecovery(journalPath, "registro de alterações danificado em " + std::to_string(j.damagedAt) + ": " +
                                  std::to_string(j.groups.size()) + " grupo(s) anteriores deixados como estão, " +
                                  std::to_string(j.later.size()) + " grupo(s) posteriores recuperados");
    before = std::move(j.groups);
    j.groups = std::move(j.later);
  }
  std::vector<bool> superLive(j.groups.size());
  for (size_t i = 0; i < j.groups.size(); ++i)
    superLive[i] = !j.groups[i].superPath.empty() && !SuperCommitted(env, {j.groups[i].superPath, j.groups[i].superTx});
  // A transaction's group gets its check at commit, before the commit point: one without it never
  // committed, whether or not its super-journal (made at commit) exists.
  auto undone = [&](size_t i) {
    const Group& g = j.groups[i];
    return superLive[i] || (!g.superPath.empty() && !g.checked && j.version >= 3) || g.start == rollBackFrom ||
           (i + 1 == j.groups.size() && rollBackFrom == kLastGroup);
  };
  Mask keep;
  bool lastStands = false;
  if (!j.groups.empty()) {
    const size_t i = j.groups.size() - 1;
    const Group& g = j.groups[i];
    if (!undone(i) && !g.redo && (!g.superPath.empty() || ChecksMatch(env, j.salt, g))) {
      lastStands = true;
      keep = WrittenBy(g);
    }
  }
  FileSet files(env);
  std::map<std::string, uint64_t> sizes;  // what each file's size ends at
  std::vector<std::string> liveSupers;
  for (size_t i = 0; i < j.groups.size(); ++i) {
    const Group& g = j.groups[i];
    const bool last = i + 1 == j.groups.size();
    if (superLive[i]) liveSupers.push_back(g.superPath);
    if (undone(i) || (last && !g.redo && !lastStands)) {
      Undo(g, files, sizes);
    } else if (g.redo) {
      Redo(g, files, keep);
      SizesAfter(g, sizes);
    } else {
      SizesAfter(g, sizes);  // a check-only group that stands holds its files already (it synced them)
    }
  }
  // Sizes last: a redo group's size would cut off what a later group wrote past it.
  for (auto& [path, size] : sizes)
    if (File* f = files.get(path); f && f->size() != size) f->truncate(size);
  for (auto& g : before) j.groups.push_back(std::move(g));  // their files reach the disk too
  files.syncAll(j, dir);
  SpendJournal(env, journalPath, true);
  for (auto& sp : liveSupers) DropSuperIfOrphan(env, sp, true);
}

// A log whose groups are all in the table files: the files reach the disk, then it is spent.
void SyncAndSpend(Env& env, const std::string& journalPath) {
  ParsedJournal j = ParseJournal(env, journalPath);
  FileSet files(env);
  files.syncAll(j, DirName(journalPath));
  SpendJournal(env, journalPath, true);
}

// Releases, at the end of a scope, the write lock taken for owner.
struct WriteHeld {
  TableLockFile& l;
  LockOwner o;
  ~WriteHeld() { l.unlockWrite(o); }
};

// Settles a live journal; the caller holds the write lock.
void Settle(Env& env, TableLockFile& locks, LockOwner owner, const std::string& journalPath) {
  if (ViewLog(env, locks).applied) {
    SyncAndSpend(env, journalPath);
    return;
  }
  locks.lockReadersOut(owner);
  struct Out {
    TableLockFile& l;
    LockOwner o;
    ~Out() { l.unlockReadersOut(o); }
  } const out{locks, owner};
  // Before any byte changes: a reader serving the table from memory looks again.
  locks.advanceChangeSequence();
  Recover(env, journalPath, kNoGroup);
  locks.advanceChangeSequence();
}

// ---- the checkpointer: syncs a log's table files some time after its last write ----

struct Checkpoints {
  std::mutex mu;
  std::condition_variable cv;
  // Not owned: a table whose last user went is opened again when due (the process-wide lock object
  // must go with its last user, or it would outlive a removal of its file).
  struct Due {
    std::weak_ptr<TableLockFile> locks;
    std::string tablePath;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, Due> due;  // by lock file
  std::thread worker;
  bool stop = false;
};
Checkpoints* gCheckpoints = nullptr;  // one per process; a forked child starts its own
std::mutex gCheckpointsMu;

void CheckpointNow(TableLockFile& locks) {
  Env& env = locks.env();
  const LockOwner owner = NewLockOwner();
  if (!locks.tryLockWrite(owner)) throw ETableLocked("busy");
  const WriteHeld held{locks, owner};
  if (ViewLog(env, locks).applied) SyncAndSpend(env, locks.path());
}

void CheckpointDue(const Checkpoints::Due& d) {
  if (std::shared_ptr<TableLockFile> locks = d.locks.lock()) {
    CheckpointNow(*locks);
    return;
  }
  // Nobody here uses the table any more: its lock file is opened on its own (never created: a
  // table removed since has nothing left to sync) and its write region taken as any writer does.
  Env& env = *Env::Default();
  const std::string path = TableLockFile::PathFor(d.tablePath);
  std::unique_ptr<File> f;
  try {
    f = env.open(path, false, false);
  } catch (const ETableNotFound&) {
    return;
  }
  if (!f->tryLock(TableLockFile::kWriteRegion, 1, true)) throw ETableLocked("busy");
  unsigned char buf[kViewBytes];
  if (ViewOf(env, buf, f->read(kStateOffset, buf, sizeof buf)).applied) SyncAndSpend(env, path);
  f->unlock(TableLockFile::kWriteRegion, 1);
}

void CheckpointLoop(Checkpoints* c) {
  std::unique_lock<std::mutex> lk(c->mu);
  while (!c->stop) {
    if (c->due.empty()) {
      c->cv.wait(lk);
      continue;
    }
    auto next = c->due.begin();
    for (auto it = c->due.begin(); it != c->due.end(); ++it)
      if (it->second.at < next->second.at) next = it;
    if (next->second.at > std::chrono::steady_clock::now()) {
      c->cv.wait_until(lk, next->second.at);
      continue;
    }
    const std::string key = next->first;
    Checkpoints::Due d = std::move(next->second);
    c->due.erase(next);
    lk.unlock();
    bool again = false;
    try {
      CheckpointDue(d);
    } catch (const ETableLocked&) {
      again = true;  // a writer is at work; it reschedules, or this tries again
    } catch (...) {
      // Left for the next writer, reader or restart: the log stays recoverable.
    }
    lk.lock();
    if (again && !c->stop) {
      d.at = std::chrono::steady_clock::now() + kCheckpointDelay;
      c->due.try_emplace(key, std::move(d));
    }
  }
}

// At exit, every log still waiting is checkpointed, so a clean exit leaves none behind.
void StopCheckpoints() {
  Checkpoints* c;
  {
    std::lock_guard<std::mutex> g(gCheckpointsMu);
    c = gCheckpoints;
  }
  if (!c) return;
  {
    std::lock_guard<std::mutex> g(c->mu);
    c->stop = true;
  }
  c->cv.notify_all();
  if (c->worker.joinable()) c->worker.join();
  for (auto& [path, d] : c->due) {
    try {
      CheckpointDue(d);
    } catch (...) {
    }
  }
  c->due.clear();
}

void ScheduleCheckpoint(const std::shared_ptr<TableLockFile>& locks, const std::string& tablePath) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(StopCheckpoints);
    ::pthread_atfork([] { gCheckpointsMu.lock(); }, [] { gCheckpointsMu.unlock(); },
                     [] {
                       // The worker is not in the child; its tables' logs are the parent's to settle.
                       new (&gCheckpointsMu) std::mutex;
                       gCheckpoints = nullptr;
                     });
  });
  std::lock_guard<std::mutex> g(gCheckpointsMu);
  if (!gCheckpoints) {
    gCheckpoints = new Checkpoints;  // never freed: the worker may outlive static destructors
    gCheckpoints->worker = std::thread(CheckpointLoop, gCheckpoints);
  }
  Checkpoints* c = gCheckpoints;
  {
    std::lock_guard<std::mutex> cg(c->mu);
    if (c->stop) return;
    c->due[locks->path()] = Checkpoints::Due{locks, tablePath, std::chrono::steady_clock::now() + kCheckpointDelay};
  }
  c->cv.notify_all();
}

}  // namespace

// ---- recovery ----

std::string TakeRecoveryNote(const std::string& journalPath) {
  std::lock_guard<std::mutex> g(gNotesMu);
  auto it = Notes().find(journalPath);
  if (it == Notes().end()) return "";
  std::string text = std::move(it->second);
  Notes().erase(it);
  return text;
}

void RecoverJournal(Env& env, const std::string& journalPath, bool forceRollback) {
  Recover(env, journalPath, forceRollback ? kLastGroup : kNoGroup);
}

bool JournalNeedsRecovery(Env& env, TableLockFile& locks) {
  const LogView v = ViewLog(env, locks);
  return v.live && !v.applied;
}

bool CheckpointJournal(Env& env, TableLockFile& locks, const std::string& tablePath) {
  const std::string jp = JournalPathFor(tablePath);
  // A writer of this process at work (a transaction of this thread, say) owns the journal.
  if (!JournalIsLive(env, jp) || locks.writeHeldHere()) return false;
  const LockOwner owner = NewLockOwner();
  locks.lockWrite(owner);
  const WriteHeld held{locks, owner};
  if (!JournalIsLive(env, jp)) return false;
  Settle(env, locks, owner, jp);
  return true;
}

bool RecoverIfHot(Env& env, TableLockFile& locks, const std::string& tablePath) {
  const std::string jp = JournalPathFor(tablePath);
  if (!JournalIsLive(env, jp)) return false;
  const LockOwner owner = NewLockOwner();
  // A writer at work holds the write lock: its journal is not hot.
  if (!locks.tryLockWrite(owner)) return false;
  const WriteHeld held{locks, owner};
  if (!JournalIsLive(env, jp)) return false;
  const bool hot = !ViewLog(env, locks).applied;
  Settle(env, locks, owner, jp);
  return hot;
}

ReadGuard::ReadGuard(Env& env, TableLockFile& locks, const std::string& tablePath) : locks_(locks) {
  locks_.lockRead();
  sequence_ = locks_.changeSequence();
  // While this process holds the write lock the journal is its own writer's, never hot
  // (taking the write lock settles a dead writer's journal first).
  if (sequence_ != locks_.journalCleanAt && !locks_.writeHeldHere()) {
    if (JournalNeedsRecovery(env, locks_)) {
      locks_.unlockRead();
      RecoverIfHot(env, locks_, tablePath);
      locks_.lockRead();
      sequence_ = locks_.changeSequence();
    } else {
      locks_.journalCleanAt = sequence_;
    }
  }
}

ReadGuard::~ReadGuard() { locks_.unlockRead(); }

// ---- WriteTx ----

WriteTx::WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner)
    : env_(env), locks_(std::move(locks)), tablePath_(std::move(tablePath)), owner_(owner) {
  init();
}

WriteTx::WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner,
                 Transaction* tx, std::string superRelPath)
    : env_(env),
      locks_(std::move(locks)),
      tablePath_(std::move(tablePath)),
      owner_(owner),
      tx_(tx),
      superRel_(std::move(superRelPath)) {
  init();
}

void WriteTx::init() {
  journalPath_ = locks_->path();  // the lock file holds the journal
  const bool heldAlready = locks_->holdsWrite(owner_);
  locks_->lockWrite(owner_);
  writeHeld_ = true;
  try {
    // Taking the write lock afresh, any journal left here is a dead writer's, or a log of earlier
    // writes (held already, it may be this owner's own transaction's).
    if (!heldAlready) {
      const LogView v = ViewLog(env_, *locks_);
      if (v.live && v.applied && v.end < kRedoLogMax) {
        // This write goes on the end of the log.
        append_ = true;
        salt_ = v.salt;
        journalEnd_ = logStart_ = v.end;
      } else if (v.live) {
        Settle(env_, *locks_, owner_, journalPath_);
      }
    }
  } catch (...) {
    release();
    throw;
  }
}

WriteTx::~WriteTx() {
  if (locks_ && locks_->heldWrites == this) locks_->heldWrites = nullptr;
  if (ended_ || tx_) return;  // a transaction ends its members itself
  try {
    rollback();
  } catch (...) {
    // The journal stays hot; the next opener rolls it back.
    release();
  }
}

void WriteTx::start() {
  if (ended_) throw EParadox(ErrorCode::IO, "write after the end of its transaction: " + tablePath_);
  if (!readersOut_) {
    locks_->lockReadersOut(owner_);
    readersOut_ = true;
  }
  if (advancePending_) {
    locks_->advanceChangeSequence();
    advancePending_ = false;
  }
  if (!journal_ && append_) {
    journal_ = env_.open(journalPath_, false, false);  // the lock file exists while its object does
    journalSize_ = journal_->size();
    // The state no longer vouches for the table files once this write starts changing them.
    const char zero[8] = {};
    journal_->write(kStateOffset, zero, sizeof zero);
    if (tx_) appendRecord(kGroupSuper, 0, 0, superRel_.data(), static_cast<uint32_t>(superRel_.size()));
  } else if (!journal_) {
    salt_ = NewSalt();
    std::string head(kMagic, 8);
    Put64(head, salt_);
    Put32(head, static_cast<uint32_t>(superRel_.size()));
    head += superRel_;
    Put64(head, Checksum(salt_, head));
    journal_ = env_.open(journalPath_, false, false);
    journalSize_ = journal_->size();
    journalBuf_ = head;
    journalEnd_ = kJournalOffset + head.size();
    journalDirty_ = true;
  }
}

// One entry per file whatever the case of the name given, so a before-image is always the first.
const std::string& WriteTx::key(const std::string& path) {
  auto it = keys_.find(path);
  if (it == keys_.end()) it = keys_.emplace(path, locks_->storedName(path)).first;
  return it->second;
}

WriteTx::TFile& WriteTx::fileFor(const std::string& path) {
  auto it = files_.find(key(path));
  if (it != files_.end()) return it->second;
  start();
  TFile f;
  f.file = env_.open(path, false, false);
  f.originalSize = f.diskSize = f.file->size();
  f.index = static_cast<uint32_t>(files_.size());
  const std::string rel = RelativePath(DirName(journalPath_), f.file->path());
  appendRecord(kFileExisting, f.index, f.originalSize, rel.data(), static_cast<uint32_t>(rel.size()));
  return files_.emplace(key(path), std::move(f)).first->second;
}

void WriteTx::appendRecord(uint8_t type, uint32_t index, uint64_t value, const void* data, uint32_t n) {
  // Kept until the journal is synced, then written in one piece: the table changes they describe
  // all wait for that sync. Made in place at the end of that buffer.
  const size_t at = journalBuf_.size();
  journalBuf_.push_back(static_cast<char>(type));
  Put32(journalBuf_, index);
  Put64(journalBuf_, value);
  Put32(journalBuf_, n);
  journalBuf_.append(static_cast<const char*>(data), n);
  const uint64_t sum = Checksum(salt_, std::string_view(journalBuf_).substr(at));
  Put64(journalBuf_, sum);
  const size_t size = journalBuf_.size() - at;
  journalEnd_ += size;
  journalDirty_ = true;
  if (journalBuf_.size() > kChunk * 16) writeJournalBuffer();
}

void WriteTx::journalRange(TFile& f, uint64_t off, uint64_t len) {
  if (!f.existed) return;
  uint64_t end = std::min(off + len, f.originalSize);
  uint64_t pos = off;
  std::string buf;
  while (pos < end) {
    // Skip what is saved already; `it` is the first saved range starting after pos.
    auto it = f.saved.upper_bound(pos);
    if (it != f.saved.begin()) {
      auto prev = std::prev(it);
      if (prev->second > pos) {
        pos = prev->second;
        continue;
      }
    }
    uint64_t stop = end;
    if (it != f.saved.end()) stop = std::min(stop, it->first);
    stop = std::min(stop, pos + kChunk);
    if (defer_) {
      // Read and journaled only before a table byte changes (flushJournal): the file holds it
      // until then. A small write's (or transaction member's) redo group does without it.
      heldPages_.push_back({f.index, pos, stop - pos});
    } else {
      buf.resize(stop - pos);
      buf.resize(f.file->read(pos, buf.data(), buf.size()));
      appendRecord(kPage, f.index, pos, buf.data(), static_cast<uint32_t>(buf.size()));
    }
    // Merge with neighbours so lookups stay short.
    uint64_t s = pos, e = stop;
    auto after = f.saved.find(stop);
    if (after != f.saved.end()) {
      e = after->second;
      f.saved.erase(after);
    }
    auto before = f.saved.lower_bound(pos);
    if (before != f.saved.begin() && std::prev(before)->second == pos) {
      --before;
      s = before->first;
    }
    f.saved[s] = e;
    pos = stop;
  }
}

void WriteTx::releaseHeldPages() {
  if (heldPages_.empty()) return;
  std::vector<File*> byIndex(files_.size(), nullptr);
  for (auto& [path, f] : files_)
    if (f.index < byIndex.size()) byIndex[f.index] = f.file.get();
  std::string buf;
  for (auto& h : heldPages_) {
    if (h.index >= byIndex.size() || !byIndex[h.index]) throw EIOError("before-image of a file no longer open: " + tablePath_);
    buf.resize(h.len);
    buf.resize(byIndex[h.index]->read(h.off, buf.data(), buf.size()));
    appendRecord(kPage, h.index, h.off, buf.data(), static_cast<uint32_t>(buf.size()));
  }
  heldPages_.clear();
}

void WriteTx::flushJournal() {
  releaseHeldPages();
  if (!journalDirty_) return;
  writeJournalBuffer();
  // The lock file that holds the journal was made durable with its folder when it was created.
  journal_->sync();
  journalDirty_ = false;
}

void WriteTx::writeJournalBuffer() {
  if (journalBuf_.empty()) return;
  journal_->write(journalEnd_ - journalBuf_.size(), journalBuf_.data(), journalBuf_.size());
  journalBuf_.clear();
  if (journalEnd_ > journalSize_ && !tx_) {
    // Room ahead for the next writes of a log: a sync that also has to record a new file size
    // costs a second write to the disk.
    constexpr uint64_t kStep = 256 * 1024;
    const uint64_t to = (journalEnd_ + kStep - 1) / kStep * kStep;
    const std::string zeros(to - journalEnd_, '\0');
    journal_->write(journalEnd_, zeros.data(), zeros.size());
    journalSize_ = to;
  }
}

void WriteTx::preserve(const std::string& path, uint64_t off, uint64_t len) {
  journalRange(fileFor(path), off, len);
}

void WriteTx::write(const std::string& path, uint64_t off, const void* data, size_t n) {
  TFile& f = fileFor(path);
  journalRange(f, off, n);
  touched_ = true;
  f.dirty = true;
  if (n > 0) {
    // Kept merged: the check hashes each range once.
    uint64_t s = off, e = off + n;
    auto it = f.written.upper_bound(s);
    if (it != f.written.begin() && std::prev(it)->second >= s) --it;
    while (it != f.written.end() && it->first <= e) {
      s = std::min(s, it->first);
      e = std::max(e, it->second);
      it = f.written.erase(it);
    }
    f.written[s] = e;
  }
  if (defer_) {
    // A block written again in a later statement replaces what it covers whole: the held-back
    // writes of a transaction stay as small as what it changed.
    std::erase_if(f.pending, [&](const WriteTxPending& p) {
      const bool inside = p.off >= off && p.off + p.data.size() <= off + n;
      if (inside) pendingBytes_ -= p.data.size();
      return inside;
    });
    f.pending.push_back({off, std::string(static_cast<const char*>(data), n)});
    pendingBytes_ += n;
    if (pendingBytes_ > kMaxPending) applyPending();
    return;
  }
  if (f.cutPending) applyPending();
  flushJournal();
  f.file->write(off, data, n);
  f.diskSize = std::max<uint64_t>(f.diskSize, off + n);
}

// Held-back writes of one file as disjoint ranges, later writes over earlier ones, touching
// ranges joined: one write each. Each range's buffer is made once, then every write copied into
// it in its order.
static std::map<uint64_t, std::string> Coalesce(const std::vector<WriteTxPending>& pending) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  spans.reserve(pending.size());
  for (auto& w : pending)
    if (!w.data.empty()) spans.emplace_back(w.off, w.off + w.data.size());
  std::sort(spans.begin(), spans.end());
  std::map<uint64_t, std::string> m;
  for (size_t i = 0; i < spans.size();) {
    const uint64_t s = spans[i].first;
    uint64_t e = spans[i].second;
    for (++i; i < spans.size() && spans[i].first <= e; ++i) e = std::max(e, spans[i].second);
    m.emplace_hint(m.end(), s, std::string(e - s, '\0'));
  }
  for (auto& w : pending) {
    if (w.data.empty()) continue;
    auto it = std::prev(m.upper_bound(w.off));
    std::memcpy(it->second.data() + (w.off - it->first), w.data.data(), w.data.size());
  }
  return m;
}

void WriteTx::applyPending() {
  if (!holding()) return;
  // One journal sync covers the before-images of everything held back.
  flushJournal();
  for (auto& [p, f] : files_) {
    if (f.pending.empty() && !f.cutPending) continue;
    uint64_t end = f.diskSize;
    if (f.cutPending) {
      f.file->truncate(f.cutTo);
      end = f.cutTo;
    }
    for (auto& [off, data] : Coalesce(f.pending)) {
      f.file->write(off, data.data(), data.size());
      end = std::max<uint64_t>(end, off + data.size());
    }
    if (f.cutPending && end < f.diskSize) f.file->truncate(f.diskSize);
    f.diskSize = std::max(end, f.diskSize);
    f.cutPending = false;
    f.pending.clear();
  }
  pendingBytes_ = 0;
  pendingCuts_ = false;
}

void WriteTx::truncate(const std::string& path, uint64_t size) {
  TFile& f = fileFor(path);
  if (defer_) {
    // Held back like the writes: the file keeps its bytes (the before-images are read from it)
    // until the journal covering them is synced.
    if (size < f.originalSize) journalRange(f, size, f.originalSize - size);
    touched_ = true;
    f.dirty = true;
    for (auto it = f.pending.begin(); it != f.pending.end();) {
      if (it->off >= size) {
        pendingBytes_ -= it->data.size();
        it = f.pending.erase(it);
        continue;
      }
      if (it->off + it->data.size() > size) {
        pendingBytes_ -= it->off + it->data.size() - size;
        it->data.resize(size - it->off);
      }
      ++it;
    }
    f.cutTo = std::min(f.cutPending ? f.cutTo : f.diskSize, size);
    f.cutPending = pendingCuts_ = true;
    f.diskSize = size;
    return;
  }
  applyPending();
  if (size < f.originalSize) journalRange(f, size, f.originalSize - size);
  flushJournal();
  touched_ = true;
  f.dirty = true;
  f.file->truncate(size);
  f.diskSize = size;
}

void WriteTx::createFile(const std::string& path) {
  if (files_.count(key(path)) || env_.exists(path)) {
    truncate(path, 0);
    return;
  }
  start();
  applyPending();
  locks_->forgetNames();
  TFile f;
  f.existed = false;
  f.dirty = true;
  f.index = static_cast<uint32_t>(files_.size());
  const std::string name = env_.resolve(path);
  const std::string rel = RelativePath(DirName(journalPath_), name);
  appendRecord(kFileNew, f.index, 0, rel.data(), static_cast<uint32_t>(rel.size()));
  flushJournal();
  touched_ = true;
  created_ = true;
  f.file = env_.open(name, true, false);
  files_.emplace(key(path), std::move(f));
}

size_t WriteTx::read(const std::string& path, uint64_t off, void* buf, size_t n) {
  auto it = files_.find(key(path));
  if (it == files_.end()) return env_.open(path, false, true)->read(off, buf, n);
  return readFile(it->second, off, buf, n);
}

// True when held-back writes cover [off, off+n) whole, so the file need not be read.
static bool Covered(const std::vector<WriteTxPending>& pending, uint64_t off, size_t n) {
  std::vector<std::pair<uint64_t, uint64_t>> parts;
  for (auto& w : pending)
    if (w.off < off + n && w.off + w.data.size() > off) parts.emplace_back(w.off, w.off + w.data.size());
  std::sort(parts.begin(), parts.end());
  uint64_t at = off;
  for (auto& [s, e] : parts) {
    if (s > at) return false;
    at = std::max(at, e);
    if (at >= off + n) return true;
  }
  return n == 0;
}

size_t WriteTx::readFile(TFile& f, uint64_t off, void* buf, size_t n) {
  if (f.pending.empty() && !f.cutPending) return f.file->read(off, buf, n);
  // Past a held-back cut the file's bytes are gone.
  const uint64_t onDisk = f.cutPending ? f.cutTo : UINT64_MAX;
  size_t got = Covered(f.pending, off, n) || off >= onDisk
                   ? 0
                   : f.file->read(off, buf, size_t(std::min<uint64_t>(n, onDisk - off)));
  // Writes held back lie over the file, in their order; a gap they leave past its end reads as zeros.
  auto* out = static_cast<char*>(buf);
  const uint64_t end = sizeOf(f);
  const size_t want = end > off ? static_cast<size_t>(std::min<uint64_t>(n, end - off)) : 0;
  if (got < want) {
    std::memset(out + got, 0, want - got);
    got = want;
  }
  for (auto& w : f.pending) {
    const uint64_t from = std::max(off, w.off), to = std::min(off + n, w.off + w.data.size());
    if (from < to) std::memcpy(out + (from - off), w.data.data() + (from - w.off), to - from);
  }
  return got;
}

uint64_t WriteTx::size(const std::string& path) {
  auto it = files_.find(key(path));
  if (it == files_.end()) return env_.open(path, false, true)->size();
  return sizeOf(it->second);
}

uint64_t WriteTx::sizeOf(TFile& f) {
  uint64_t n = f.diskSize;  // with a held-back cut: the size it leaves
  for (auto& w : f.pending) n = std::max<uint64_t>(n, w.off + w.data.size());
  return n;
}

void WriteTx::appendChecks(bool redo) {
  uint64_t n = 0;
  std::string buf;
  for (auto& [p, f] : files_) {
    if (!f.dirty) continue;
    const uint64_t final = sizeOf(f);
    std::string ranges;
    // What was written is mostly still held back: read from there without going over every
    // held-back write for each range.
    const std::map<uint64_t, std::string> held = Coalesce(f.pending);
    for (auto [s, e] : f.written) {
      e = std::min(e, final);
      if (s >= e) continue;
      RangeHash h(salt_);
      auto in = held.upper_bound(s);
      const bool whole = in != held.begin() && std::prev(in)->first + std::prev(in)->second.size() >= e;
      const std::string* from = whole ? &std::prev(in)->second : nullptr;
      const uint64_t base = whole ? std::prev(in)->first : 0;
      for (uint64_t at = s; at < e;) {
        const size_t want = size_t(std::min<uint64_t>(kChunk, e - at));
        const char* piece;
        if (from) {
          piece = from->data() + (at - base);
        } else {
          buf.resize(want);
          buf.resize(readFile(f, at, buf.data(), buf.size()));
          if (buf.empty()) break;
          piece = buf.data();
        }
        const size_t got = from ? want : buf.size();
        h.add(piece, got);
        if (redo) appendRecord(kAfter, f.index, at, piece, static_cast<uint32_t>(got));
        at += got;
      }
      Put64(ranges, s);
      Put64(ranges, e - s);
      Put64(ranges, h.value());
    }
    appendRecord(kCheck, f.index, final, ranges.data(), static_cast<uint32_t>(ranges.size()));
    ++n;
  }
  appendRecord(kCheckEnd, redo ? 1 : 0, n, nullptr, 0);
}

bool WriteTx::redoable() {
  // A file this write created would not be there to redo it into after a restart.
  if (created_ || BootHash(env_) == 0) return false;
  uint64_t bytes = 0;
  for (auto& [p, f] : files_)
    for (auto [s, e] : f.written) bytes += e - s;
  if (bytes > kRedoGroupMax) return false;
  if (!LocalFolder(env_, DirName(tablePath_))) return false;
  for (auto& [p, f] : files_)
    if (DirName(f.file->path()) != DirName(tablePath_) && !LocalFolder(env_, DirName(f.file->path()))) return false;
  return true;
}

void WriteTx::syncLogAndSpend() { SyncAndSpend(env_, journalPath_); }

void WriteTx::keepAsLog() {
  try {
    const std::string st = EncodeState(salt_, journalEnd_, BootHash(env_));
    journal_->write(kStateOffset, st.data(), st.size());
    journal_.reset();
    if (journalEnd_ >= kRedoLogMax) {
      SyncAndSpend(env_, journalPath_);
    } else if (&env_ == Env::Default()) {
      ScheduleCheckpoint(locks_, tablePath_);
    }
  } catch (const EParadox&) {
    // Left unapplied in the state: the next writer or reader redoes the log.
  }
}

void WriteTx::syncTable() {
  for (auto& [p, f] : files_)
    if (f.dirty) f.file->sync();
  if (created_) env_.syncDir(DirName(tablePath_));
}

void WriteTx::spendJournal() {
  if (!journal_) return;
  journalBuf_.clear();
  const char zero[8] = {};
  journal_->write(kJournalOffset, zero, 8);
  if (journalEnd_ > kJournalOffset + kKeptJournal) journal_->truncate(kJournalOffset);
  journal_.reset();
}

void WriteTx::removeJournal() { spendJournal(); }

void WriteTx::rollbackFiles() {
  files_.clear();
  pendingBytes_ = 0;
  pendingCuts_ = false;
  if (journal_) {
    journal_.reset();
    // Appended to a log: only this write's group is undone; the log's earlier ones stand.
    Recover(env_, journalPath_, append_ ? logStart_ : kLastGroup);
    locks_->advanceChangeSequence();
  }
}

void WriteTx::finishFromLog() {
  journal_.reset();
  files_.clear();
  pendingBytes_ = 0;
  pendingCuts_ = false;
  Recover(env_, journalPath_, kNoGroup);
  locks_->advanceChangeSequence();
}

void WriteTx::release() {
  if (locks_->heldWrites == this) locks_->heldWrites = nullptr;
  files_.clear();
  pendingBytes_ = 0;
  pendingCuts_ = false;
  journal_.reset();
  if (readersOut_) locks_->unlockReadersOut(owner_);
  if (writeHeld_) locks_->unlockWrite(owner_);
  readersOut_ = writeHeld_ = false;
  ended_ = true;
}

void WriteTx::commit() {
  if (ended_) return;
  if (tx_) {
    // The statement's writes stay held back until the transaction commits, so that one journal
    // sync covers them all; the readers of this process read through them meanwhile. A file
    // made here gets its bytes now, for whoever opens it.
    if (created_) applyPending();
    else if (holding()) locks_->heldWrites = this;
    return;
  }
  if (journal_ && !touched_) {
    // Ranges preserved, nothing changed: nothing to make durable, and a mark left behind by a
    // failure here restores nothing.
    try {
      if (append_ && journalEnd_ - journalBuf_.size() > logStart_) {
        // Records of this write reached the log: they must not be read as the start of the
        // next write's group, so the log goes.
        journal_.reset();
        syncLogAndSpend();
      } else if (append_) {
        // The log stays as it was, its files as its state says.
        journalBuf_.clear();
        const std::string st = EncodeState(salt_, logStart_, BootHash(env_));
        journal_->write(kStateOffset, st.data(), st.size());
        journal_.reset();
      } else {
        spendJournal();
      }
    } catch (const EParadox&) {
    }
  } else if (journal_) {
    const bool redo = redoable();
    // A redo group never needs the before-images still held in memory: no table byte changed yet,
    // and once the group is synced the write is finished from its after-images.
    if (redo)
      heldPages_.clear();
    else
      releaseHeldPages();  // in the group, before its check ends it
    try {
      // One journal sync covers the before-images, the check, the after-images of a redo group
      // and (held back) every write.
      appendChecks(redo);
      flushJournal();
    } catch (...) {
      rollback();
      throw;
    }
    try {
      applyPending();
      if (!redo) syncTable();
    } catch (...) {
      if (!redo) {
        rollback();
        throw;
      }
      // The group is synced: the write stands, and the log finishes it.
      try {
        finishFromLog();
      } catch (...) {
        release();
        throw;
      }
      release();
      return;
    }
    if (redo) {
      // The write stands once its group is synced: the table files are synced later, by a
      // checkpoint. Until then the state says the files hold every group of the log.
      keepAsLog();
    } else if (append_) {
      // The log's earlier groups have table files of their own that were never synced; once they
      // are, the log goes, synced, so its redo groups are never applied over this write.
      try {
        journal_.reset();
        syncLogAndSpend();
      } catch (const EParadox&) {
      }
    } else {
      // The files hold the change and the journal's check says so: the write stands. Clearing
      // the mark is not synced; if it is lost, recovery finds the check matching and keeps it.
      try {
        spendJournal();
      } catch (const EParadox&) {
      }
    }
  }
  release();
}

void WriteTx::rollback() {
  if (ended_) return;
  if (tx_) {
    tx_->rollback();
    return;
  }
  try {
    rollbackFiles();
  } catch (...) {
    release();
    throw;
  }
  release();
}

}  // namespace paradox
