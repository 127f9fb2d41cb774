// FaultEnv: files live in memory; each keeps its current and its last synced content, and each
// folder entry its current and its last synced target, so a power loss can drop what was not synced.
#include "platform/paradox/tests/env_fault.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paradox/storage/checkpointer.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

// Both copies live in one node shared by every FaultFile opened on it and by the current and
// durable maps, so a write through any handle is seen by all of them at once.
struct FaultEnv::Node {
  std::string data;
  std::string synced;
};

// One byte-range lock, tagged with the FaultFile that holds it.
struct FaultLock {
  const void* file;
  uint64_t off, len;
  bool exclusive;
};

struct FaultEnv::State {
  std::mutex mu;
  // Folder entries as they are now and as of each folder's last syncDir; both maps point at the
  // same nodes, so a synced entry still sees later writes to its file's data.
  std::map<std::string, std::shared_ptr<Node>> current;
  std::map<std::string, std::shared_ptr<Node>> durable;
  // Keyed by node rather than by name, so a renamed file keeps its locks.
  std::map<const Node*, std::vector<FaultLock>> locks;
  std::set<std::string> readOnlyDirs;
  // Bumped by restart; every FaultFile remembers the generation it was opened in and fails with
  // EBADF after it changes.
  long generation = 0;
  // writes moves only while one of failWriteAt, failWritesFrom or fullAt is armed, so it counts
  // from when the fault was set.
  long writes = 0, failWriteAt = 0, failWritesFrom = 0, fullAt = 0;
  bool everyChange = false, struck = false;
  long syncs = 0, failSyncAt = 0;
  bool badAfterSync = false;  // the failed sync turns the disk bad
  bool bad = false;           // every change and sync fails
  long mutations = 0, powerLossAfter = 0;
  bool powerLost = false;
  // A negative capacity means no limit.
  long long capacity = -1;
  long restarts = 0;

  // Calls at folder level pass no generation and only check for power loss.
  void check(long gen = -1) {
    if (powerLost) throw EIOError("power lost", EIO);
    if (gen >= 0 && gen != generation) throw EIOError("file closed by restart", EBADF);
  }
  void checkWritable(const std::string& path) {
    // Only the file's own folder counts: DirName must equal the entry exactly, so a subfolder of a
    // read-only folder stays writable.
    if (readOnlyDirs.count(DirName(path))) throw EIOError("read-only folder: " + path, EACCES);
  }
  // A mutating call is made; the power goes right after the chosen one.
  void mutated() {
    ++mutations;
    // With powerLossAfter 3, the third mutating call still takes effect and only the calls after
    // it throw.
    if (powerLossAfter > 0 && mutations >= powerLossAfter) powerLost = struck = true;
  }
  // Before a counted change (a File::write, or with everyChange any change): the armed write fault
  // strikes it, or the disk fills up at it.
  void beforeChange(const std::string& path, bool fileWrite) {
    if (bad) throw EIOError("write " + path + ": disk gone bad", EIO);
    if (!fileWrite && !everyChange) return;
    // With nothing armed the count stays still, so failWriteAt(2) strikes the second counted
    // change made after it is set.
    if (failWriteAt <= 0 && failWritesFrom <= 0 && fullAt <= 0) return;
    const long n = ++writes;
    if (n == failWriteAt || (failWritesFrom > 0 && n >= failWritesFrom)) {
      struck = true;
      throw EIOError("write " + path, EIO);
    }
    if (n == fullAt) {
      struck = true;
      // The disk stops growing at the size it had here: this change and later ones that only
      // overwrite existing bytes still succeed, but any that enlarge a file fail in the capacity
      // check.
      capacity = used();
    }
  }
  // Before a sync: the armed sync fault strikes it; a bad disk syncs nothing.
  void beforeSync(const std::string& what) {
    if (bad) throw EIOError("sync " + what + ": disk gone bad", EIO);
    // syncs counts only while a sync fault is armed; badAfterSync makes the struck sync turn every
    // later change and sync into EIO until failSyncAt(0).
    if (failSyncAt > 0 && ++syncs == failSyncAt) {
      struck = true;
      bad = badAfterSync;
      throw EIOError("sync " + what, EIO);
    }
  }
  long long used() const {
    long long n = 0;
    for (auto& [p, node] : current) n += static_cast<long long>(node->data.size());
    return n;
  }
  // An exact name wins; otherwise the first name equal apart from ASCII case; otherwise the name
  // as given, which is then the spelling a created file takes.
  std::string find(const std::string& path) const {
    if (current.count(path)) return path;
    for (auto& [p, node] : current) {
      if (p.size() == path.size() && std::equal(p.begin(), p.end(), path.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return p;
    }
    return path;
  }
};

namespace {

// Half-open ranges: [0,10) and [10,15) do not overlap, and a zero-length range overlaps nothing.
bool Overlap(uint64_t a, uint64_t alen, uint64_t b, uint64_t blen) { return a < b + blen && b < a + alen; }

class FaultFile final : public File {
 public:
  FaultFile(std::shared_ptr<FaultEnv::State> s, std::shared_ptr<FaultEnv::Node> node, std::string path, bool readOnly)
      : s_(std::move(s)), node_(std::move(node)), gen_(s_->generation), readOnly_(readOnly) {
    path_ = std::move(path);
  }
  // Drops only this handle's locks; after a restart the lock map was already cleared, so the
  // lookup finds nothing.
  ~FaultFile() override {
    std::lock_guard<std::mutex> g(s_->mu);
    auto it = s_->locks.find(node_.get());
    if (it == s_->locks.end()) return;
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const FaultLock& l) { return l.file == this; }), v.end());
  }

