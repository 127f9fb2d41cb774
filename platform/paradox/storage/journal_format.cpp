/*
 * Writes and reads the journal format. AppendRecord, PointerGroup and JournalHeader build records
 * and headers; each ends in a checksum salted with the journal's salt. ParseJournal reads the
 * region from an offset and verifies the header. It then walks the records into groups, collecting
 * kCommit values. After the first bad record it looks for a later end-of-group record, to tell
 * damage from a clean end of the log. SpendJournal clears the magic, ChecksMatch rehashes the
 * ranges a group recorded, JournalIsLive matches a journal to a super-journal, and NewSalt draws a
 * fresh salt in each process.
 */
#include "platform/paradox/storage/journal_format.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include <pthread.h>

#include "platform/paradox/storage/superjournal.h"

namespace paradox {
namespace journal {

uint64_t Checksum(uint64_t salt, std::string_view bytes) {
  RangeHash h(salt);
  h.add(bytes.data(), bytes.size());
  return h.value();
}

// The checksum covers the record from its type byte through its data, then is appended. For n = 5
// it hashes 17 + 5 = 22 bytes, and the record takes 30 bytes.
void AppendRecord(std::string& buf, uint64_t salt, uint8_t type, uint32_t index, uint64_t value, const void* data,
                  uint32_t n) {
  const size_t at = buf.size();
  buf.push_back(static_cast<char>(type));
  Put32(buf, index);
  Put64(buf, value);
  Put32(buf, n);
  buf.append(static_cast<const char*>(data), n);
  const uint64_t sum = Checksum(salt, std::string_view(buf).substr(at));
  Put64(buf, sum);
}

// The kCheckEnd has value 0 and index 1, so the parser sees 0 checks equal to 0 and marks the
// pointer group both checked and redo.
std::string PointerGroup(uint64_t salt, const std::string& superRel, uint64_t tx) {
  std::string g;
  AppendRecord(g, salt, kExternal, 0, tx, superRel.data(), static_cast<uint32_t>(superRel.size()));
  AppendRecord(g, salt, kCheckEnd, 1, 0, nullptr, 0);
  return g;
}

// The fixed part is 20 bytes (magic, salt, length), then the path; the checksum covers everything
// before it.
std::string JournalHeader(uint64_t salt, const std::string& superRel) {
  std::string head(kMagic, 8);
  Put64(head, salt);
  Put32(head, static_cast<uint32_t>(superRel.size()));
  head += superRel;
  Put64(head, Checksum(salt, head));
  return head;
}

std::string Against(const std::string& dir, const std::string& rel) {
  if (!rel.empty() && rel[0] == '/') return rel;
  return NormalizePath(JoinPath(dir, rel));
}

// The journal region of the file (empty when there is none).
std::string ReadJournalRegion(Env& env, const std::string& journalPath, uint64_t at) {
  auto f = env.open(journalPath, false, true);
  const uint64_t size = f->size();
  // When the file ends at or before the offset there is no journal, and an empty region fails the
  // size test in ParseJournal.
  if (size <= at) return {};
  std::string all(size - at, '\0');
  // A short read shrinks the region to what was read, so later bounds tests use the real length.
  all.resize(f->read(at, all.data(), all.size()));
  return all;
}

ParsedJournal ParseJournal(Env& env, const std::string& journalPath, uint64_t at0) {
  ParsedJournal out;
  const std::string all = ReadJournalRegion(env, journalPath, at0);
  auto p = reinterpret_cast<const unsigned char*>(all.data());
  const size_t n = all.size();
  // 20 bytes are the smallest header: magic, salt and path length.
  if (n < 8 + 8 + 4 || !IsJournalMagic(p)) return out;
  // The last magic byte gives the version ('2' or '3').
  out.version = p[7] - '0';
  const uint64_t salt = Get64(p + 8);
  const uint32_t superLen = Get32(p + 16);
  size_t pos = 20;
  // Testing superLen against n first keeps the sum from wrapping for a huge length.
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
    g.start = at0 + pos;
    bool any = false;
    // A record with no data needs kRecordHead + 8 = 25 bytes, so a shorter tail is treated as the
    // end.
    while (pos + kRecordHead + 8 <= n) {
      const uint8_t type = p[pos];
      const uint32_t index = Get32(p + pos + 1);
      const uint64_t value = Get64(p + pos + 5);
      const uint32_t len = Get32(p + pos + 13);
      if (len > n || pos + kRecordHead + len + 8 > n) break;
      if (Checksum(salt, std::string_view(all).substr(pos, kRecordHead + len)) != Get64(p + pos + kRecordHead + len))
        break;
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
      } else if (type == kExternal) {
        g.external = Against(dir, data);
        g.externalFrom = value;
      } else if (type == kGroupOf) {
        g.member = Against(dir, data);
        g.memberTx = value;
      } else if (type == kCommit) {
        out.committed.insert(value);
        any = false;
        g.start = at0 + pos;
      } else if (type == kGroupSuper) {
        SuperRef ref = ParseSuperRef(Against(dir, data));
        g.superPath = std::move(ref.path);
        g.superTx = ref.tx;
      } else if (type == kCheck) {
        g.checks.push_back({index, value, std::move(data)});
      } else if (type == kCheckEnd) {
        // checked needs the count to equal the kCheck records seen, e.g. value 2 with two checks;
        // redo also needs index 1.
        g.checked = value == g.checks.size();
        g.redo = g.checked && index == 1;
        groups.push_back(std::move(g));
        any = false;
        // Returning n after an unchecked group makes the damage scan start past the end, so it
        // never runs.
        if (!groups.back().checked) return n;
        g = Group();
        g.start = at0 + pos;
      } else {
        // An unknown type rewinds to its start, so it is reported as the bad record.
        pos = at;
        break;
      }
    }
    // Records with no kCheckEnd yet are still kept as a last, unchecked group.
    if (any) groups.push_back(std::move(g));
    return pos;
  };
  const size_t bad = parse(pos, out.groups);
  // A log is written in order and never shortened under one salt, so a group-ending record of this
  // salt past a bad record, followed by another record of this salt, proves the bad one damaged.
  // Only end-of-group records are looked for: they have no data, so the scan stays linear.
  for (size_t q = bad + 1; q + 2 * (kRecordHead + 8) <= n; ++q) {
    // A candidate is a zero-length kCheckEnd whose own checksum holds; the loop bound leaves room
    // for one more whole record after it.
    if (p[q] != kCheckEnd || Get32(p + q + 13) != 0) continue;
    if (Checksum(salt, std::string_view(all).substr(q, kRecordHead)) != Get64(p + q + kRecordHead)) continue;
    std::vector<Group> later;
    // Groups after the candidate are what prove damage; whatever the outcome, only the first
    // matching candidate is tried.
    parse(q + kRecordHead + 8, later);
    if (later.empty()) break;
    out.damaged = true;
    out.damagedAt = at0 + bad;
    out.later = std::move(later);
    break;
  }
  // When the first group has no kGroupSuper, the header's super-journal path stands for it.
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
  // Only a journal that still carries the magic is touched; a short read or foreign bytes leave
  // the file alone.
  if (f->read(kJournalOffset, head, 8) != 8 || !IsJournalMagic(head)) return;
  std::memset(head, 0, 8);
  f->write(kJournalOffset, head, 8);
  // Space up to kKeptJournal is kept for the next write to overwrite; a larger journal is cut back
  // to the offset.
  if (f->size() > kJournalOffset + kKeptJournal) f->truncate(kJournalOffset);
  if (sync) f->sync();
}

