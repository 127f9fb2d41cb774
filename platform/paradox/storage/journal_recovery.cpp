#include "platform/paradox/storage/journal_recovery.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/journal_format.h"
#include "platform/paradox/storage/journal_state.h"
#include "platform/paradox/storage/superjournal.h"

namespace paradox {
namespace journal {
namespace {

constexpr uint64_t kFromSuper = ~0ull - 2;  // the start of a group taken from a super-journal's log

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

// The logs a SuperLogsReadOnce on this thread keeps, by path.
thread_local std::map<std::string, ParsedJournal>* tLogsReadOnce = nullptr;

// Each kExternal group followed by the committed groups of this table that the super-journal's
// log holds from its transaction on (up to the next kExternal naming the same super-journal, where
// a later run of them starts).
void ExpandExternals(Env& env, const std::string& journalPath, std::vector<Group>& groups) {
  bool any = false;
  for (auto& g : groups) any = any || !g.external.empty();
  if (!any) return;
  const std::string self = NormalizePath(journalPath);
  std::map<std::string, ParsedJournal> own;
  std::map<std::string, ParsedJournal>& logs = tLogsReadOnce ? *tLogsReadOnce : own;
  std::vector<Group> out;
  for (size_t i = 0; i < groups.size(); ++i) {
    Group g = std::move(groups[i]);
    const std::string ext = g.external;
    const uint64_t from = g.externalFrom;
    out.push_back(std::move(g));
    if (ext.empty()) continue;
    uint64_t until = UINT64_MAX;
    for (size_t k = i + 1; k < groups.size(); ++k)
      if (groups[k].external == ext) {
        until = groups[k].externalFrom;
        break;
      }
    auto it = logs.find(ext);
    if (it == logs.end()) {
      ParsedJournal log;
      // Gone: its owner removed it once no journal named it (nothing of it is left to redo). Its
      // folder out of reach says nothing of the kind: the table waits for it.
      if (env.existsExact(ext))
        log = ParseJournal(env, ext, kSuperLogOffset);
      else
        RequireFolderOf(env, ext);
      it = logs.emplace(ext, std::move(log)).first;
    }
    if (!it->second.valid) continue;
    for (auto& sg : it->second.groups) {
      if (!sg.checked || !sg.redo || sg.member != self || sg.memberTx < from || sg.memberTx >= until) continue;
      if (!it->second.committed.count(sg.memberTx)) continue;
      Group copy = sg;
      copy.fromSuper = true;
      copy.start = kFromSuper;
      out.push_back(std::move(copy));
    }
  }
  groups = std::move(out);
}

ParsedJournal ParseWithExternals(Env& env, const std::string& journalPath) {
  ParsedJournal j = ParseJournal(env, journalPath);
  ExpandExternals(env, journalPath, j.groups);
  ExpandExternals(env, journalPath, j.later);
  return j;
}

// A log that ends naming a super-journal whose owner lives starts again as that naming alone,
// from the owner's next transaction on (the files just synced hold every earlier one), so that the
// owner's next commit need not name its log here again. True when it did.
bool NameLogAgain(Env& env, const std::string& journalPath, const ParsedJournal& j) {
  const Group* last = nullptr;
  for (auto& g : j.groups)
    if (!g.fromSuper) last = &g;
  if (!last || last->external.empty() || !env.existsExact(last->external)) return false;
  {
    auto s = env.open(last->external, false, true);
    if (s->tryLock(kSuperAlive, 1, false)) {
      s->unlock(kSuperAlive, 1);
      return false;  // its owner is gone: the log is spent, and the file goes with it
    }
  }
  const ParsedJournal log = ParseJournal(env, last->external, kSuperLogOffset);
  const uint64_t from = log.committed.empty() ? last->externalFrom : *log.committed.rbegin() + 1;
  const uint64_t salt = NewSalt();
  const std::string bytes =
      JournalHeader(salt, "") + PointerGroup(salt, RelativePath(DirName(journalPath), last->external), from);
  auto f = env.open(journalPath, false, false);
  f->write(kJournalOffset, bytes.data(), bytes.size());
  f->sync();
  const std::string st = EncodeState(salt, kJournalOffset + bytes.size(), BootHash(env));
  f->write(kStateOffset, st.data(), st.size());
  return true;
}

}  // namespace

void Recover(Env& env, const std::string& journalPath, uint64_t rollBackFrom) {
  if (!env.existsExact(journalPath)) return;
  ParsedJournal j = ParseWithExternals(env, journalPath);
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
    if (g.fromSuper) return false;  // committed: its table files were not touched before that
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
    if (!g.external.empty()) liveSupers.push_back(g.external);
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
void SyncAndSpend(Env& env, const std::string& journalPath, bool keepNaming) {
  ParsedJournal j = ParseWithExternals(env, journalPath);
  FileSet files(env);
  files.syncAll(j, DirName(journalPath));
  if (keepNaming && NameLogAgain(env, journalPath, j)) return;
  SpendJournal(env, journalPath, true);
}

SuperLogsReadOnce::SuperLogsReadOnce() : mine_(tLogsReadOnce == nullptr) {
  if (mine_) tLogsReadOnce = new std::map<std::string, ParsedJournal>;
}

SuperLogsReadOnce::~SuperLogsReadOnce() {
  if (!mine_) return;
  delete tLogsReadOnce;
  tLogsReadOnce = nullptr;
}

// Settles a live journal; the caller holds the write lock.
void Settle(Env& env, TableLockFile& locks, LockOwner owner, const std::string& journalPath) {
  // Either way every file the journal names ends synced, and every earlier write of this process
  // synced its files before it spent its own journal.
  if (ViewLog(env, locks).applied) {
    SyncAndSpend(env, journalPath);
    locks.markSynced(locks.changesMade());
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
  locks.markSynced(locks.changesMade());
}

}  // namespace journal

using namespace journal;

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
  // A writer of this process at work (a transaction of this thread, say) owns the journal; the
  // background checkpoint holds the lock only a moment, and is waited for.
  if (!JournalIsLive(env, JournalPathFor(tablePath)) || locks.writerAtWorkHere()) return false;
  return SettleJournal(env, locks, tablePath);
}

bool SettleJournal(Env& env, TableLockFile& locks, const std::string& tablePath) {
  const std::string jp = JournalPathFor(tablePath);
  if (!JournalIsLive(env, jp)) return false;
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
  // While a writer of this process is at work the journal is its own, never hot (taking the write
  // lock settles a dead writer's journal first). The background checkpoint is no such writer: it
  // leaves a hot journal for the next opener.
  while (sequence_ != locks_.journalCleanAt && !locks_.writerAtWorkHere()) {
    // A writer holds the readers out before its journal goes live: one found live under the read
    // lock is a dead writer's, and the files hold what a rollback takes back. Whoever holds the
    // write lock now (a checkpoint, a reader settling it) is waited for, never read past.
    if (!JournalNeedsRecovery(env, locks_)) {
      locks_.journalCleanAt = sequence_;
      break;
    }
    locks_.unlockRead();
    SettleJournal(env, locks_, tablePath);
    locks_.lockRead();
    // Another writer may have come and died while the read lock was let go: look again.
    sequence_ = locks_.changeSequence();
  }
}

ReadGuard::~ReadGuard() { locks_.unlockRead(); }

}  // namespace paradox
