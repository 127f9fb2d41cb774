#include "platform/paradox/storage/lockfile.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/util/coding.h"

namespace paradox {
namespace {

std::atomic<long long> gLockWaitMs{kDefaultLockWait.count()};
std::atomic<LockOwner> gNextOwner{1};

constexpr char kMagic[8] = {'V', 'O', 'Z', 'L', 'O', 'C', 'K', '1'};
constexpr uint64_t kSequenceOffset = 8;
constexpr uint64_t kInitRegion = TableLockFile::kOpenRegion + 4;

// Processes waiting for the write or the allocation region are served in the order they asked: each
// takes a ticket from a dispenser in the file's head (under a lock held for a read and a write), holds
// its ticket's queue slot until it gives the region back, and waits for the slot of the ticket
// before its own to be free. A slot dies with its process, so a dead waiter holds nobody up; the
// region itself still decides who holds it. Without this a process that gives a region back and
// asks again at once wins against waiters that poll.
constexpr uint64_t kTicketOffset = 64;  // the next ticket of each queued region, u64 each
constexpr uint64_t kDispenserRegion = TableLockFile::kOpenRegion + 8;
constexpr uint64_t kQueueBase = TableLockFile::kOpenRegion + 4096;
constexpr uint64_t kQueueSlots = 4096;

int QueueOf(uint64_t region) {
  return region == TableLockFile::kWriteRegion ? 0 : region == TableLockFile::kAllocRegion ? 1 : -1;
}
uint64_t SlotRegion(int queue, uint64_t ticket) {
  return kQueueBase + uint64_t(queue) * kQueueSlots + ticket % kQueueSlots;
}

// One TableLockFile per table per process. A forked child starts with an empty registry: the
// inherited descriptors share their locks with the parent, so the child needs its own.
struct Registry {
  std::mutex mu;
  pid_t pid = 0;
  std::map<std::pair<Env*, std::string>, std::weak_ptr<TableLockFile>> tables;
};

Registry& TheRegistry() {
  static Registry* r = new Registry();
  return *r;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

[[noreturn]] void TableBusy(const std::string& path, const char* what) {
  throw ETableLocked(std::string("Table is busy (") + what + "): " + path);
}

// A file open elsewhere, used through another object: closing this one leaves it open.
class FileRef final : public File {
 public:
  FileRef(File& f, std::shared_ptr<File> keep) : f_(f), keep_(std::move(keep)) { path_ = f.path(); }
  size_t read(uint64_t off, void* buf, size_t n) override { return f_.read(off, buf, n); }
  void write(uint64_t off, const void* buf, size_t n) override { f_.write(off, buf, n); }
  uint64_t size() override { return f_.size(); }
  void truncate(uint64_t n) override { f_.truncate(n); }
  void sync() override { f_.sync(); }
  bool tryLock(uint64_t off, uint64_t len, bool exclusive) override { return f_.tryLock(off, len, exclusive); }
  void unlock(uint64_t off, uint64_t len) override { f_.unlock(off, len); }
  bool lockFree(uint64_t off, uint64_t len, bool exclusive) override { return f_.lockFree(off, len, exclusive); }
  bool stamp(FileStamp& out) override { return f_.stamp(out); }

 private:
  File& f_;
  std::shared_ptr<File> keep_;
};

}  // namespace

LockOwner NewLockOwner() { return gNextOwner++; }

std::chrono::milliseconds LockWait() { return std::chrono::milliseconds(gLockWaitMs.load()); }
void SetLockWait(std::chrono::milliseconds wait) { gLockWaitMs = wait.count(); }

uint64_t KeyHash(const void* data, size_t n) {
  uint64_t h = 14695981039346656037ull;
  auto p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t RecordNumberKey(uint64_t recordNumber) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(recordNumber >> (8 * i));
  return KeyHash(b, sizeof b);
}

std::string TableCompanionPath(const std::string& tablePath, const std::string& ext) {
  std::string base = BaseName(tablePath);
  auto dot = base.find_last_of('.');
  if (dot != std::string::npos && Lower(base.substr(dot)) == ".db") base.resize(dot);
  return JoinPath(DirName(tablePath), base + ext);
}

std::string TableLockFile::PathFor(const std::string& tablePath) { return TableCompanionPath(tablePath, ".vozlock"); }

std::shared_ptr<TableLockFile> TableLockFile::Open(Env& env, const std::string& tablePath) {
  // The stored case of the table's name decides the lock file's name, so every process agrees.
  return OpenStored(env, env.resolve(tablePath));
}

std::shared_ptr<TableLockFile> TableLockFile::OpenStored(Env& env, const std::string& storedTablePath) {
  const std::string lockPath = PathFor(storedTablePath);
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> g(reg.mu);
  if (reg.pid != ProcessId()) {
    reg.tables.clear();
    reg.pid = ProcessId();
  }
  auto key = std::make_pair(&env, lockPath);
  // An object outlives its tables when their loaded state is kept (kept_tables.h): its file may
  // have been removed or made anew since, and locks on a file nobody else opens guard nothing.
  if (auto sp = reg.tables[key].lock(); sp && !sp->idleAndReplaced()) return sp;
  auto file = env.open(lockPath, true, false);
  // The first opener writes the header; a second one waits for it instead of writing over it.
  if (!file->lockWait(kInitRegion, 1, true, LockWait())) TableBusy(lockPath, "creating the lock file");
  try {
    if (file->size() < kSequenceOffset + 8) {
      char head[16] = {};
      std::memcpy(head, kMagic, 8);
      file->write(0, head, sizeof head);
      // Kept durable, so the change sequence never starts over after a power loss.
      file->sync();
      env.syncDir(DirName(lockPath));
    }
  } catch (...) {
    file->unlock(kInitRegion, 1);
    throw;
  }
  file->unlock(kInitRegion, 1);
  auto sp = std::make_shared<TableLockFile>(env, lockPath, std::move(file));
  sp->stamped_ = env.fileStamp(lockPath, sp->stamp_);
  reg.tables[key] = sp;
  return sp;
}

std::unique_ptr<File> TableLockFile::journalFile() { return std::make_unique<FileRef>(*file_, nullptr); }

std::unique_ptr<File> TableLockFile::openForWrite(const std::string& storedPath, uint64_t& size) {
  {
    std::lock_guard<std::mutex> g(mu_);
    auto it = writeFiles_.find(storedPath);
    if (it != writeFiles_.end() && it->second.found && !openShared_.empty() && openExclusive_ == 0) {
      size = it->second.file->size();
      return std::make_unique<FileRef>(*it->second.file, it->second.file);
    }
  }
  FileStamp now;
  if (!env_.fileStamp(storedPath, now)) {
    auto f = env_.open(storedPath, false, false);
    size = f->size();
    return f;
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    auto it = writeFiles_.find(storedPath);
    // While it stays open, no file made later at the path can have its inode.
    if (it != writeFiles_.end() && it->second.stamp.device == now.device && it->second.stamp.inode == now.inode) {
      size = now.size;
      it->second.found = !openShared_.empty() && openExclusive_ == 0;
      return std::make_unique<FileRef>(*it->second.file, it->second.file);
    }
  }
  std::shared_ptr<File> f = env_.open(storedPath, false, false);
  FileStamp st;
  if (f->stamp(st) && st.device == now.device && st.inode == now.inode) {
    size = st.size;
    std::lock_guard<std::mutex> g(mu_);
    writeFiles_[storedPath] = WriteFile{f, st, !openShared_.empty() && openExclusive_ == 0};
  } else {
    size = f->size();
  }
  return std::make_unique<FileRef>(*f, f);
}

bool TableLockFile::idleAndReplaced() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!stamped_ || openExclusive_ != 0 || !openShared_.empty()) return false;
  }
  FileStamp now;
  return !env_.fileStamp(path_, now) || now.device != stamp_.device || now.inode != stamp_.inode;
}