  size_t read(uint64_t off, void* buf, size_t n) override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    const std::string& d = node_->data;
    if (off >= d.size()) return 0;
    // A read that runs past the end returns the bytes there are; from at or beyond the end it
    // returns 0.
    size_t k = std::min<uint64_t>(n, d.size() - off);
    std::memcpy(buf, d.data() + off, k);
    return k;
  }

  void write(uint64_t off, const void* buf, size_t n) override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    if (readOnly_) throw EIOError("write to a read-only file " + path_, EBADF);
    s_->checkWritable(path_);
    s_->beforeChange(path_, true);
    std::string& d = node_->data;
    // Only bytes beyond the current end count against capacity: with capacity 100, 90 used and a
    // 10-byte file, writing 10 bytes at offset 8 grows it by 8 to 98 and succeeds.
    if (s_->capacity >= 0 && off + n > d.size() &&
        s_->used() + static_cast<long long>(off + n - d.size()) > s_->capacity)
      throw EIOError("write " + path_ + ": disk full", ENOSPC);
    // Writing past the end fills the gap with zero bytes, as a sparse file reads.
    if (d.size() < off + n) d.resize(off + n, '\0');
    std::memcpy(d.data() + off, buf, n);
    s_->mutated();
  }

  uint64_t size() override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    return node_->data.size();
  }

  void truncate(uint64_t n) override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    s_->checkWritable(path_);
    // A truncate is counted only under countEveryChange, unlike a File::write.
    s_->beforeChange(path_, false);
    if (s_->capacity >= 0 && n > node_->data.size() &&
        s_->used() + static_cast<long long>(n - node_->data.size()) > s_->capacity)
      throw EIOError("truncate " + path_ + ": disk full", ENOSPC);
    node_->data.resize(n, '\0');
    s_->mutated();
  }

  void sync() override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    s_->beforeSync(path_);
    // Only this file's data becomes durable; its folder entry still needs syncDir to survive a
    // restart.
    node_->synced = node_->data;
    s_->mutated();
  }

  bool tryLock(uint64_t off, uint64_t len, bool exclusive) override {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->check(gen_);
    auto& v = s_->locks[node_.get()];
    for (auto& l : v)
      if (l.file != this && Overlap(l.off, l.len, off, len) && (l.exclusive || exclusive)) return false;
    // Replacing the handle's own overlapping locks lets it turn a shared lock exclusive, or back,
    // in place.
    dropOwn(v, off, len);
    v.push_back({this, off, len, exclusive});
    return true;
  }

  void unlock(uint64_t off, uint64_t len) override {
    std::lock_guard<std::mutex> g(s_->mu);
    dropOwn(s_->locks[node_.get()], off, len);
  }

 private:
  // Lock regions are used whole, so a lock overlapping the range is dropped whole.
  void dropOwn(std::vector<FaultLock>& v, uint64_t off, uint64_t len) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const FaultLock& l) { return l.file == this && Overlap(l.off, l.len, off, len); }),
            v.end());
  }

  std::shared_ptr<FaultEnv::State> s_;
  std::shared_ptr<FaultEnv::Node> node_;
  long gen_;
  bool readOnly_;
};

}  // namespace

