#pragma once
// Internal: an INI file's lines, kept as read so a write changes only the
// line it must.
#include <string>
#include <string_view>
#include <vector>

namespace ini::detail {

struct IniDoc {
  std::vector<std::string> lines;  // UTF-8, without line endings
  bool utf8 = false;               // the file's encoding
  bool bom = false;
  std::string eol = "\r\n";

  // Parses file bytes.
  static IniDoc Parse(const std::string& bytes);
  // File bytes in the document's encoding; throws rtl::ECodePage for a
  // character Windows-1252 cannot hold in a Windows-1252 file.
  std::string Serialize() const;

  // Index of the first header of `section`, or -1.
  int FindSection(std::string_view section) const;
  // Index after the last line of the section whose header is at `header`.
  int SectionEnd(int header) const;
  // Index of the line of `key` within the section at `header`, or -1.
  int FindKey(int header, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(int header) const;

  // The key and value of a line, when it is a key line.
  static bool SplitKeyLine(std::string_view line, std::string& key, std::string& value);
  static bool IsHeader(std::string_view line, std::string& name);

  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool EraseSection(std::string_view section);
  bool DeleteKey(std::string_view section, std::string_view key);
};

}  // namespace ini::detail