TableLockFile::TableLockFile(Env& env, std::string path, std::unique_ptr<File> file)
    : env_(env), path_(std::move(path)), file_(std::move(file)) {
  // Readers look at the sequence before every read: on a local folder from memory, no system call.
  // The tickets too, when the file holds them already.
  if (env_.localFolder(DirName(path_))) {
    for (uint64_t len : {kTicketOffset + 16, kSequenceOffset + 8}) {
      if ((headView_ = file_->mapHead(len))) {
        headMapped_ = len;
        break;
      }
    }
  }
}

TableLockFile::~TableLockFile() = default;

// ---- table open ----

void TableLockFile::openShared(LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  if (openExclusive_ != 0 && openExclusive_ != owner) TableBusy(path_, "opened exclusively");
  if (openExclusive_ == 0 && openShared_.empty() && !file_->tryLock(kOpenRegion, 1, false))
    TableBusy(path_, "opened exclusively");
  ++openShared_[owner];
}

void TableLockFile::openExclusive(LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  if (openExclusive_ == owner) return;
  if (openExclusive_ != 0) TableBusy(path_, "opened exclusively");
  for (auto& [o, n] : openShared_)
    if (o != owner) TableBusy(path_, "open");
  if (!file_->tryLock(kOpenRegion, 1, true)) TableBusy(path_, "open");
  openExclusive_ = owner;
  forgetFilesLocked();  // an exclusive opener may replace the files
}

