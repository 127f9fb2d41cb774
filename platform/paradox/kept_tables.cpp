#include "platform/paradox/kept_tables.h"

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
  if (s.pid != ::getpid()) {
    s.entries.clear();
    s.pid = ::getpid();
  }
}

// The file at path, held open, and its stamp; false unless the file held is the one at the path.
bool AddStamp(Env& env, const std::string& path, KeptTable& k) {
  FileStamp st, held;
  if (!env.fileStamp(path, st)) return false;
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

bool KeptTable::current(Env& env, uint64_t seqNow, const std::vector<uint8_t>& header) const {
  if (seqNow != seq || !db || header != db->header().raw) return false;
  for (const auto& [path, st] : stamps) {
    FileStamp now;
    if (!env.fileStamp(path, now) || !(now == st)) return false;
  }
  return true;
}

bool KeptTable::sameLockFile(Env& env) const {
  FileStamp now;
  return locks && env.fileStamp(locks->path(), now) && now.device == lockStamp.device && now.inode == lockStamp.inode;
}

std::unique_ptr<KeptTable> KeepState(TableImpl& t) {
  if (!t.opened || t.stale || !t.damage.empty() || t.knownSeq == 0 || t.scopeDepth > 0 || t.tx || !t.db || !t.px ||
      t.keylessWithIndex)
    return nullptr;
  BlockFile& db = *t.db;
  if (!db.header().hasExtension() || db.header().raw != db.diskHeader()) return nullptr;
  // Nobody changed the table since this object last looked.
  if (t.locks->changeSequence() != t.knownSeq) return nullptr;
  auto k = std::make_unique<KeptTable>();
  k->seq = t.knownSeq;
  if (!t.env->fileStamp(t.locks->path(), k->lockStamp) || !AddStamp(*t.env, db.path(), *k)) return nullptr;
  if (t.schema->keyFields && !AddStamp(*t.env, t.px->path(), *k)) return nullptr;
  for (const auto& s : t.secs) {
    if (s.x->header().raw != s.x->diskHeader()) return nullptr;
    if (!AddStamp(*t.env, s.x->path(), *k) || !AddStamp(*t.env, s.y->path(), *k)) return nullptr;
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