FaultEnv::FaultEnv() : state_(std::make_shared<State>()) {}
FaultEnv::~FaultEnv() { journal::DropCheckpoints(*this); }

std::unique_ptr<File> FaultEnv::open(const std::string& path, bool create, bool readOnly) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  const std::string p = state_->find(path);
  auto it = state_->current.find(p);
  if (it == state_->current.end()) {
    if (!create) throw ETableNotFound("File not found: " + p);
    state_->checkWritable(p);
    if (state_->bad) throw EIOError("create " + p + ": disk gone bad", EIO);
    // A new file exists only in current until its folder is synced, so a restart without syncDir
    // loses it.
    it = state_->current.emplace(p, std::make_shared<Node>()).first;
    state_->mutated();
  }
  return std::make_unique<FaultFile>(state_, it->second, p, readOnly);
}

bool FaultEnv::exists(const std::string& path) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  return state_->current.count(state_->find(path)) > 0;
}

bool FaultEnv::existsExact(const std::string& path) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  return state_->current.count(path) > 0;
}

void FaultEnv::remove(const std::string& path) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  const std::string p = state_->find(path);
  state_->checkWritable(p);
  state_->beforeChange(p, false);
  // Removing a missing name is no error and is not counted as a mutation.
  if (state_->current.erase(p)) state_->mutated();
}

void FaultEnv::rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  const std::string f = state_->find(from), t = state_->find(to);
  state_->checkWritable(f);
  state_->checkWritable(t);
  // The change is counted, and may fail, before the source is looked up, so a rename of a missing
  // file can still take an armed fault.
  state_->beforeChange(f, false);
  auto it = state_->current.find(f);
  if (it == state_->current.end()) throw EIOError("rename " + f + ": not found", ENOENT);
  auto node = it->second;
  state_->current.erase(it);
  // An existing target is replaced by the moved node, as POSIX rename does.
  state_->current[t] = node;
  state_->mutated();
}

void FaultEnv::syncDir(const std::string& dir) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  state_->beforeSync("folder " + dir);
  for (auto it = state_->durable.begin(); it != state_->durable.end();)
    it = DirName(it->first) == dir ? state_->durable.erase(it) : std::next(it);
  for (auto& [p, node] : state_->current)
    if (DirName(p) == dir) state_->durable[p] = node;
  state_->mutated();
}

std::vector<std::string> FaultEnv::listDir(const std::string& dir) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->check();
  std::vector<std::string> out;
  for (auto& [p, node] : state_->current)
    if (DirName(p) == dir) out.push_back(BaseName(p));
  return out;
}

// resolve, contents and setContents skip the power check, so a test can inspect and seed files
// after a power loss.
std::string FaultEnv::resolve(const std::string& path) {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->find(path);
}

void FaultEnv::failWriteAt(long n) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->writes = 0;
  state_->struck = false;
  state_->failWriteAt = n;
}

void FaultEnv::failWritesFrom(long n) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->writes = 0;
  state_->struck = false;
  state_->failWritesFrom = n;
}

void FaultEnv::fillDiskAt(long n) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->writes = 0;
  state_->struck = false;
  state_->fullAt = n;
}