void TableLockFile::forgetFilesLocked() {
  names_.clear();
  for (auto& [p, w] : writeFiles_) w.found = false;
}

std::string TableLockFile::storedName(const std::string& path) {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (openShared_.empty() || openExclusive_ != 0) {
      forgetFilesLocked();
    } else {
      auto it = names_.find(path);
      if (it != names_.end()) return it->second;
    }
  }
  std::string stored = env_.resolve(path);
  std::lock_guard<std::mutex> g(mu_);
  if (!openShared_.empty() && openExclusive_ == 0) names_.emplace(path, stored);
  return stored;
}

void TableLockFile::knowStoredName(const std::string& storedPath, const FileStamp* stamp) {
  std::lock_guard<std::mutex> g(mu_);
  if (openShared_.empty() || openExclusive_ != 0) return;
  names_.emplace(storedPath, storedPath);
  auto it = writeFiles_.find(storedPath);
  if (stamp && it != writeFiles_.end() && it->second.stamp.device == stamp->device &&
      it->second.stamp.inode == stamp->inode)
    it->second.found = true;
}

void TableLockFile::forgetNames() {
  std::lock_guard<std::mutex> g(mu_);
  forgetFilesLocked();
}

void TableLockFile::closeOpen(LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  if (openExclusive_ == owner) {
    openExclusive_ = 0;
  } else {
    auto it = openShared_.find(owner);
    if (it == openShared_.end()) return;
    if (--it->second == 0) openShared_.erase(it);
  }
  if (openExclusive_ != 0) return;
  if (openShared_.empty()) {
    forgetFilesLocked();  // closed here, the files may be replaced before the next open
    file_->unlock(kOpenRegion, 1);
  } else
    file_->tryLock(kOpenRegion, 1, false);  // exclusive -> shared never conflicts
}

// ---- exclusive regions with an in-process owner ----