// True when every file the group checks holds exactly what the write left in it.
bool ChecksMatch(Env& env, uint64_t salt, const Group& j) {
  // A group without a full set of checks can never match.
  if (!j.checked) return false;
  std::string buf;
  for (auto& c : j.checks) {
    auto fr = j.files.find(c.index);
    // Each check's index must name a file record whose path exists.
    if (fr == j.files.end() || !env.existsExact(fr->second.path)) return false;
    auto f = env.open(fr->second.path, false, true);
    if (f->size() != c.finalSize) return false;
    auto p = reinterpret_cast<const unsigned char*>(c.ranges.data());
    // Ranges are 24-byte triples; a trailing partial triple is ignored.
    for (size_t at = 0; at + 24 <= c.ranges.size(); at += 24) {
      const uint64_t off = Get64(p + at), len = Get64(p + at + 8);
      RangeHash h(salt);
      for (uint64_t done = 0; done < len;) {
        // Reads go in pieces of at most kChunk, so 150 KiB is hashed as 64, 64 and 22 KiB.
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

}  // namespace journal

using namespace journal;

uint64_t NewSalt() {
  static std::mutex mu;
  static std::mt19937_64 rng;
  static std::atomic<bool> seeded{false};
  // The child handler is registered once, then clears seeded in each forked child, so the child
  // reseeds on its next draw.
  static const bool once = [] {
    // Seeded again in a forked child: two processes must never draw alike.
    ::pthread_atfork(nullptr, nullptr, [] { seeded = false; });
    return true;
  }();
  (void)once;
  std::lock_guard<std::mutex> g(mu);
  if (!seeded) {
    seeded = true;
    // Random device, clock and process id are mixed, so two processes seeding at once still differ
    // by pid.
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
    // Only the 20-byte fixed header is read first, to avoid parsing the whole journal.
    std::string head(20, '\0');
    auto f = env.open(journalPath, false, true);
    head.resize(f->read(kJournalOffset, head.data(), head.size()));
    if (head.size() < 8 || !IsJournalMagic(head.data())) return false;
    // With no super-journal asked for, any journal with the magic counts as live.
    if (superPath.empty()) return true;
    if (head.size() < 20) return false;
    const uint32_t len = Get32(reinterpret_cast<const unsigned char*>(head.data()) + 16);
    // A path longer than 4096 is not read here, and the group scan below decides instead.
    if (len <= 4096) {
      std::string rel(len, '\0');
      if (f->read(kJournalOffset + 20, rel.data(), len) == len &&
          ParseSuperRef(Against(DirName(journalPath), rel)).path == want)
        return true;
    }
  }
  // A transaction's group may also lie on the end of a log.
  for (auto& g : ParseJournal(env, journalPath).groups)
    if (g.superPath == want || g.external == want) return true;
  // Neither the header nor any group names the super-journal.
  return false;
}

}  // namespace paradox