void FaultEnv::countEveryChange(bool on) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->everyChange = on;
}

bool FaultEnv::faultStruck() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->struck;
}

void FaultEnv::failSyncAt(long n, bool thenEveryChange) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->syncs = 0;
  state_->struck = false;
  state_->failSyncAt = n;
  state_->badAfterSync = thenEveryChange;
  // Switching the sync fault off also heals a disk it had turned bad.
  if (n == 0) state_->bad = false;
}

void FaultEnv::setCapacity(long long bytes) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->capacity = bytes;
}

void FaultEnv::setReadOnlyDir(const std::string& dir, bool readOnly) {
  std::lock_guard<std::mutex> g(state_->mu);
  if (readOnly)
    state_->readOnlyDirs.insert(dir);
  else
    state_->readOnlyDirs.erase(dir);
}

void FaultEnv::powerLossAfter(long n) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->mutations = 0;
  state_->struck = false;
  state_->powerLossAfter = n;
}

bool FaultEnv::powerLost() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->powerLost;
}

std::string FaultEnv::bootId() {
  std::lock_guard<std::mutex> g(state_->mu);
  return "fault-boot-" + std::to_string(state_->restarts);
}

long FaultEnv::mutations() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->mutations;
}

void FaultEnv::restart(uint64_t seed) {
  // The process that wrote goes with the machine: no checkpoint of its writes after the restart.
  journal::DropCheckpoints(*this);
  std::lock_guard<std::mutex> g(state_->mu);
  ++state_->restarts;
  // With seed 0 nothing is kept beyond what was synced; otherwise each entry and each file's data
  // survives or not by one hash bit of seed and name, the same for the same seed.
  auto keeps = [seed](const std::string& what) {
    if (seed == 0) return false;
    std::string k = std::to_string(seed) + "|" + what;
    return ((KeyHash(k.data(), k.size()) >> 17) & 1) != 0;
  };
  // The folder entries that survive: the synced ones, or per entry the current one.
  std::map<std::string, std::shared_ptr<Node>> entries = state_->durable;
  std::set<std::string> names;
  for (auto& [p, node] : state_->durable) names.insert(p);
  for (auto& [p, node] : state_->current) names.insert(p);
  for (auto& p : names) {
    if (!keeps("entry " + p)) continue;
    auto it = state_->current.find(p);
    if (it == state_->current.end())
      entries.erase(p);
    else
      entries[p] = it->second;
  }
  std::map<std::string, std::shared_ptr<Node>> fresh;
  for (auto& [p, node] : entries) {
    auto n = std::make_shared<Node>();
    // Fresh nodes cut every link to handles from before the restart; each file comes back with
    // either its current or its last synced data, now counted as synced.
    n->data = n->synced = keeps("data " + p) ? node->data : node->synced;
    fresh[p] = n;
  }
  state_->current = fresh;
  state_->durable = fresh;
  state_->locks.clear();
  ++state_->generation;
  state_->powerLost = false;
  // Every armed fault, the capacity and the read-only folders are cleared, but the counters
  // writes, syncs and mutations and the struck flag keep their values.
  state_->powerLossAfter = state_->failWriteAt = state_->failWritesFrom = state_->fullAt = state_->failSyncAt = 0;
  state_->badAfterSync = state_->bad = false;
  state_->capacity = -1;
  state_->readOnlyDirs.clear();
}

std::string FaultEnv::contents(const std::string& path) {
  std::lock_guard<std::mutex> g(state_->mu);
  auto it = state_->current.find(state_->find(path));
  return it == state_->current.end() ? std::string() : it->second->data;
}

void FaultEnv::setContents(const std::string& path, const std::string& data) {
  std::lock_guard<std::mutex> g(state_->mu);
  const std::string p = state_->find(path);
  auto& node = state_->current[p];
  if (!node) node = std::make_shared<Node>();
  // Seeded content counts as synced and its entry as durable, so it survives any restart.
  node->data = node->synced = data;
  state_->durable[p] = node;
}

}  // namespace paradox
