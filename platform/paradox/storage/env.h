// The file layer under the table engine. Everything the engine reads or writes goes through an Env,
// so tests can swap in their own (FaultEnv, in the tests' support).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace paradox {

// What tells one version of a file from another without reading it: where it lives, its size and
// its times of change.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// One open file (one open file description: byte-range locks belong to it).
// Every call throws EIOError on failure.
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes at off; returns fewer only at end of file.
  virtual size_t read(uint64_t off, void* buf, size_t n) = 0;
  virtual void write(uint64_t off, const void* buf, size_t n) = 0;
  virtual uint64_t size() = 0;
  virtual void truncate(uint64_t n) = 0;
  // fdatasync.
  virtual void sync() = 0;

  // Open-file-description byte-range locks: a lock conflicts with every other File (of this process
  // or another), never with this one; they vanish when the File is closed or its process dies.
  virtual bool tryLock(uint64_t off, uint64_t len, bool exclusive) = 0;
  virtual void unlock(uint64_t off, uint64_t len) = 0;
  // True when tryLock would succeed now; nothing is taken.
  virtual bool lockFree(uint64_t off, uint64_t len, bool exclusive) {
    if (!tryLock(off, len, exclusive)) return false;
    unlock(off, len);
    return true;
  }
  // Retries tryLock until it succeeds or timeout passes; false on timeout.
  virtual bool lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout);

  // The file's first len bytes mapped in memory, following every write to the file by any
  // process; nullptr where the file layer has no such view or the file is shorter. Only for files
  // of a local folder (a network client's map may lag behind other machines' writes).
  virtual const volatile uint8_t* mapHead(size_t len) {
    (void)len;
    return nullptr;
  }

  // The stamp of the file this one is (false where the file layer has none).
  virtual bool stamp(FileStamp& out) {
    (void)out;
    return false;
  }

  const std::string& path() const { return path_; }

 protected:
  std::string path_;
};

class Env {
 public:
  virtual ~Env() = default;

  // The real file system: descriptors O_CLOEXEC, names resolved case-insensitively (an existing case
  // variant of every component is used, so two variants of one name never coexist).
  static Env* Default();

  // Opens path; creates it (empty) when create is set and it does not exist. Throws ETableNotFound
  // when it does not exist and create is not set, EIOError otherwise.
  virtual std::unique_ptr<File> open(const std::string& path, bool create, bool readOnly) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Exact-name test without the case-insensitive search: for names the engine derives itself from a
  // resolved table path (journal, lock file), checked on every read.
  virtual bool existsExact(const std::string& path) = 0;
  // Removing a missing file is not an error.
  virtual void remove(const std::string& path) = 0;
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Makes the folder's entries (creations, removals, renames) durable.
  virtual void syncDir(const std::string& dir) = 0;
  // Plain names of the folder's entries (no "." and "..").
  virtual std::vector<std::string> listDir(const std::string& dir) = 0;
  // The path as stored: existing components in their stored case, missing ones as given.
  virtual std::string resolve(const std::string& path) = 0;

  // Names this machine since its last start ("" when unknown): what a file written but not synced
  // holds survives exactly as long as this stays the same.
  virtual std::string bootId() { return ""; }
  // Names this machine for good, across its restarts (its host name; "" when unknown).
  virtual std::string machineName() { return ""; }
  // True when the folder is on a disk of this machine: its files' unsynced writes are seen by every
  // process that reads them, and no other machine writes them back later.
  virtual bool localFolder(const std::string& dir) {
    (void)dir;
    return false;
  }
  // The stamp of the file at path (as stored); false when it is missing or the file layer keeps
  // none. An Env that gives stamps lets a closed table's loaded state outlive the table (see
  // kept_tables.h), so it must live as long as the process.
  virtual bool fileStamp(const std::string& path, FileStamp& out) {
    (void)path;
    (void)out;
    return false;
  }
  // resolve(path), and fileStamp of what it gives (`stamped`: whether there is one).
  virtual std::string resolveStamped(const std::string& path, FileStamp& out, bool& stamped) {
    std::string stored = resolve(path);
    stamped = fileStamp(stored, out);
    return stored;
  }
};

// This process's id, asked of the system once (a forked child asks again): the registries that a
// forked child must not share with its parent check it on every use.
int ProcessId();

// True for the file systems known to live on this machine's own disks (statfs's f_type); any
// other, network, cluster or unknown, is treated as shared.
bool LocalFileSystemType(uint64_t type);

// Path helpers (plain string work, '/' separators).
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);
// Lexical clean-up: "a/./b/../c" -> "a/c".
std::string NormalizePath(const std::string& path);
// A path that leads from folder `fromDir` to `to` (to itself when one is absolute and the other not).
std::string RelativePath(const std::string& fromDir, const std::string& to);

}  // namespace paradox
