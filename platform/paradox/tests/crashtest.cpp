#include "platform/paradox/tests/crashtest.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paradox/storage/env.h"

namespace {

std::atomic<long> gKillAt{0};
std::atomic<long> gWrites{0};
std::atomic<bool> gSkipSync{false};
std::atomic<long> gFailAt{0};  // value of gWrites whose change fails; 0 = none
std::atomic<long> gFullAt{0};  // value of gWrites from which every change fails (a full disk); 0 = none
std::atomic<bool> gFullStruck{false};
thread_local int tWhy = EIO;    // why the last change refused failed
thread_local long tWrites = 0;  // this thread's changes
thread_local long tFailAt = 0;  // value of tWrites whose change fails; 0 = none
std::atomic<long> gSyncs{0};
std::atomic<long long> gBytes{0};
thread_local long tSyncs = 0;
// The file scope (countEveryFileUnder): written before gEveryFile is set.
std::string gFolder, gSpared;
std::atomic<bool> gEveryFile{false};
// countOnlyThisThread: only the changes of the thread that set it move the count.
std::atomic<bool> gOneThread{false};
thread_local bool tCounted = false;

__attribute__((constructor)) void ReadSwitches() {
  if (const char* k = std::getenv("VOZ_PARADOX_KILL_AT_WRITE")) gKillAt = std::atol(k);
  if (const char* s = std::getenv("VOZ_PARADOX_SKIP_SYNC")) gSkipSync = std::strcmp(s, "1") == 0;
}

// An address range of code in memory.
struct Span {
  uintptr_t lo = 0, hi = 0;
  bool holds(uintptr_t a) const { return a >= lo && a < hi; }
};

// The loaded segments of the object whose code holds `probe`, or an empty span.
Span ObjectHolding(const void* probe) {
  struct Search {
    uintptr_t probe;
    Span found;
  } s{reinterpret_cast<uintptr_t>(probe), {}};
  if (!probe) return {};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        Span whole{UINTPTR_MAX, 0};
        bool holds = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
          holds = holds || (s->probe >= lo && s->probe < hi);
          if (lo < whole.lo) whole.lo = lo;
          if (hi > whole.hi) whole.hi = hi;
        }
        if (!holds) return 0;
        s->found = whole;
        return 1;
      },
      &s);
  return s.found;
}

// The engine's code in memory.
const Span& EngineSpan() {
  static const Span span = ObjectHolding(reinterpret_cast<const void*>(&paradox::LocalFileSystemType));
  return span;
}

// A sanitizer's run-time, when the process has one (scripts/test --sanitize): its interceptors of
// the same C library calls come first, so the engine's call reaches ours from there.
const Span& SanitizerSpan() {
  static const Span span = ObjectHolding(dlsym(RTLD_DEFAULT, "__sanitizer_print_stack_trace"));
  return span;
}
const Span& OwnSpan() {
  static const Span span = ObjectHolding(reinterpret_cast<const void*>(&ReadSwitches));
  return span;
}

// Whether the call whose return address is `caller` comes from the engine. Through a sanitizer's
// interceptor, the first frame outside it and outside this library is the one that called.
bool FromEngine(void* caller) {
  const auto a = reinterpret_cast<uintptr_t>(caller);
  if (!SanitizerSpan().holds(a)) return EngineSpan().holds(a);
  void* frames[16];
  const int n = ::backtrace(frames, 16);
  for (int i = 0; i < n; ++i) {
    const auto f = reinterpret_cast<uintptr_t>(frames[i]);
    if (!SanitizerSpan().holds(f) && !OwnSpan().holds(f)) return EngineSpan().holds(f);
  }
  return false;
}

bool Under(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}
bool InScope(const std::string& path) { return Under(path, gFolder) && !Under(path, gSpared); }

