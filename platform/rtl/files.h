#pragma once
// Files shared between processes. One mechanism only: open-file-description
// locks (F_OFD_SETLK), which belong to the open file, not to the process, so two
// opens in one process conflict like two processes do, and a lock dies with the
// descriptor. Every descriptor is opened with O_CLOEXEC.
#include <sys/types.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace rtl {

class EFileOpen : public std::runtime_error {
 public:
  explicit EFileOpen(const std::string& what, int err = 0) : std::runtime_error(what), error(err) {}
  int error;  // errno, or 0 for a sharing conflict
};

// Byte-range locks on an open descriptor. len 0 means "to the end of every
// possible offset". OfdTryLock returns false at once when another open file
// holds a conflicting lock; OfdLockWait retries until `bound` has passed.
bool OfdTryLock(int fd, bool exclusive, off_t start, off_t len);
bool OfdLockWait(int fd, bool exclusive, off_t start, off_t len, std::chrono::milliseconds bound);
void OfdUnlock(int fd, off_t start, off_t len);
// True when another open file holds a lock that would conflict with this one.
bool OfdIsLocked(int fd, bool exclusive, off_t start, off_t len);

enum class Access { Read, Write, ReadWrite };
enum class ShareMode { DenyNone, DenyRead, DenyWrite, DenyAll };
enum class Create { OpenExisting, OpenOrCreate, CreateAlways };

// An open file with a share mode, as the platform's file opens. The mode is
// kept with shared locks on fixed one-byte regions high above any data of the
// file, so opens whose access and share modes conflict refuse each other, in
// this process and in others. The data regions stay free for the file's own
// record locks.
class SharedFile {
 public:
  SharedFile() = default;
  // The path is resolved case-insensitively (and, when created, reuses an
  // existing case variant). Throws EFileOpen when the file cannot be opened or
  // another open's mode conflicts.
  SharedFile(const std::string& path, Access access, ShareMode share, Create create = Create::OpenExisting);
  ~SharedFile();
  SharedFile(SharedFile&& other) noexcept;
  SharedFile& operator=(SharedFile&& other) noexcept;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  // Like the constructor, but reports a sharing conflict as false.
  static bool TryOpen(const std::string& path, Access access, ShareMode share, SharedFile& out,
                      Create create = Create::OpenExisting);

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  void close();

  // First byte of the regions that keep share modes; data never reaches it.
  static constexpr off_t kShareRegionBase = static_cast<off_t>(0x7FFFFFFF00000000LL);

 private:
  int fd_ = -1;
  std::string path_;
};

// Deletes a file as the platform did: fails (false) while another open file
// holds any lock on it, such as an open with a share mode or a record lock.
// The path is resolved case-insensitively.
bool DeleteFile(const std::string& path);
// Renames under the same rule for `from`; fails, as the platform did, when a
// file named `to` already exists.
bool RenameFile(const std::string& from, const std::string& to);

// Modes of the files and folders the suite creates: tables, journals and logs
// on a shared folder are never writable by other users, whatever the umask.
constexpr unsigned kNewFileMode = 0664;
constexpr unsigned kNewFolderMode = 0775;
// Adds "no write for others" to the process's umask, for what libraries and
// streams create without naming a mode.
void RestrictCreationMask();

// Raises the soft limit of open files to the hard limit (a station opens many
// tables, each a family of files). Returns the new soft limit.
long RaiseOpenFileLimit();

}  // namespace rtl
