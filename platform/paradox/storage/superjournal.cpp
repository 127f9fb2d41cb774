#include "platform/paradox/storage/superjournal.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/paradox/storage/checkpointer.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/journal_format.h"
#include "platform/paradox/storage/journal_recovery.h"
#include "platform/paradox/util/coding.h"

namespace paradox {
namespace {

constexpr char kSlotMagic[8] = {'V', 'O', 'Z', 'S', 'U', 'P', 'R', '2'};
constexpr uint64_t kSlotSize = 512;  // one sector: a slot is written whole or not at all
constexpr uint64_t kSlotSalt = 0x7375706572;
constexpr uint64_t kListOffset = 2 * kSlotSize;
constexpr char kListHead[] = "VOZSUPER2\n";
constexpr char kOldHead[] = "VOZSUPER1\n";
// A log that reaches this takes no more transactions: the next ones start another super-journal.
constexpr uint64_t kLogMax = 4 << 20;

std::atomic<uint64_t> gSuperCounter{0};

// Each table journal's last named super-journal of this process, while that one lives.
std::mutex gNamedMu;
std::map<std::string, SuperJournal*>& Named() {
  static auto* named = new std::map<std::string, SuperJournal*>;
  return *named;
}

// The machine as a super-journal's name carries it: its letters and digits.
std::string MachineTag(Env& env) {
  std::string tag;
  for (char c : env.machineName())
    if (std::isalnum(static_cast<unsigned char>(c)) && tag.size() < 40) tag += c;
  return tag;
}

std::string UniqueSuperName(Env& env) {
  const auto t = std::chrono::system_clock::now().time_since_epoch().count();
  const std::string tag = MachineTag(env);
  return "voz-" + std::to_string(::getpid()) + "-" + std::to_string(t) + "-" + std::to_string(++gSuperCounter) +
         (tag.empty() ? "" : "-h" + tag) + kSuperExt;
}

// The machine that made the super-journal ("" for a name without it).
std::string MadeOn(const std::string& superPath) {
  std::string name = BaseName(superPath);
  name.resize(name.size() - std::min(name.size(), std::strlen(kSuperExt)));
  const size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash + 1 >= name.size() || name[dash + 1] != 'h') return "";
  return name.substr(dash + 2);
}

std::string EncodeSlot(uint64_t tx) {
  unsigned char s[24];
  std::memcpy(s, kSlotMagic, 8);
  codec::SetLe64(s + 8, tx);
  codec::SetLe64(s + 16, SaltedHash(kSlotSalt, std::string_view(reinterpret_cast<const char*>(s), 16)));
  return std::string(reinterpret_cast<const char*>(s), sizeof s);
}

// The highest transaction a valid slot names (0 when none does).
uint64_t LastCommitted(const std::string& head) {
  uint64_t best = 0;
  for (uint64_t at : {uint64_t(0), kSlotSize}) {
    if (head.size() < at + 24) continue;
    auto p = reinterpret_cast<const unsigned char*>(head.data() + at);
    if (std::memcmp(p, kSlotMagic, 8) != 0) continue;
    if (SaltedHash(kSlotSalt, head.substr(at, 16)) != codec::Le64(p + 16)) continue;
    best = std::max(best, codec::Le64(p + 8));
  }
  return best;
}

// The file's first `most` bytes (all of it when shorter).
std::string ReadStart(Env& env, const std::string& path, uint64_t most) {
  auto f = env.open(path, false, true);
  std::string text(std::min(f->size(), most), '\0');
  text.resize(f->read(0, text.data(), text.size()));
  return text;
}

bool Reachable(Env& env, const std::string& dir) {
  try {
    env.listDir(dir);
    return true;
  } catch (const EParadox&) {
    return false;
  }
}

}  // namespace

SuperRef ParseSuperRef(const std::string& text) {
  const size_t hash = text.rfind('#');
  const size_t ext = hash == std::string::npos ? std::string::npos : text.rfind(kSuperExt, hash);
  if (ext == std::string::npos || ext + std::strlen(kSuperExt) != hash || hash + 1 == text.size()) return {text, 0};
  uint64_t tx = 0;
  for (size_t i = hash + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return {text, 0};
    tx = tx * 10 + uint64_t(text[i] - '0');
  }
  return {text.substr(0, hash), tx};
}

std::string SuperRefText(const std::string& path, uint64_t tx) { return path + "#" + std::to_string(tx); }

void RequireFolderOf(Env& env, const std::string& path) {
  const std::string dir = DirName(path);
  if (!Reachable(env, dir))
    throw EIOError("folder out of reach: " + dir + " (it holds " + BaseName(path) +
                   ", which a table's journal needs to settle)");
}

