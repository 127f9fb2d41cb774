#pragma once
// TIniFile with the semantics of Windows private-profile files: sections and
// keys case-insensitive, values trimmed and one pair of enclosing quotes
// dropped on reading, no escaping. Every write goes to disk at once and keeps
// the rest of the file (comments, order, other sections) as it was.
//
// Writers in one process and in several processes never lose each other's
// keys: each write takes an OFD lock on a sidecar lock file (".<name>.lock"
// in the same folder, name in lower case, never deleted), re-reads the file,
// writes a temporary file and renames it over the INI file. Readers read the
// file as it stands; the rename makes every write appear whole. A reader
// parses the file once per change: the parse is kept while the file's
// identity, size and times stay the same, and a file changed within the last
// moments has its bytes compared too, since a clock tick can hold two writes.
//
// A file is read as Windows-1252 unless it is valid UTF-8, and written back
// in the encoding it was read in (new files: Windows-1252, CR LF).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlist.h"

namespace ini {

// A write that could not be done (folder missing, no permission, lock not
// obtained, a name or value that would break the file's lines, or a
// character the file's code page cannot hold). The file is left as it was.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One key of a write of several.
struct IniValue {
  std::string section;
  std::string ident;
  std::string value;
};

class TIniFile {
 public:
  // A native path; it is resolved case-insensitively on every access, so
  // VOZ.INI and voz.ini are one file.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // Decimal or "$"/"0x" hexadecimal; anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  // As the platform: a number, non-zero for true ("1"/"0"); text that is no
  // number gives the default. The system keeps its own yes/no settings as the
  // texts "sim"/"nao" and reads them with ReadString.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // In the program's short date format; text that is no date gives the default.
  rtl::TDateTime ReadDate(std::string_view section, std::string_view ident, rtl::TDateTime def) const;
  // Decimal comma; text that is no number gives the default.
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;

  // Key names of a section, in file order.
  void ReadSection(std::string_view section, rtl::TStringList& keys) const;
  void ReadSections(rtl::TStringList& sections) const;
  // "key=value" lines of a section, values as ReadString gives them.
  void ReadSectionValues(std::string_view section, rtl::TStringList& values) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;

  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);  // "1"/"0"
  void WriteDate(std::string_view section, std::string_view ident, rtl::TDateTime value);
  void WriteFloat(std::string_view section, std::string_view ident, double value);
  // Several keys in one replace of the file: a reader or a crash sees all of
  // them or none. Names and values are checked before anything is written.
  void WriteStrings(const std::vector<IniValue>& values);
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);
  // Writes are already on disk; kept for callers that flush.
  void UpdateFile() {}

 private:
  struct Cache;
  std::string fileName_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace ini
