#include "platform/paradox/storage/checkpointer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include <pthread.h>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal_recovery.h"
#include "platform/paradox/storage/journal_state.h"

namespace paradox::journal {
namespace {

// A log is checkpointed this long after its last write, so the table files do not stay unsynced.
constexpr auto kCheckpointDelay = std::chrono::milliseconds(250);
// ... but a table's log is checkpointed again no sooner than this after its last checkpoint: a
// table written again and again (the items of a sale at the operator's pace, the tables each sale
// records into) has its files synced once for many writes, not once for each. The log holds every
// write meanwhile, synced, and the files are at most this much behind it.
constexpr auto kCheckpointSpacing = std::chrono::seconds(30);
// A log grown long is checkpointed as soon as its writer has let the table go.
constexpr auto kCheckpointSoon = std::chrono::milliseconds(5);

struct Checkpoints {
  std::mutex mu;
  std::condition_variable cv;
  // Not owned: a table whose last user went is opened again when due (the process-wide lock object
  // must go with its last user, or it would outlive a removal of its file).
  struct Due {
    Env* env;  // the file layer of the table's lock object
    std::weak_ptr<TableLockFile> locks;
    std::string tablePath;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::pair<Env*, std::string>, Due> due;  // by file layer and lock file
  // When each table's log was last checkpointed (entries older than the spacing are dropped).
  std::map<std::pair<Env*, std::string>, std::chrono::steady_clock::time_point> last;
  Env* busy = nullptr;  // the file layer of the checkpoint under way
  std::thread worker;
  bool stop = false;
};
Checkpoints* gCheckpoints = nullptr;  // one per process; a forked child starts its own
std::mutex gCheckpointsMu;

void CheckpointNow(TableLockFile& locks, bool keepNaming) {
  Env& env = locks.env();
  const LockOwner owner = NewLockOwner();
  if (!locks.tryLockWriteInBackground(owner)) throw ETableLocked("busy");
  const WriteHeld held{locks, owner};
  if (!ViewLog(env, locks).applied) return;
  SyncAndSpend(env, locks.path(), keepNaming);
  locks.markSynced(locks.changesMade());
}

void CheckpointDue(const Checkpoints::Due& d, bool keepNaming = true) {
  // A table committed to through a living super-journal's log keeps naming it (synced here, in
  // the background), so that the next transaction through it syncs nothing but that log.
  CheckpointIfIdle(*d.env, d.locks, TableLockFile::PathFor(d.tablePath), keepNaming);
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
      // A copy: the wait reads its time again after waking, when another thread
      // (a file layer going away) may have dropped the entry.
      const auto when = next->second.at;
      c->cv.wait_until(lk, when);
      continue;
    }
    const auto key = next->first;
    Checkpoints::Due d = std::move(next->second);
    c->due.erase(next);
    c->busy = d.env;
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
    if (!again) c->last[key] = std::chrono::steady_clock::now();
    if (again && !c->stop) {
      d.at = std::chrono::steady_clock::now() + kCheckpointDelay;
      c->due.try_emplace(key, std::move(d));
    }
    c->busy = nullptr;
    c->cv.notify_all();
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
      CheckpointDue(d, false);  // a clean exit leaves no log behind
    } catch (...) {
    }
  }
  c->due.clear();
}

// A checkpoint under way holds a table's lock object now and then: a child forked meanwhile would
// find it held for good, and wait forever on that table. The fork waits for the checkpoint to end
// (bounded: a thread that forks while holding what the checkpoint waits for goes on as before),
// and the worker starts no other until the fork is done.
void HoldCheckpointsForFork() {
  gCheckpointsMu.lock();
  Checkpoints* c = gCheckpoints;
  if (!c) return;
  c->mu.lock();
  for (int i = 0; c->busy && i < 5000; ++i) {
    c->mu.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    c->mu.lock();
  }
}

void ReleaseCheckpointsAfterFork() {
  if (gCheckpoints) gCheckpoints->mu.unlock();
  gCheckpointsMu.unlock();
}

}  // namespace

void CheckpointIfIdle(Env& env, const std::weak_ptr<TableLockFile>& weak, const std::string& lockPath,
                      bool keepNaming) {
  if (std::shared_ptr<TableLockFile> locks = weak.lock()) {
    // An object kept past its tables (kept_tables.h) whose file was made anew since (a copy put
    // back) locks nothing of the table at the path: that one's log is settled as below, under its
    // own lock file, never spent for what the old file's log said.
    if (!locks->idleAndReplaced()) {
      CheckpointNow(*locks, keepNaming);
      return;
    }
  }
  // Nobody here uses the table any more: its lock file is opened on its own (never created: a
  // table removed since has nothing left to sync) and its write region taken as any writer does.
  std::unique_ptr<File> f;
  try {
    f = env.open(lockPath, false, false);
  } catch (const ETableNotFound&) {
    return;
  }
  if (!f->tryLock(TableLockFile::kWriteRegion, 1, true)) throw ETableLocked("busy");
  unsigned char buf[kViewBytes];
  if (ViewOf(env, buf, f->read(kStateOffset, buf, sizeof buf)).applied) SyncAndSpend(env, lockPath, keepNaming);
  f->unlock(TableLockFile::kWriteRegion, 1);
}

void ScheduleCheckpoint(const std::shared_ptr<TableLockFile>& locks, const std::string& tablePath, bool soon) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(StopCheckpoints);
    ::pthread_atfork(HoldCheckpointsForFork, ReleaseCheckpointsAfterFork, [] {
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
  bool sooner = true;
  {
    std::lock_guard<std::mutex> cg(c->mu);
    if (c->stop) return;
    Env* env = &locks->env();
    const auto now = std::chrono::steady_clock::now();
    const std::pair<Env*, std::string> key{env, locks->path()};
    auto at = now + (soon ? kCheckpointSoon : kCheckpointDelay);
    if (auto it = c->last.find(key); it != c->last.end() && !soon) {
      if (it->second + kCheckpointSpacing > now)
        at = std::max(at, it->second + kCheckpointSpacing);
      else
        c->last.erase(it);
    }
    // The worker sleeps until the first checkpoint due: it is woken only for one due before that
    // (a table written again and again is mostly due later, past the spacing).
    for (const auto& [k, d] : c->due)
      if (k != key && d.at <= at) sooner = false;
    c->due[key] = Checkpoints::Due{env, locks, tablePath, at};
  }
  if (sooner) c->cv.notify_all();
}

void DropCheckpoints(Env& env) {
  Checkpoints* c;
  {
    std::lock_guard<std::mutex> g(gCheckpointsMu);
    c = gCheckpoints;
  }
  if (!c) return;
  std::unique_lock<std::mutex> lk(c->mu);
  c->cv.wait(lk, [&] { return c->busy != &env; });
  for (auto it = c->due.begin(); it != c->due.end();) it = it->first.first == &env ? c->due.erase(it) : std::next(it);
  // A file layer made later at the same address is another one.
  for (auto it = c->last.begin(); it != c->last.end();)
    it = it->first.first == &env ? c->last.erase(it) : std::next(it);
}

}  // namespace paradox::journal