bool SuperCommitted(Env& env, const SuperRef& ref) {
  if (ref.path.empty()) return true;
  if (!env.existsExact(ref.path)) {
    RequireFolderOf(env, ref.path);
    return true;
  }
  if (ref.tx == 0) return false;  // an older super-journal: it lived until the commit point
  std::string head;
  try {
    head = ReadStart(env, ref.path, kListOffset);
  } catch (const ETableNotFound&) {
    return true;  // removed meanwhile: settled
  }
  return LastCommitted(head) >= ref.tx;
}

std::vector<std::string> SuperListedJournals(Env& env, const std::string& superPath) {
  // The list ends where the log starts, or before, at the first unwritten byte: the log, up to
  // megabytes, is not read.
  std::string text = ReadStart(env, superPath, journal::kSuperLogOffset);
  size_t start;
  if (text.rfind(kOldHead, 0) == 0) {
    start = sizeof kOldHead - 1;
  } else if (text.size() >= kListOffset && text.compare(kListOffset, sizeof kListHead - 1, kListHead) == 0) {
    start = kListOffset + sizeof kListHead - 1;
  } else {
    return {};  // nothing written yet: no journal can name it
  }
  const size_t unwritten = text.find('\0', start);
  if (unwritten != std::string::npos) text.resize(unwritten);
  std::vector<std::string> out;
  const std::string dir = DirName(superPath);
  // A torn last line names a journal whose group never got its check.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string rel = text.substr(start, end - start);
    out.push_back(!rel.empty() && rel[0] == '/' ? rel : NormalizePath(JoinPath(dir, rel)));
  }
  return out;
}

bool DropSuperIfOrphan(Env& env, const std::string& superPath, bool syncFolder) {
  try {
    if (!env.existsExact(superPath)) return false;
    auto f = env.open(superPath, false, true);
    // Held while deciding, so its owner (or one creating it just now) sees the conflict.
    if (!f->tryLock(kSuperAlive, 1, false)) return false;
    // Made on another machine, a journal outside its folder may be one of that machine's own
    // folders, which a path here does not name: that machine removes it.
    const std::string made = MadeOn(superPath);
    const bool elsewhere = !made.empty() && made != MachineTag(env);
    const std::string below = DirName(superPath) + "/";
    for (auto& journal : SuperListedJournals(env, superPath)) {
      if (JournalIsLive(env, journal, superPath)) return false;
      if (elsewhere && journal.compare(0, below.size(), below) != 0) return false;
      // Another station's own folder, out of reach here, may hold one that still names it.
      if (!env.existsExact(journal) && !Reachable(env, DirName(journal))) return false;
    }
    env.remove(superPath);
    if (syncFolder) env.syncDir(DirName(superPath));
    return true;
  } catch (const EParadox&) {
    return false;  // best effort: whatever is left stays harmless
  }
}

std::optional<NamedSuperLog> SuperLogNamedBy(const std::string& journalPath) {
  std::lock_guard<std::mutex> g(gNamedMu);
  auto it = Named().find(journalPath);
  if (it == Named().end()) return std::nullopt;
  const SuperJournal& s = *it->second;
  if (s.retired_ || !s.ownedHere()) return std::nullopt;  // named only once its file was made
  return NamedSuperLog{s.path_, s.from_};
}

// ---- the owner's side ----

SuperJournal::SuperJournal(Env& env, const std::string& dir)
    : env_(env), path_(JoinPath(dir, UniqueSuperName(env))), pid_(::getpid()) {
  // Orphans of dead transactions (killed before any journal named them, or settled since) go.
  for (auto& name : env_.listDir(dir)) {
    const size_t n = std::strlen(kSuperExt);
    if (name.size() > n && name.compare(name.size() - n, n, kSuperExt) == 0)
      DropSuperIfOrphan(env_, JoinPath(dir, name), false);
  }
}

bool SuperJournal::ownedHere() const { return pid_ == ProcessId(); }

SuperJournal::~SuperJournal() {
  {
    std::lock_guard<std::mutex> g(gNamedMu);
    std::erase_if(Named(), [this](const auto& n) { return n.second == this; });
  }
  if (!file_ || !ownedHere()) return;
  if (!pointed_.empty()) {
    // Tables whose journals name the log: checkpointed now where nobody is writing them, so that
    // the file goes with them; one still naming it keeps it, and whoever settles that table later
    // (or the next owner of a super-journal here) removes it. Its log is read once for them all.
    const journal::SuperLogsReadOnce once;
    for (auto& [journalPath, locks] : pointed_) {
      try {
        journal::CheckpointIfIdle(env_, locks, journalPath);
      } catch (...) {
      }
    }
    retired_ = true;
  }
  if (retired_) {
    // Kept only while a journal still names it.
    file_.reset();
    DropSuperIfOrphan(env_, path_, false);
    return;
  }
  try {
    // Every transaction through it is settled: a group still naming it has committed, which is
    // also what a missing file says.
    env_.remove(path_);
  } catch (const EParadox&) {
  }
}