// The regular file a descriptor has open, or "".
std::string PathOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}
// A path named in a call, absolute and with its folder's links resolved, as the scope compares it.
std::string Canonical(const char* path) {
  const std::string p = path ? path : "";
  const size_t slash = p.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  char buf[PATH_MAX];
  if (!::realpath(dir.c_str(), buf)) return "";
  return std::string(buf) + "/" + p.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Whether the switches count a change: the engine's, or in the file scope one to a file in it.
bool Counts(bool engine, int fd) { return gEveryFile ? InScope(PathOf(fd)) : engine; }
bool Counts(bool engine, const char* path) { return gEveryFile ? InScope(Canonical(path)) : engine; }

// Counts one change (of the engine's, or in the file scope); false when it is to fail instead of being made. The kill
// switch ends the process before the n-th one.
bool MayChange() {
  const bool counted = !gOneThread || tCounted;
  const long n = counted ? ++gWrites : gWrites.load();
  const long at = gKillAt.load();
  if (at > 0 && n >= at) ::kill(::getpid(), SIGKILL);
  const long full = gFullAt.load();
  if (full > 0 && n >= full) {
    gFullStruck = true;
    tWhy = ENOSPC;
    return false;
  }
  tWhy = EIO;
  long fail = gFailAt.load();
  const bool own = tFailAt > 0 && ++tWrites == tFailAt;
  if (own) tFailAt = 0;
  return !(own || (counted && fail > 0 && n == fail && gFailAt.compare_exchange_strong(fail, 0)));
}

void CountSync() {
  ++gSyncs;
  ++tSyncs;
}
std::atomic<long> gProcessSyncs{0};

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The C library's calls, as the engine reaches them.
extern "C" {

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const bool engine = FromEngine(__builtin_return_address(0));
  if (Counts(engine, fd) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  const ssize_t r = next(fd, buf, n, off);
  if (engine && r > 0) gBytes += r;
  return r;
}

int ftruncate(int fd, off_t length) noexcept {
  static const auto next = Next<int (*)(int, off_t)>("ftruncate");
  if (Counts(FromEngine(__builtin_return_address(0)), fd) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(fd, length);
}

int unlink(const char* path) noexcept {
  static const auto next = Next<int (*)(const char*)>("unlink");
  if (Counts(FromEngine(__builtin_return_address(0)), path) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(path);
}

int rename(const char* from, const char* to) noexcept {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (Counts(FromEngine(__builtin_return_address(0)), to) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(from, to);
}

// Only the file scope counts these: the engine does not call them.
ssize_t write(int fd, const void* buf, size_t n) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (gEveryFile && InScope(PathOf(fd)) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(fd, buf, n);
}

ssize_t writev(int fd, const iovec* iov, int count) {
  static const auto next = Next<ssize_t (*)(int, const iovec*, int)>("writev");
  if (gEveryFile && InScope(PathOf(fd)) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(fd, iov, count);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  // Names relative to a folder other than the working one are not in the scope.
  if (gEveryFile && (toDir == AT_FDCWD || (to && to[0] == '/')) && InScope(Canonical(to)) && !MayChange()) {
    errno = tWhy;
    return -1;
  }
  return next(fromDir, from, toDir, to, flags);
}

int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  ++gProcessSyncs;
  if (FromEngine(__builtin_return_address(0))) {
    CountSync();
    if (gSkipSync) return 0;
  }
  return next(fd);
}

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  ++gProcessSyncs;
  if (FromEngine(__builtin_return_address(0))) {
    CountSync();
    if (gSkipSync) return 0;
  }
  return next(fd);
}

}  // extern "C"

namespace paradox::crashtest {

void killAtWrite(long n) {
  gWrites = 0;
  gKillAt = n;
}
long writesSoFar() { return gWrites.load(); }
void diskFullAtWrite(long n) {
  gWrites = 0;
  gFullStruck = false;
  gFullAt = n;
}
bool diskFullStruck() { return gFullStruck.load(); }
void setSkipSync(bool on) { gSkipSync = on; }
bool skipSync() { return gSkipSync.load(); }
void failAtWrite(long n) { gFailAt = n > 0 ? gWrites.load() + n : 0; }
void failAtOwnWrite(long n) {
  tWrites = 0;
  tFailAt = n > 0 ? n : 0;
}
void countEveryFileUnder(const std::string& folder, const std::string& spared) {
  gEveryFile = false;
  char buf[PATH_MAX];
  gFolder = !folder.empty() && ::realpath(folder.c_str(), buf) ? buf : "";
  gSpared = !spared.empty() && ::realpath(spared.c_str(), buf) ? buf : "";
  gEveryFile = !gFolder.empty();
}
void countOnlyThisThread(bool on) {
  tCounted = on;
  gOneThread = on;
}
long syncsSoFar() { return gSyncs.load(); }
long long bytesWrittenSoFar() { return gBytes.load(); }
long ownSyncsSoFar() { return tSyncs; }
long processSyncsSoFar() { return gProcessSyncs.load(); }
bool ownFaultPending() { return tFailAt > 0; }

}  // namespace paradox::crashtest
