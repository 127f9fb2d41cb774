/*
 * Implements TIniFile on top of IniDoc. Reads go through a Cache owned by the object. It reparses
 * only when the file's stat stamp differs from the last parse, or, for a recently changed file,
 * when its bytes differ. It hands out an immutable shared document, so a read in progress keeps
 * its copy while another call replaces it. Writes go through Modify, which locks a sidecar file,
 * re-reads the target and applies an edit to that fresh document; only when the edit reports a
 * change does it write, sync and rename a temporary file over the target. Names and values are
 * checked before any file is touched, and the typed reads and writes are thin conversions around
 * ReadString and WriteString.
 */
#include "platform/ini/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "platform/ini/inidoc.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace ini {
namespace {

using detail::IniDoc;

// How long a writer waits for another writer of the same file.
constexpr std::chrono::milliseconds kLockBound{10000};

// An unreadable file gives empty bytes, which parse the same as a missing file.
std::string ReadBytes(const std::string& resolved) {
  std::ifstream in(resolved, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsFile(const std::string& resolved, struct stat& st) {
  // A folder (or anything but a file) of that name reads as an empty file.
  return ::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

IniDoc Load(const std::string& resolved) {
  struct stat st {};
  if (!IsFile(resolved, st)) return IniDoc::Parse("");
  return IniDoc::Parse(ReadBytes(resolved));
}

// What tells one state of the file from another without reading it.
struct FileStamp {
  // The resolved path is part of the stamp, so a resolution that lands on a different file name
  // makes the cache stale.
  std::string path;
  // This is false for a missing or non-regular path, and then every other field stays zero. Two
  // absent stamps of one path therefore compare equal.
  bool present = false;
  // Device and inode change when a rename replaces the file, even if size and times match.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  // ctime cannot be set through utime-style calls, so a change that restores mtime still shows
  // here.
  timespec mtime{}, ctime{};
  bool operator==(const FileStamp& o) const {
    return path == o.path && present == o.present && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileStamp StampOf(const std::string& resolved) {
  FileStamp s;
  s.path = resolved;
  struct stat st {};
  if (!IsFile(resolved, st)) return s;
  s.present = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

// A file whose times are this close to now may change again within the same clock tick, leaving
// size and times as they were: its bytes are compared as well.
constexpr int64_t kRacyNanoseconds = 2'000'000'000;

bool Racy(const FileStamp& s) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  // The later of mtime and ctime counts. A file changed 0.5 s ago gives 500'000'000 <
  // 2'000'000'000 and is racy; one changed 3 s ago is not.
  return ns(now) - std::max(ns(s.mtime), ns(s.ctime)) < kRacyNanoseconds;
}

// One pair of enclosing quotes is dropped, as Windows did.
std::string Unquote(std::string v) {
  // Both ends must hold the same quote character. "\"x\"" and "'x'" give x, "\"x" and "\"x'" are
  // kept, and a value of just two quotes becomes empty.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

mode_t NewFileMode() {
  // The Umask line of /proc/self/status is read once per process, because calling umask() reads
  // the mask only by changing it.
  static const mode_t mode = [] {
    // 022 is used when the status file or its Umask line is absent.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("Umask:", 0) == 0) mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return static_cast<mode_t>(rtl::kNewFileMode & ~mask);
  }();
  return mode;
}

bool HasLineBreak(std::string_view s) {
  // The view is three characters long, so it includes the NUL that a plain C string literal would
  // stop at.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and values that would change the file's lines are refused, so a
// value cannot plant keys or sections of its own.
void CheckNames(const std::string& file, std::string_view section, std::string_view ident) {
  // A ']' in a section would close the header early, and an '=' in a key would move the split, so
  // the name read back would differ. A key starting with '[' or ';' would read as a header or a
  // comment.
  const std::string s = rtl::Trim(section), k = rtl::Trim(ident);
  if (s.empty() || HasLineBreak(section) || s.find(']') != std::string::npos)
    throw EIniFileException("Nome de seção inválido em " + file + ": [" + std::string(section) + "]");
  if (k.empty() || HasLineBreak(ident) || k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';')
    throw EIniFileException("Nome de chave inválido em " + file + ": " + std::string(ident));
}

// write may write fewer bytes than asked for, so this loops. EINTR retries; any other failure, or
// a zero return, throws system_error, and Modify then removes the temporary file.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(errno, std::generic_category());
    done += static_cast<size_t>(n);
  }
}

// Re-reads the file under the sidecar lock, applies `change` and, when it
// changed something, replaces the file through a temporary file and rename.
void Modify(const std::string& fileName, const std::function<bool(IniDoc&)>& change) {
  // This resolution, taken before the lock, only picks the folder and the lock name. The
  // lower-cased name makes every case variant share one lock: VOZ.INI and voz.ini both lock
  // .voz.ini.lock.
  const std::string first = rtl::ResolveForCreate(fileName);
  std::string dir = rtl::ExtractFilePath(first);
  const std::string name = rtl::ExtractFileName(first);
  const std::string lockPath = (dir.empty() ? "./" : dir) + "." + rtl::AnsiLowerCase(name) + ".lock";
  // The lock file is created when absent and never removed, so all writers lock the same file.
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, NewFileMode());
  if (lockFd < 0) throw EIniFileException("Não foi possível gravar em " + fileName + ": " + std::strerror(errno));
  // Closing the descriptor on every exit, throws included, releases the lock.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{lockFd};
  // If the lock is not obtained within kLockBound, the write gives up with the file untouched.
  if (!rtl::OfdLockWait(lockFd, true, 0, 0, kLockBound))
    throw EIniFileException("Arquivo " + fileName + " em uso por outro processo");

  // Under the lock: another writer may have created a case variant meanwhile.
  const std::string target = rtl::ResolveForCreate(fileName);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // An existing file that cannot be written is refused, even though a rename needs only the folder
  // to be writable, so a read-only INI stays unchanged.
  if (exists && ::access(target.c_str(), W_OK) != 0)
    throw EIniFileException("Não foi possível gravar em " + fileName + ": " + std::strerror(errno));
  IniDoc doc = Load(target);
  // When change returns false, no temporary file is made, nothing is renamed or synced, and the
  // file keeps its inode.
  if (!change(doc)) return;
  std::string bytes;
  try {
    bytes = doc.Serialize();
  } catch (const rtl::ECodePage& e) {
    throw EIniFileException("Não foi possível gravar em " + fileName + ": " + e.what());
  }

  // The temporary file sits in the same folder, so the rename stays within one filesystem.
  // mkostemp replaces the six X's to make the name unique.
  std::string tmp = (dir.empty() ? "./" : dir) + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) throw EIniFileException("Não foi possível gravar em " + fileName + ": " + std::strerror(errno));
  try {
    WriteAll(fd, bytes);
    // An existing file keeps its permission bits, and a new one gets the default mode less the
    // umask. The fsync before the rename means a crash leaves either the old file or the complete
    // new one.
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0 || ::fsync(fd) != 0)
      throw std::system_error(errno, std::generic_category());
    // close can report a deferred write error, so its failure also aborts the write.
    if (::close(fd) != 0) {
      throw std::system_error(errno, std::generic_category());
    }
  } catch (const std::system_error& e) {
    ::unlink(tmp.c_str());
    throw EIniFileException("Não foi possível gravar em " + fileName + ": " + e.code().message());
  }
  // The rename replaces the target in one step, so readers see the old file or the new one, never
  // a partial file.
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw EIniFileException("Não foi possível gravar em " + fileName + ": " + std::strerror(err));
  }
  // Syncing the folder makes the rename itself durable. A failure here is ignored, since the new
  // file is already in place.
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

// The last parse of the file and the state it was parsed from.
struct TIniFile::Cache {
  // Serializes current() among the threads and copies that share this cache.
  std::mutex mutex;
  FileStamp stamp;
  // The bytes the doc was parsed from, compared only while compare is set.
  std::string bytes;
  bool compare = false;  // the stamp was too recent to vouch for the bytes
  // Shared so that a caller keeps its document alive while another call replaces it.
  std::shared_ptr<const IniDoc> doc;

  std::shared_ptr<const IniDoc> current(const std::string& fileName) {
    const std::string resolved = rtl::ResolvePath(fileName);
    std::lock_guard<std::mutex> lock(mutex);
    // Taken before the read: a write during the read shows as a change next time.
    FileStamp now = StampOf(resolved);
    // same requires an existing parse, so the first call always reads the file.
    const bool same = doc && now == stamp;
    // A matching stamp that was old enough when taken is enough to reuse the parse without
    // reading.
    if (same && !compare) return doc;
    std::string fresh = now.present ? ReadBytes(resolved) : std::string();
    // The file is reparsed only on a changed stamp or changed bytes, so a racy stamp whose bytes
    // are equal keeps the old doc.
    if (!same || fresh != bytes) {
      doc = std::make_shared<const IniDoc>(IniDoc::Parse(fresh));
      bytes = std::move(fresh);
    }
    // compare is set again from the new stamp, so a file changed 1 s before this read stays
    // byte-compared until it is 2 s old.
    compare = now.present && Racy(now);
    stamp = std::move(now);
    return doc;
  }
};

// cache_ is a shared_ptr, so copies of a TIniFile share one cache.
TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)), cache_(std::make_shared<Cache>()) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  // held keeps the document alive through the whole lookup, even if another thread reparses.
  const std::shared_ptr<const IniDoc> held = cache_->current(fileName_);
  const IniDoc& doc = *held;
  const int header = doc.FindSection(section);
  const int at = header < 0 ? -1 : doc.FindKey(header, ident);
  // A missing section or key gives def. A key that is present with an empty value gives an empty
  // string, not def.
  if (at < 0) return std::string(def);
  std::string key, value;
  IniDoc::SplitKeyLine(doc.lines[at], key, value);
  return Unquote(value);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  // A missing key reads as empty text, which StrToIntDef turns into def, just as it does
  // unparsable text.
  return rtl::StrToIntDef(rtl::Trim(ReadString(section, ident, "")), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // def is passed as 1 or 0, so a missing or non-numeric value gives def back, and any non-zero
  // number, such as 2, is true.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

rtl::TDateTime TIniFile::ReadDate(std::string_view section, std::string_view ident, rtl::TDateTime def) const {
  return rtl::StrToDateDef(ReadString(section, ident, ""), def);
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  return rtl::StrToFloatDef(ReadString(section, ident, ""), def);
}

void TIniFile::ReadSection(std::string_view section, rtl::TStringList& keys) const {
  // Cleared first, so an unknown section leaves the list empty.
  keys.Clear();
  const std::shared_ptr<const IniDoc> held = cache_->current(fileName_);
  const IniDoc& doc = *held;
  const int header = doc.FindSection(section);
  if (header < 0) return;
  for (auto& k : doc.KeyNames(header)) keys.Add(k);
}

void TIniFile::ReadSections(rtl::TStringList& sections) const {
  sections.Clear();
  for (auto& s : cache_->current(fileName_)->SectionNames()) sections.Add(s);
}

void TIniFile::ReadSectionValues(std::string_view section, rtl::TStringList& values) const {
  values.Clear();
  const std::shared_ptr<const IniDoc> held = cache_->current(fileName_);
  const IniDoc& doc = *held;
  const int header = doc.FindSection(section);
  if (header < 0) return;
  for (auto& k : doc.KeyNames(header)) {
    std::string key, value;
    // FindKey returns the first line of the key, so a duplicate key gives its first value, as
    // ReadString does.
    IniDoc::SplitKeyLine(doc.lines[doc.FindKey(header, k)], key, value);
    values.Add(k + "=" + Unquote(value));
  }
}

bool TIniFile::SectionExists(std::string_view section) const {
  return cache_->current(fileName_)->FindSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  const std::shared_ptr<const IniDoc> held = cache_->current(fileName_);
  const IniDoc& doc = *held;
  const int header = doc.FindSection(section);
  return header >= 0 && doc.FindKey(header, ident) >= 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  WriteStrings({{std::string(section), std::string(ident), std::string(value)}});
}

void TIniFile::WriteStrings(const std::vector<IniValue>& values) {
  for (const IniValue& v : values) {
    // Every entry is checked before Modify runs, so one bad name or value refuses the whole batch
    // with the file untouched.
    CheckNames(fileName_, v.section, v.ident);
    if (HasLineBreak(v.value))
      throw EIniFileException("Valor com quebra de linha não pode ser gravado em " + fileName_ + " (" + v.ident + ")");
  }
  // An empty batch takes no lock and creates no file.
  if (values.empty()) return;
  // Keys that already hold their values leave the file alone: no replace, no sync.
  Modify(fileName_, [&](IniDoc& doc) {
    // Whole lines are compared, so rewriting "K = 1" to "K=1" with the same value still counts as
    // a change and rewrites the file.
    const std::vector<std::string> antes = doc.lines;
    for (const IniValue& v : values) doc.SetValue(v.section, v.ident, v.value);
    return doc.lines != antes;
  });
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, rtl::IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteDate(std::string_view section, std::string_view ident, rtl::TDateTime value) {
  WriteString(section, ident, rtl::DateToStr(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  // FloatToStr follows the program's number format, which the tests show writing 12.5 as "12,5".
  WriteString(section, ident, rtl::FloatToStr(value));
}

void TIniFile::EraseSection(std::string_view section) {
  // EraseSection and DeleteKey return whether they removed anything, so erasing a missing section
  // leaves the file as it was.
  Modify(fileName_, [&](IniDoc& doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Modify(fileName_, [&](IniDoc& doc) { return doc.DeleteKey(section, ident); });
}

}  // namespace ini
