/*
 * Parses INI files once and shares each parsed copy among all readers of the same normalised path.
 * FindSharedIni normalises the name and, under gMutex, either finds the listed copy or parses and
 * lists a new one. Either way it raises useCount. The shared_ptr it returns has a no-op deleter,
 * so the copy's lifetime rests only on useCount: ReleaseSharedIni, called from the destructor,
 * deletes and unlists the copy when the count reaches zero. Parse keeps lines before any section
 * as header lines and merges repeated sections case-insensitively.
 */
#include "tabmend/zelini.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"

namespace tabmend {

struct UniqueIniFile {
  std::string fileName;
  std::vector<std::string> headerLines;
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  // Number of live TZelIniFile readers of this copy; read and changed only under gMutex.
  int useCount = 0;
};

namespace {

std::mutex gMutex;
std::vector<UniqueIniFile*>& SharedList() {
  static std::vector<UniqueIniFile*> list;
  return list;
}

// Byte-wise comparison through std::tolower; strings of different length never match.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void Parse(UniqueIniFile& f) {
  std::ifstream in(f.fileName, std::ios::binary);
  if (!in) return;  // a missing file gives an empty copy
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Text that is not valid UTF-8 is taken as CP1252 and converted, so lookups always see UTF-8.
  if (!rtl::IsValidUtf8(text)) text = rtl::Cp1252ToUtf8(text);
  std::vector<std::string>* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the line end, not content
    // Only a whole line from '[' to ']' is a header. A trailing blank, as in "[Outra] ", makes it
    // an ordinary line of the current section.
    if (!line.empty() && line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      std::string name = line.substr(1, line.size() - 2);
      current = nullptr;
      for (auto& s : f.sections)
        if (SameText(s.first, name)) current = &s.second;
      if (!current) {
        f.sections.emplace_back(name, std::vector<std::string>{});
        current = &f.sections.back().second;
      }
    } else if (current) {
      // Blank lines are dropped inside sections but kept among the header lines.
      if (!line.empty()) current->push_back(line);
    } else {
      f.headerLines.push_back(line);
    }
  }
}

std::string Normalise(const std::string& name) {
  namespace fs = std::filesystem;
  std::string n = name.empty() ? std::string("WIN.INI") : name;
  // Made absolute, lexically normalised and disk-spelled, so "Pasta/../Pasta/OCHECK.INI" and other
  // spellings give one key.
  fs::path p = fs::absolute(fs::path(rtl::NativePath(n)));
  return LongPathName(p.lexically_normal().string());
}

std::shared_ptr<UniqueIniFile> FindSharedIni(const std::string& fileName) {
  std::string name = Normalise(fileName);
  std::lock_guard<std::mutex> lock(gMutex);
  auto& list = SharedList();
  for (UniqueIniFile* f : list)
    if (f->fileName == name) {
      ++f->useCount;
      return std::shared_ptr<UniqueIniFile>(f, [](UniqueIniFile*) {});
    }
  auto* f = new UniqueIniFile;
  f->fileName = name;
  // If Parse throws, the copy is freed before it is ever listed.
  try {
    Parse(*f);
    list.push_back(f);
  } catch (...) {
    delete f;
    throw;
  }
  ++f->useCount;
  return std::shared_ptr<UniqueIniFile>(f, [](UniqueIniFile*) {});
}

void ReleaseSharedIni(UniqueIniFile* f) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (--f->useCount > 0) return;
  auto& list = SharedList();
  std::erase(list, f);
  delete f;
}

}  // namespace

std::string LongPathName(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return path;
  bool trailing = path.size() > 1 && path.back() == '/';
  // A trailing slash is removed before resolving and put back at the end.
  std::string resolved = rtl::ResolvePath(trailing ? path.substr(0, path.size() - 1) : path);
  std::error_code ec;
  fs::path p(resolved);
  // Longest existing prefix resolved on disk, the rest as written.
  fs::path head = p, tail;
  // Walks up until a prefix exists. For "/a/b/x/y" with only /a/b present, head becomes /a/b and
  // tail becomes "x/y".
  while (!head.empty() && !fs::exists(head, ec)) {
    tail = head.filename() / tail;
    // The root is its own parent; stop there instead of looping.
    if (head == head.parent_path()) break;
    head = head.parent_path();
  }
  std::string out;
  if (!head.empty() && fs::exists(head, ec)) {
    fs::path c = fs::canonical(head, ec);
    // If canonical fails, the existing prefix is used as written.
    out = (ec ? head : c).string();
    if (!tail.empty()) out = (fs::path(out) / tail).string();
  } else {
    out = resolved;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (trailing) out += '/';
  return out;
}

TZelIniFile::TZelIniFile(const std::string& fileName) : copy_(FindSharedIni(fileName)) {}

TZelIniFile::~TZelIniFile() { ReleaseSharedIni(copy_.get()); }

const std::string& TZelIniFile::FileName() const { return copy_->fileName; }

std::string TZelIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
  for (const auto& s : copy_->sections) {
    if (!SameText(s.first, section)) continue;
    for (const std::string& line : s.second) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      if (!SameText(std::string_view(line).substr(0, eq), key)) continue;
      std::string value = line.substr(eq + 1);
      return value.empty() ? def : value;
    }
    // Only the first section with a matching name is searched; Parse already merged repeated ones
    // into it.
    return def;
  }
  return def;
}

int TZelIniFile::SharedCopies() {
  std::lock_guard<std::mutex> lock(gMutex);
  return int(SharedList().size());
}

}  // namespace tabmend
