#include "platform/rtl/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/rtl/paths.h"

namespace rtl {
namespace {

// One byte each, above kShareRegionBase.
enum Region : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

struct flock MakeLock(short type, off_t start, off_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // required by OFD locks
  return fl;
}

off_t At(Region r) { return SharedFile::kShareRegionBase + r; }

}  // namespace

bool OfdTryLock(int fd, bool exclusive, off_t start, off_t len) {
  struct flock fl = MakeLock(exclusive ? F_WRLCK : F_RDLCK, start, len);
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

bool OfdLockWait(int fd, bool exclusive, off_t start, off_t len, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (OfdTryLock(fd, exclusive, start, len)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

void OfdUnlock(int fd, off_t start, off_t len) {
  struct flock fl = MakeLock(F_UNLCK, start, len);
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool OfdIsLocked(int fd, bool exclusive, off_t start, off_t len) {
  struct flock fl = MakeLock(exclusive ? F_WRLCK : F_RDLCK, start, len);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

SharedFile::SharedFile(const std::string& path, Access access, ShareMode share, Create create) {
  if (!TryOpen(path, access, share, *this, create)) throw EFileOpen("Arquivo em uso por outro processo: " + path);
}

bool SharedFile::TryOpen(const std::string& path, Access access, ShareMode share, SharedFile& out, Create create) {
  out.close();
  const std::string resolved = create == Create::OpenExisting ? ResolvePath(path) : ResolveForCreate(path);
  // Shared locks need read access, so writers open read-write.
  int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (create != Create::OpenExisting) flags |= O_CREAT;
  const int fd = ::open(resolved.c_str(), flags, kNewFileMode);
  if (fd < 0) {
    const int err = errno;
    throw EFileOpen("Não foi possível abrir " + path + ": " + std::strerror(err), err);
  }
  const bool reads = access != Access::Write;
  const bool writes = access != Access::Read;
  const bool denyRead = share == ShareMode::DenyRead || share == ShareMode::DenyAll;
  const bool denyWrite = share == ShareMode::DenyWrite || share == ShareMode::DenyAll;
  // Take our marks first, then look for conflicting marks: of two racing
  // opens, the one that looks second always sees the first, so two conflicting
  // opens never both succeed. Both may fail in a close race; retry a little.
  for (int attempt = 0; attempt < 5; ++attempt) {
    bool ok = (!reads || OfdTryLock(fd, false, At(kHasRead), 1)) &&
              (!writes || OfdTryLock(fd, false, At(kHasWrite), 1)) &&
              (!denyRead || OfdTryLock(fd, false, At(kDeniesRead), 1)) &&
              (!denyWrite || OfdTryLock(fd, false, At(kDeniesWrite), 1));
    ok = ok && !(reads && OfdIsLocked(fd, true, At(kDeniesRead), 1)) &&
         !(writes && OfdIsLocked(fd, true, At(kDeniesWrite), 1)) &&
         !(denyRead && OfdIsLocked(fd, true, At(kHasRead), 1)) &&
         !(denyWrite && OfdIsLocked(fd, true, At(kHasWrite), 1));
    if (ok) {
      if (create == Create::CreateAlways && ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        throw EFileOpen("Não foi possível truncar " + path + ": " + std::strerror(err), err);
      }
      out.fd_ = fd;
      out.path_ = resolved;
      return true;
    }
    OfdUnlock(fd, kShareRegionBase, 4);
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (attempt + 1) + (getpid() % 7) * 50));
  }
  ::close(fd);
  return false;
}

SharedFile::~SharedFile() { close(); }

SharedFile::SharedFile(SharedFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void SharedFile::close() {
  if (fd_ >= 0) ::close(fd_);  // the locks go with the open file
  fd_ = -1;
  path_.clear();
}

namespace {

// Opens `path` and takes a lock over every offset; -1 when another open file
// holds anything on it or the file cannot be opened.
int LockWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool exclusive = true;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
    // No write access: a shared lock still finds exclusive holders.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    exclusive = false;
  }
  if (fd < 0) return -1;
  if (!OfdTryLock(fd, exclusive, 0, 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool DeleteFile(const std::string& path) {
  const std::string p = ResolvePath(path);
  const int fd = LockWhole(p);
  if (fd < 0) return false;
  const bool ok = ::unlink(p.c_str()) == 0;
  ::close(fd);
  return ok;
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::string src = ResolvePath(from);
  std::string dst = ResolveForCreate(to);
  struct stat st, srcSt;
  if (lstat(dst.c_str(), &st) == 0) {
    // Only a change of case of the same file may reuse the name.
    if (lstat(src.c_str(), &srcSt) != 0 || st.st_ino != srcSt.st_ino || st.st_dev != srcSt.st_dev) return false;
    dst = ResolvePath(ExtractFilePath(to)) + ExtractFileName(to);
    if (dst == src) return true;
    const int fd = LockWhole(src);
    if (fd < 0) return false;
    const bool ok = ::rename(src.c_str(), dst.c_str()) == 0;
    ::close(fd);
    return ok;
  }
  const int fd = LockWhole(src);
  if (fd < 0) return false;
  // Never replaces: the platform refused a rename onto an existing name.
  bool ok = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && (errno == EINVAL || errno == ENOSYS)) {
    // File system without RENAME_NOREPLACE: link fails on an existing name.
    ok = ::link(src.c_str(), dst.c_str()) == 0 && ::unlink(src.c_str()) == 0;
  }
  ::close(fd);
  return ok;
}

long RaiseOpenFileLimit() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  if (rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    getrlimit(RLIMIT_NOFILE, &rl);
  }
  return static_cast<long>(rl.rlim_cur);
}

void RestrictCreationMask() {
  const mode_t old = ::umask(0);
  ::umask(old | S_IWOTH);
}

}  // namespace rtl
