// Env::Default(): the real file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"

namespace paradox {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw EIOError(what + " " + path + ": " + std::strerror(err), err);
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = uint64_t(st.st_size);
  s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd) { path_ = std::move(path); }
  ~PosixFile() override {
    if (map_) ::munmap(map_, mapLen_);
    ::close(fd_);
  }

  const volatile uint8_t* mapHead(size_t len) override {
    if (map_) return len <= mapLen_ ? static_cast<const volatile uint8_t*>(map_) : nullptr;
    if (len == 0 || size() < len) return nullptr;
    // Mapped through a descriptor of its own, closed at once: a mapping keeps its open file
    // description until the address space goes, which the kernel may finish after a killed
    // process has been reaped, and this File's locks must not stay with it.
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0) return nullptr;
    void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, own, 0);
    ::close(own);
    if (m == MAP_FAILED) return nullptr;
    map_ = m;
    mapLen_ = len;
    return static_cast<const volatile uint8_t*>(map_);
  }

  size_t read(uint64_t off, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        Fail("read", path_, errno);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  void write(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        Fail("write", path_, errno);
      }
      done += static_cast<size_t>(r);
    }
  }

  uint64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("stat", path_, errno);
    return static_cast<uint64_t>(st.st_size);
  }

  bool stamp(FileStamp& out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    out = StampOf(st);
    return true;
  }

  void truncate(uint64_t n) override {
    if (::ftruncate(fd_, static_cast<off_t>(n)) != 0) Fail("truncate", path_, errno);
  }

  void sync() override {
    if (::fdatasync(fd_) != 0) Fail("sync", path_, errno);
  }

  bool tryLock(uint64_t off, uint64_t len, bool exclusive) override {
    return rtl::OfdTryLock(fd_, exclusive, static_cast<off_t>(off), static_cast<off_t>(len));
  }
  void unlock(uint64_t off, uint64_t len) override {
    rtl::OfdUnlock(fd_, static_cast<off_t>(off), static_cast<off_t>(len));
  }
  bool lockFree(uint64_t off, uint64_t len, bool exclusive) override {
    // Asked without taking it: nobody else sees a lock come and go.
    struct flock fl = {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    int rc;
    do {
      rc = ::fcntl(fd_, F_OFD_GETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return File::lockFree(off, len, exclusive);
    return fl.l_type == F_UNLCK;
  }
  bool lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout) override {
    return rtl::OfdLockWait(fd_, exclusive, static_cast<off_t>(off), static_cast<off_t>(len), timeout);
  }

 private:
  int fd_;
  void* map_ = nullptr;
  size_t mapLen_ = 0;
};

class PosixEnv final : public Env {
  // A name resolve may take as it stands when it exists.
  static bool Plain(const std::string& path) {
    return !path.empty() && path.back() != '/' && path.find("//") == std::string::npos &&
           path.find("/.") == std::string::npos && path.rfind("./", 0) != 0;
  }

 public:
  PosixEnv() { rtl::RaiseOpenFileLimit(); }

  std::unique_ptr<File> open(const std::string& path, bool create, bool readOnly) override {
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (!create && path.find("//") == std::string::npos) {
      // A name that exists as given is its own stored name: no look-up before the open.
      int fd;
      do {
        fd = ::open(path.c_str(), flags);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) return std::make_unique<PosixFile>(fd, path);
      if (errno != ENOENT) Fail("open", path, errno);
    }
    const std::string p = create ? rtl::ResolveForCreate(path) : rtl::ResolvePath(path);
    if (create) flags |= O_CREAT;
    int fd;
    do {
      fd = ::open(p.c_str(), flags, rtl::kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == ENOENT && !create) throw ETableNotFound("File not found: " + p);
      Fail("open", p, errno);
    }
    return std::make_unique<PosixFile>(fd, p);
  }

  bool exists(const std::string& path) override { return rtl::FileExists(path); }

  bool existsExact(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  void remove(const std::string& path) override {
    const std::string p = rtl::ResolvePath(path);
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) Fail("remove", p, errno);
  }

  void rename(const std::string& from, const std::string& to) override {
    const std::string f = rtl::ResolvePath(from);
    const std::string t = rtl::ResolveForCreate(to);
    if (::rename(f.c_str(), t.c_str()) != 0) Fail("rename", f, errno);
  }

  void syncDir(const std::string& dir) override {
    const std::string d = rtl::ResolvePath(dir);
    int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open folder", d, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) Fail("sync folder", d, err);
  }

  std::string bootId() override {
    static const std::string id = [] {
      std::string text;
      if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) text = buf;
        std::fclose(f);
      }
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (text.empty()) return text;
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      return text + "@" + host;
    }();
    return id;
  }

  std::string machineName() override {
    static const std::string name = [] {
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      return std::string(host);
    }();
    return name;
  }

  // Asked on every write: each folder's answer is kept (a folder does not move to another disk
  // under a running process).
  bool localFolder(const std::string& dir) override {
    {
      std::lock_guard<std::mutex> g(localMu_);
      auto it = local_.find(dir);
      if (it != local_.end()) return it->second;
    }
    struct statfs st;
    const bool local =
        ::statfs(rtl::ResolvePath(dir).c_str(), &st) == 0 && LocalFileSystemType(static_cast<uint64_t>(st.f_type));
    std::lock_guard<std::mutex> g(localMu_);
    local_.emplace(dir, local);
    return local;
  }

  bool fileStamp(const std::string& path, FileStamp& out) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out = StampOf(st);
    return true;
  }

  std::vector<std::string> listDir(const std::string& dir) override {
    const std::string d = rtl::ResolvePath(dir);
    std::vector<std::string> out;
    DIR* h = ::opendir(d.c_str());
    if (!h) Fail("list", d, errno);
    while (dirent* e = ::readdir(h)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
    }
    ::closedir(h);
    return out;
  }

  std::string resolve(const std::string& path) override {
    // A name that exists as given is stored as given (two case variants never coexist): one stat
    // instead of one per folder of the path.
    struct stat st;
    if (Plain(path) && ::stat(path.c_str(), &st) == 0) return path;
    return rtl::ResolvePath(path);
  }

  std::string resolveStamped(const std::string& path, FileStamp& out, bool& stamped) override {
    struct stat st;
    if (Plain(path) && ::stat(path.c_str(), &st) == 0) {
      out = StampOf(st);
      stamped = true;
      return path;
    }
    const std::string stored = rtl::ResolvePath(path);
    stamped = fileStamp(stored, out);
    return stored;
  }

 private:
  std::mutex localMu_;
  std::map<std::string, bool> local_;
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv();  // lives as long as the process
  return env;
}

bool LocalFileSystemType(uint64_t type) {
  // A network or user-space file system may have its files written by another machine, or its
  // client cache write ours back late: only these get the log of small writes and the shared map.
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlay
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

}  // namespace paradox