void TableLockFile::waitExclusive(uint64_t region, Held& held, LockOwner owner, const char* what) {
  std::unique_lock<std::mutex> lk(mu_);
  if (held.owner == owner) {
    ++held.depth;
    return;
  }
  const auto bound = LockWait();
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (held.owner != 0) {
    if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && held.owner != 0) TableBusy(path_, what);
  }
  // Reserve the region in this process, then wait for other processes without holding mu_.
  held.owner = owner;
  held.depth = 1;
  lk.unlock();
  uint64_t slot = 0;
  bool ok = false;
  try {
    ok = queuedLockWait(region, deadline, slot);
  } catch (...) {
    lk.lock();
    held.owner = 0;
    held.depth = 0;
    cv_.notify_all();
    throw;
  }
  lk.lock();
  if (ok && QueueOf(region) >= 0) queueSlot_[QueueOf(region)] = slot;
  if (ok && region == kWriteRegion) writeLockTaken();
  if (!ok) {
    held.owner = 0;
    held.depth = 0;
    if (region == kReadRegion && readers_ > 0) readShared_ = file_->tryLock(kReadRegion, 1, false);
    cv_.notify_all();
    TableBusy(path_, what);
  }
}

void TableLockFile::releaseExclusive(uint64_t region, Held& held, LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  if (held.owner != owner) return;
  if (--held.depth > 0) return;
  held.owner = 0;
  giveBackLocked(region, 1);
}

void TableLockFile::giveBackLocked(uint64_t region, uint64_t len) {
  if (region == kWriteRegion) writeLockDropping();
  file_->unlock(region, len);
  // The next in the queue goes once the region is free.
  if (const int q = QueueOf(region); q >= 0 && queueSlot_[q]) {
    file_->unlock(queueSlot_[q], 1);
    queueSlot_[q] = 0;
  }
  cv_.notify_all();
}

