#pragma once
// Reader of the library's INI files (OCHECK.INI, the host's EQUALS section).
// Stricter than the general INI reader: lines are not trimmed, so a blank
// before "=" belongs to the key. Each file is parsed once and the parsed copy
// is shared by every reader of the same file (same resolved path).
#include <memory>
#include <string>
#include <string_view>

namespace tabmend {

struct UniqueIniFile;

class TZelIniFile {
 public:
  // A native path; a name without a folder is taken in the current folder.
  explicit TZelIniFile(const std::string& fileName);
  ~TZelIniFile();
  TZelIniFile(const TZelIniFile&) = delete;
  TZelIniFile& operator=(const TZelIniFile&) = delete;

  // The value after the first "=" of the first line of the section whose text
  // before it equals key (case-insensitive, untrimmed); def when the section or
  // key is missing or the value is empty.
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
  const std::string& FileName() const;

  // Number of parsed copies alive (for tests of the sharing).
  static int SharedCopies();

 private:
  std::shared_ptr<UniqueIniFile> copy_;
};

// The path with every existing component spelled as on disk (symbolic links
// and "." / ".." resolved); a missing tail stays as written.
std::string LongPathName(const std::string& path);

}  // namespace tabmend
