/*
 * Turns an INI file's bytes into a list of UTF-8 lines without endings, and remembers the
 * encoding, byte order mark and line ending so that Serialize gives back the same bytes for lines
 * left alone. Lookups work on line indices. FindSection gives a header's index, SectionEnd gives
 * the next header's index (or the line count), and FindKey and KeyNames scan only between the two.
 * Names are trimmed and compared with rtl::SameText, and the first match wins. The editing methods
 * touch only the lines they must: a new section goes at the end, and a new key goes after its
 * section's last non-blank line.
 */
#include "platform/ini/inidoc.h"

#include <unordered_set>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace ini::detail {

IniDoc IniDoc::Parse(const std::string& raw) {
  IniDoc doc;
  std::string_view bytes = raw;
  // A leading UTF-8 byte order mark makes the file UTF-8 by itself. It is stripped so it does not
  // become part of the first line, and Serialize writes it back.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.bom = true;
    bytes.remove_prefix(3);
  }
  // Plain ASCII counts as Windows-1252, so a new accented value keeps the
  // file readable by the programs that wrote it.
  bool high = false;
  for (char c : bytes) high = high || static_cast<unsigned char>(c) >= 0x80;
  // The file is UTF-8 only when some byte is 0x80 or above and the whole text validates. Any other
  // text with high bytes is converted from Windows-1252.
  doc.utf8 = doc.bom || (high && rtl::IsValidUtf8(bytes));
  const std::string text = doc.utf8 ? std::string(bytes) : rtl::Cp1252ToUtf8(bytes);
  const size_t nl = text.find('\n');
  // The first line ending sets the style for the whole file. It is CR LF when the first LF follows
  // a CR, and also when there is no LF at all, so an empty or one-line file is written with CR LF.
  // A file whose very first character is LF gets LF.
  doc.eol = nl == std::string::npos || (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
  size_t start = 0;
  // A final newline adds no empty last line, because the loop stops once start reaches the end.
  // For example, "a\r\n" gives the one line "a", and an empty text gives no lines.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only one CR directly before the LF is dropped. A CR elsewhere in a line stays part of it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines.push_back(std::move(line));
    start = end + 1;
  }
  return doc;
}

std::string IniDoc::Serialize() const {
  std::string text;
  // Every line, the last one included, is followed by eol, so a file that lacked a final newline
  // gains one on its first write.
  for (const auto& l : lines) text += l + eol;
  if (utf8) return (bom ? "\xEF\xBB\xBF" : "") + text;
  // The conversion back to Windows-1252 can fail with rtl::ECodePage, which Modify catches and
  // rethrows.
  return rtl::Utf8ToCp1252(text);
}

bool IniDoc::IsHeader(std::string_view line, std::string& name) {
  const std::string t = rtl::Trim(line);
  // Any trimmed line starting with '[' is a header, even one without ']'. In that case the name is
  // everything after '[', so "[ BD" gives "BD". A line like "[x]=1" is a header, never a key.
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  name = rtl::Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool IniDoc::SplitKeyLine(std::string_view line, std::string& key, std::string& value) {
  const std::string t = rtl::Trim(line);
  // Comments, headers and lines without '=' are not key lines. The split is at the first '=', so
  // "A=B=C" has key "A" and value "B=C". A line such as "=1" fails because its key is empty.
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = rtl::Trim(std::string_view(t).substr(0, eq));
  value = rtl::Trim(std::string_view(t).substr(eq + 1));
  return !key.empty();
}

// Only the first header is returned, so the keys of a repeated section are never found by lookups.
int IniDoc::FindSection(std::string_view section) const {
  const std::string want = rtl::Trim(section);
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i)
    if (IsHeader(lines[i], name) && rtl::SameText(name, want)) return static_cast<int>(i);
  return -1;
}

// header must be a valid header index. The section ends at the next header of any name, so a
// repeated section's second copy is a separate range.
int IniDoc::SectionEnd(int header) const {
  std::string name;
  for (size_t i = header + 1; i < lines.size(); ++i)
    if (IsHeader(lines[i], name)) return static_cast<int>(i);
  return static_cast<int>(lines.size());
}

// Among duplicate keys the first wins. Blank and comment lines in the range fail SplitKeyLine and
// are skipped.
int IniDoc::FindKey(int header, std::string_view key) const {
  const std::string want = rtl::Trim(key);
  const int end = SectionEnd(header);
  std::string k, v;
  for (int i = header + 1; i < end; ++i)
    if (SplitKeyLine(lines[i], k, v) && rtl::SameText(k, want)) return i;
  return -1;
}

std::vector<std::string> IniDoc::SectionNames() const {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;  // a file of many sections reads in linear time
  std::string name;
  for (const auto& l : lines)
    if (IsHeader(l, name) && seen.insert(rtl::AnsiUpperCase(name)).second) out.push_back(name);
  return out;
}

std::vector<std::string> IniDoc::KeyNames(int header) const {
  std::vector<std::string> out;
  const int end = SectionEnd(header);
  std::string k, v;
  std::unordered_set<std::string> seen;
  for (int i = header + 1; i < end; ++i)
    if (SplitKeyLine(lines[i], k, v) && seen.insert(rtl::AnsiUpperCase(k)).second) out.push_back(k);
  return out;
}

// The value is stored exactly as given, while the section and key names are trimmed.
void IniDoc::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  int header = FindSection(section);
  if (header < 0) {
    // A missing section is appended at the end of the file, with no blank line before it.
    lines.push_back("[" + rtl::Trim(section) + "]");
    lines.push_back(rtl::Trim(key) + "=" + std::string(value));
    return;
  }
  // Only the first of duplicate keys is rewritten; later copies stay as they were.
  const int at = FindKey(header, key);
  if (at >= 0) {
    std::string k, v;
    SplitKeyLine(lines[at], k, v);
    lines[at] = k + "=" + std::string(value);  // the key keeps its spelling
    return;
  }
  // New key after the section's last non-blank line.
  int pos = SectionEnd(header);
  while (pos > header + 1 && rtl::Trim(lines[pos - 1]).empty()) --pos;
  // pos steps back over blank lines, so the key lands before the gap that separates sections.
  // Example: header at 1, a key at 2, a blank at 3 and the next header at 4 move pos from 4 to 3.
  lines.insert(lines.begin() + pos, rtl::Trim(key) + "=" + std::string(value));
}

bool IniDoc::EraseSection(std::string_view section) {
  bool erased = false;
  // FindSection finds only the first copy, so the loop repeats until no copy is left. Each pass
  // erases from the header up to the next header, taking the section's blank lines and comments
  // with it.
  for (int header; (header = FindSection(section)) >= 0; erased = true)
    lines.erase(lines.begin() + header, lines.begin() + SectionEnd(header));
  return erased;
}

bool IniDoc::DeleteKey(std::string_view section, std::string_view key) {
  const int header = FindSection(section);
  if (header < 0) return false;
  const int at = FindKey(header, key);
  if (at < 0) return false;
  // Only the first matching key line is removed; duplicates remain.
  lines.erase(lines.begin() + at);
  return true;
}

}  // namespace ini::detail