bool TableLockFile::queuedLockWait(uint64_t region, std::chrono::steady_clock::time_point deadline, uint64_t& slot) {
  auto left = [&] {
    const auto l = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(l, std::chrono::milliseconds(0));
  };
  slot = 0;
  const int q = QueueOf(region);
  if (q < 0) return file_->lockWait(region, 1, true, left());
  // The ticket.
  const uint64_t dispenser = kDispenserRegion + uint64_t(q);
  if (!file_->lockWait(dispenser, 1, true, left())) return false;
  uint64_t ticket;
  try {
    uint8_t b[8] = {};
    const uint64_t at = kTicketOffset + 8 * uint64_t(q);
    if (headView_ && at + 8 <= headMapped_) {
      for (int i = 0; i < 8; ++i) b[i] = headView_[at + uint64_t(i)];
    } else {
      file_->read(at, b, sizeof b);
    }
    ticket = codec::Le64(b);
    codec::SetLe64(b, ticket + 1);
    file_->write(kTicketOffset + 8 * uint64_t(q), b, sizeof b);
  } catch (...) {
    file_->unlock(dispenser, 1);
    throw;
  }
  // Normally free: its last owner was kQueueSlots tickets ago.
  if (file_->tryLock(SlotRegion(q, ticket), 1, true)) slot = SlotRegion(q, ticket);
  file_->unlock(dispenser, 1);
  auto giveUp = [&] {
    if (slot) file_->unlock(slot, 1);
    slot = 0;
    return false;
  };
  // The turn of the ticket before ends when its owner gives the region back, gives up or dies.
  const uint64_t before = SlotRegion(q, ticket - 1);
  auto pause = std::chrono::microseconds(50);
  while (before != slot && !file_->lockFree(before, 1, false)) {
    if (std::chrono::steady_clock::now() >= deadline) return giveUp();
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
  if (!file_->lockWait(region, 1, true, left())) return giveUp();
  return true;
}

void TableLockFile::lockWrite(LockOwner owner) { waitExclusive(kWriteRegion, write_, owner, "write"); }

bool TableLockFile::tryLockWrite(LockOwner owner) { return tryLockWriteAs(owner, false); }

bool TableLockFile::tryLockWriteInBackground(LockOwner owner) { return tryLockWriteAs(owner, true); }

bool TableLockFile::tryLockWriteAs(LockOwner owner, bool background) {
  std::lock_guard<std::mutex> g(mu_);
  if (write_.owner == owner) {
    ++write_.depth;
    return true;
  }
  if (write_.owner != 0 || !file_->tryLock(kWriteRegion, 1, true)) return false;
  write_.owner = owner;
  write_.depth = 1;
  if (background) background_ = owner;
  writeLockTaken();
  return true;
}

void TableLockFile::writeLockTaken() {
  writeFileHeld_ = true;
  seqCached_ = false;
}

void TableLockFile::writeLockDropping() {
  writeFileHeld_ = false;
  seqCached_ = false;
  // Readers that started under the write lock go on under the shared lock, taken while nobody
  // else can hold the region exclusive.
  if (readers_ > 0 && readersOut_.owner == 0 && !readShared_) readShared_ = file_->tryLock(kReadRegion, 1, false);
}

void TableLockFile::unlockWrite(LockOwner owner) { releaseExclusive(kWriteRegion, write_, owner); }

bool TableLockFile::holdsWrite(LockOwner owner) const {
  std::lock_guard<std::mutex> g(mu_);
  return write_.owner == owner;
}

bool TableLockFile::writeHeldHere() const {
  std::lock_guard<std::mutex> g(mu_);
  return write_.owner != 0;
}

bool TableLockFile::writerAtWorkHere() const {
  std::lock_guard<std::mutex> g(mu_);
  return write_.owner != 0 && write_.owner != background_;
}

void TableLockFile::lockAllocation(LockOwner owner) { waitExclusive(kAllocRegion, alloc_, owner, "number allocation"); }
void TableLockFile::unlockAllocation(LockOwner owner) { releaseExclusive(kAllocRegion, alloc_, owner); }

// ---- read region ----

void TableLockFile::lockRead() {
  std::lock_guard<std::mutex> g(mu_);
  // This process's own writer does not hold its reads back. While this process holds the write
  // lock no other process can change the table, so its reads need no lock of their own then (they
  // take it when the write lock goes, see writeLockDropping).
  if (readers_ == 0 && readersOut_.owner == 0 && !writeFileHeld_) {
    if (!file_->lockWait(kReadRegion, 1, false, LockWait())) TableBusy(path_, "read");
    readShared_ = true;
  }
  ++readers_;
}

void TableLockFile::unlockRead() {
  std::lock_guard<std::mutex> g(mu_);
  if (readers_ == 0) return;
  if (--readers_ == 0 && readersOut_.owner == 0) {
    if (readShared_) file_->unlock(kReadRegion, 1);
    readShared_ = false;
  }
}

void TableLockFile::lockReadersOut(LockOwner owner) {
  waitExclusive(kReadRegion, readersOut_, owner, "waiting for readers");
}

void TableLockFile::unlockReadersOut(LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  if (readersOut_.owner != owner || --readersOut_.depth > 0) return;
  readersOut_.owner = 0;
  if (readers_ > 0) {
    readShared_ = file_->tryLock(kReadRegion, 1, false);  // back to the shared lock of our own readers
  } else {
    file_->unlock(kReadRegion, 1);
    readShared_ = false;
  }
  cv_.notify_all();
}

void TableLockFile::unlockReadersOutAndWrite(LockOwner owner) {
  static_assert(kReadRegion == kWriteRegion + 1);
  {
    std::lock_guard<std::mutex> g(mu_);
    // Both this owner's last hold, and no reader of this process to keep the read region shared:
    // one call gives both back.
    if (readersOut_.owner == owner && readersOut_.depth == 1 && readers_ == 0 && write_.owner == owner &&
        write_.depth == 1) {
      readersOut_ = Held{};
      readShared_ = false;
      write_ = Held{};
      giveBackLocked(kWriteRegion, 2);
      return;
    }
  }
  unlockReadersOut(owner);
  unlockWrite(owner);
}

// ---- records ----

bool TableLockFile::tryLockRecord(LockOwner owner, uint64_t keyHash) {
  const uint64_t region = RecordRegion(keyHash);
  std::lock_guard<std::mutex> g(mu_);
  auto it = records_.find(region);
  if (it != records_.end()) {
    if (it->second.owner != owner) return false;
    ++it->second.depth;
    return true;
  }
  if (!file_->tryLock(region, 1, true)) return false;
  records_[region] = Held{owner, 1};
  return true;
}

void TableLockFile::lockRecord(LockOwner owner, uint64_t keyHash) {
  if (!tryLockRecord(owner, keyHash)) throw ERecordLocked("Record locked by another user: " + path_);
}

void TableLockFile::unlockRecord(LockOwner owner, uint64_t keyHash) {
  const uint64_t region = RecordRegion(keyHash);
  std::lock_guard<std::mutex> g(mu_);
  auto it = records_.find(region);
  if (it == records_.end() || it->second.owner != owner) return;
  if (--it->second.depth > 0) return;
  records_.erase(it);
  file_->unlock(region, 1);
}

bool TableLockFile::recordLockedByOther(LockOwner owner, uint64_t keyHash) {
  const uint64_t region = RecordRegion(keyHash);
  std::lock_guard<std::mutex> g(mu_);
  auto it = records_.find(region);
  if (it != records_.end()) return it->second.owner != owner;
  if (!file_->tryLock(region, 1, true)) return true;
  file_->unlock(region, 1);
  return false;
}

void TableLockFile::releaseRecords(LockOwner owner) {
  std::lock_guard<std::mutex> g(mu_);
  size_t mine = 0;
  for (auto& [region, held] : records_) mine += held.owner == owner;
  if (mine == 0) return;
  if (mine > 1 && mine == records_.size()) {
    file_->unlock(kRecordBase, kRecordSpan);
    records_.clear();
    return;
  }
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second.owner == owner) {
      file_->unlock(it->first, 1);
      it = records_.erase(it);
    } else {
      ++it;
    }
  }
}

