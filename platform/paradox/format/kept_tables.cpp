#include "platform/paradox/format/kept_tables.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace paradox {

namespace {

// Small tables are kept too: their lock file objects then stay mapped, instead of being opened,
// mapped and unmapped at every open and close. Enough for every table a sale opens and closes.
constexpr size_t kMaxKept = 64;

struct Entry {
  Env* env;
  std::string path;
  std::unique_ptr<KeptTable> kept;
};

struct Store {
  std::mutex mu;
  pid_t pid = 0;
  std::vector<Entry> entries;  // oldest first
};

Store& TheStore() {
  static Store* s = new Store;  // never destroyed: tables may close during exit
  return *s;
}

// Under the store's lock: a forked child drops what its parent kept.
void CheckPid(Store& s) {
  if (s.pid != ProcessId()) {
    s.entries.clear();
    s.pid = ProcessId();
  }
}

// The file at path, held open, and its stamp; false unless the file held is the one at the path.
bool AddStamp(Env& env, const std::string& path, KeptTable& k, TableImpl& t) {
  FileStamp st, held;
  for (size_t i = 0; i < t.heldFiles.size() && i < t.heldStamps.size(); ++i) {
    const auto& [heldPath, was] = t.heldStamps[i];
    if (!t.heldFiles[i] || heldPath != path) continue;
    // Found at its path at the open, and nobody wrote the table through the engine since: that
    // stamp stands. A file changed or put back since, by anyone, differs from it at the next open.
    if (t.heldSeq == t.knownSeq) {
      k.stamps.emplace_back(path, was);
      k.held.push_back(std::move(t.heldFiles[i]));
      return true;
    }
    // Written since: the stamp of the file held. Were another file at the path by now, its inode
    // would differ at the next open.
    if (t.heldFiles[i]->stamp(st) && st.device == was.device && st.inode == was.inode) {
      k.stamps.emplace_back(path, st);
      k.held.push_back(std::move(t.heldFiles[i]));
      return true;
    }
    break;
  }
  if (!env.fileStamp(path, st)) return false;
  // Held since the last close: while it is the file at the path, no other file has its inode.
  for (size_t i = 0; i < t.heldFiles.size() && i < t.heldStamps.size(); ++i) {
    const auto& [heldPath, was] = t.heldStamps[i];
    if (t.heldFiles[i] && heldPath == path && was.device == st.device && was.inode == st.inode) {
      k.stamps.emplace_back(path, st);
      k.held.push_back(std::move(t.heldFiles[i]));
      return true;
    }
  }
  std::unique_ptr<File> f;
  try {
    f = env.open(path, false, true);
  } catch (const std::exception&) {
    return false;
  }
  if (!f->stamp(held) || held.device != st.device || held.inode != st.inode) return false;
  k.stamps.emplace_back(path, st);
  k.held.push_back(std::move(f));
  return true;
}

}  // namespace

File* KeptTable::heldFileIfCurrent(Env& env, uint64_t seqNow, const std::string& path, const FileStamp* pathNow) const {
  if (seqNow != seq || !db) return nullptr;
  File* f = nullptr;
  for (size_t i = 0; i < stamps.size(); ++i) {
    FileStamp now;
    if (pathNow && stamps[i].first == path)
      now = *pathNow;
    else if (!env.fileStamp(stamps[i].first, now))
      return nullptr;
    if (!(now == stamps[i].second)) return nullptr;
    if (stamps[i].first == path && i < held.size()) f = held[i].get();
  }
  return f;
}

bool KeptTable::current(const std::vector<uint8_t>& header) const { return db && header == db->header().raw; }

std::unique_ptr<KeptTable> KeepState(TableImpl& t) {
  if (!t.opened || t.stale || !t.damage.empty() || t.scopeDepth > 0 || t.tx || !t.db || !t.px || t.keylessWithIndex)
    return nullptr;
  if (t.knownSeq == 0) {
    // No writer of this engine ever changed the table: no change sequence vouches for what was
    // loaded. Only its lock file object stays, mapped, for the next open, which sees by the file's
    // stamp whether the lock file was made anew since.
    FileStamp st;
    if (!t.locks || !t.env->fileStamp(t.locks->path(), st)) return nullptr;
    auto k = std::make_unique<KeptTable>();
    k->locks = t.locks;
    return k;
  }
  BlockFile& db = *t.db;
  if (!db.header().hasExtension() || db.header().raw != db.diskHeader()) return nullptr;
  // Nobody changed the table since this object last looked.
  if (t.locks->changeSequence() != t.knownSeq) return nullptr;
  auto k = std::make_unique<KeptTable>();
  k->seq = t.knownSeq;
  if (!AddStamp(*t.env, db.path(), *k, t)) return nullptr;
  if (t.schema->keyFields && !AddStamp(*t.env, t.px->path(), *k, t)) return nullptr;
  for (const auto& s : t.secs) {
    if (s.x->header().raw != s.x->diskHeader()) return nullptr;
    if (!AddStamp(*t.env, s.x->path(), *k, t) || !AddStamp(*t.env, s.y->path(), *k, t)) return nullptr;
  }
  db.forgetReads();
  for (auto& s : t.secs) s.x->forgetReads();
  k->locks = t.locks;
  k->db = std::move(t.db);
  k->px = std::move(t.px);
  k->secs = std::move(t.secs);
  return k;
}

void KeepTable(Env& env, const std::string& path, std::unique_ptr<KeptTable> kept) {
  if (!kept) return;
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.mu);
  CheckPid(s);
  std::erase_if(s.entries, [&](const Entry& e) { return e.env == &env && e.path == path; });
  if (s.entries.size() >= kMaxKept) s.entries.erase(s.entries.begin());
  s.entries.push_back(Entry{&env, path, std::move(kept)});
}

std::unique_ptr<KeptTable> TakeKeptTable(Env& env, const std::string& path) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.mu);
  CheckPid(s);
  auto it =
      std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) { return e.env == &env && e.path == path; });
  if (it == s.entries.end()) return nullptr;
  std::unique_ptr<KeptTable> k = std::move(it->kept);
  s.entries.erase(it);
  return k;
}

}  // namespace paradox