void SuperJournal::list(const std::string& journalPath) {
  const std::string rel = RelativePath(DirName(path_), journalPath);
  if (listed_.insert(rel).second) unwritten_.push_back(rel);
}

void SuperJournal::unlist(const std::string& journalPath) {
  const std::string rel = RelativePath(DirName(path_), journalPath);
  auto it = std::find(unwritten_.begin(), unwritten_.end(), rel);
  if (it == unwritten_.end()) return;
  unwritten_.erase(it);
  listed_.erase(rel);
}

void SuperJournal::prepare() {
  if (retired_) throw EIOError("super-journal retired: " + path_);
  if (!file_) {
    std::unique_ptr<File> f;
    for (int attempt = 0;; ++attempt) {
      f = env_.open(path_, true, false);
      // Locked before anything is written, so nobody takes it for an orphan while it lives.
      if (f->tryLock(kSuperAlive, 1, true) && env_.existsExact(path_)) break;
      f.reset();
      if (attempt == 3) throw EIOError("cannot create the super-journal " + path_);
    }
    std::string head(kListOffset, '\0');
    const std::string none = EncodeSlot(0);
    head.replace(0, none.size(), none);
    head += kListHead;
    f->truncate(0);
    f->write(0, head.data(), head.size());
    listEnd_ = head.size();
    file_ = std::move(f);
  }
  if (made_ && unwritten_.empty()) return;
  std::string lines;
  for (auto& rel : unwritten_) lines += rel + "\n";
  if (listEnd_ + lines.size() > journal::kSuperLogOffset) throw EIOError("super-journal list full: " + path_);
  file_->write(listEnd_, lines.data(), lines.size());
  file_->sync();
  if (!made_) env_.syncDir(DirName(path_));
  made_ = true;
  listEnd_ += lines.size();
  unwritten_.clear();
}

uint64_t SuperJournal::logSalt() {
  if (logEnd_ == 0 && logSalt_ == 0) logSalt_ = NewSalt();
  return logSalt_;
}

bool SuperJournal::logHasRoom() const { return !retired_ && logEnd_ < journal::kSuperLogOffset + kLogMax; }

bool SuperJournal::listHasRoom() const { return listEnd_ + 16 * 1024 <= journal::kSuperLogOffset; }

void SuperJournal::commitLog(const std::string& groups, uint64_t tx) {
  if (retired_ || !file_) throw EIOError("super-journal retired: " + path_);
  std::string bytes;
  uint64_t at = logEnd_;
  if (logEnd_ == 0) {
    bytes = journal::JournalHeader(logSalt(), "");
    at = journal::kSuperLogOffset;
  }
  bytes += groups;
  journal::AppendRecord(bytes, logSalt_, journal::kCommit, 0, tx, nullptr, 0);
  file_->write(at, bytes.data(), bytes.size());
  try {
    file_->sync();
  } catch (const EParadox& e) {
    // Not known to be on disk: the commit record goes, so that nobody redoes the transaction its
    // caller is told failed.
    takeBack(at + bytes.size() - 24, std::string(24, '\0'), e);
    throw;
  }
  logEnd_ = at + bytes.size();
}

void SuperJournal::takeBack(uint64_t at, const std::string& was, const EParadox& why) {
  try {
    file_->write(at, was.data(), was.size());
    file_->sync();
  } catch (const EParadox& e) {
    throw EOutcomeUnknown("commit of " + path_ + " neither known on disk nor taken back (" + why.what() + "; then " +
                          e.what() + ")");
  }
}

void SuperJournal::pointedBy(const std::string& journalPath, std::weak_ptr<TableLockFile> locks) {
  pointed_[journalPath] = std::move(locks);
  std::lock_guard<std::mutex> g(gNamedMu);
  Named()[journalPath] = this;
}

void SuperJournal::retire() {
  std::lock_guard<std::mutex> g(gNamedMu);
  retired_ = true;
}

void SuperJournal::ended(uint64_t tx) {
  std::lock_guard<std::mutex> g(gNamedMu);
  from_ = std::max(from_, tx + 1);
}

void SuperJournal::commit(uint64_t tx) {
  const std::string slot = EncodeSlot(tx);
  const uint64_t at = (tx & 1) * kSlotSize;
  file_->write(at, slot.data(), slot.size());
  try {
    file_->sync();
  } catch (const EParadox& e) {
    // The slot goes back to the transaction it named before (the other slot may name an older
    // one, whose groups must still commit).
    takeBack(at, EncodeSlot(slotTx_[tx & 1]), e);
    throw;
  }
  slotTx_[tx & 1] = tx;
}

}  // namespace paradox