void TableLockFile::releaseAll(LockOwner owner) {
  releaseRecords(owner);
  auto drop = [&](uint64_t region, Held& held) {
    {
      std::lock_guard<std::mutex> g(mu_);
      if (held.owner != owner) return;
      held.depth = 1;
    }
    if (&held == &readersOut_)
      unlockReadersOut(owner);
    else
      releaseExclusive(region, held, owner);
  };
  drop(kReadRegion, readersOut_);
  drop(kWriteRegion, write_);
  drop(kAllocRegion, alloc_);
  {
    std::lock_guard<std::mutex> g(mu_);
    if (openExclusive_ != owner && !openShared_.count(owner)) return;
    if (openShared_.count(owner)) openShared_[owner] = 1;
  }
  closeOpen(owner);
}

// ---- change sequence ----

uint64_t TableLockFile::readSequence() {
  unsigned char b[8] = {};
  if (headView_) {
    for (int i = 0; i < 8; ++i) b[i] = headView_[kSequenceOffset + i];
  } else {
    file_->read(kSequenceOffset, b, 8);
  }
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

uint64_t TableLockFile::changeSequence() {
  std::unique_lock<std::mutex> g(mu_);
  if (!writeFileHeld_) {
    g.unlock();  // a reader of this process may be waiting for another's write while holding mu_
    return readSequence() + unwritten_.load();
  }
  if (!seqCached_) {
    seq_ = readSequence();
    seqCached_ = true;
  }
  return seq_ + unwritten_.load();
}

void TableLockFile::markSynced(uint64_t made) {
  uint64_t was = changesSynced_.load();
  while (was < made && !changesSynced_.compare_exchange_weak(was, made)) {
  }
}

uint64_t TableLockFile::advanceChangeSequence() {
  std::lock_guard<std::mutex> g(mu_);
  ++changesMade_;
  const uint64_t v = (writeFileHeld_ && seqCached_ ? seq_ : readSequence()) + 1;
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  file_->write(kSequenceOffset, b, 8);
  if (writeFileHeld_) {
    seq_ = v;
    seqCached_ = true;
  }
  return v;
}

}  // namespace paradox
