/*
 * Converts platform-style paths to native ones and resolves them against the file system, ignoring
 * case. It also provides string helpers for folders, names and extensions. Resolve walks a path
 * one component at a time and replaces each missing component with a case variant found in its
 * folder; once a component has no variant, the rest is kept as given. FileExists, DirectoryExists
 * and ForceDirectories resolve a path before they test or create it.
 */
#include "platform/rtl/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace rtl {
namespace {

bool Exists(const std::string& p) {
  struct stat st;
  // lstat, so a dangling symbolic link counts as existing.
  return lstat(p.c_str(), &st) == 0;
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Repeated, leading and trailing slashes produce no empty components.
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The entry of folder `dir` whose name equals `name` ignoring case, or "".
std::string FindVariant(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    if (SameText(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  // When several entries differ only in case, the first in byte order wins, so the result does not
  // depend on directory order.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

std::string Resolve(const std::string& native, bool lastToo) {
  if (native.empty()) return native;
  // A path that exists as given resolves to itself: one lstat, not one per folder.
  if (lastToo && native.find("//") == std::string::npos && Exists(native)) return native;
  const bool absolute = native.front() == '/';
  const bool trailing = native.size() > 1 && native.back() == '/';
  // Empty components are dropped, so "a//b" comes back as "a/b"; only the leading and trailing
  // slashes are restored.
  const std::vector<std::string> parts = Split(native);
  std::string out = absolute ? "/" : "";
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string comp = parts[i];
    const bool isLast = i + 1 == parts.size();
    // '.' and '..' are kept as they are, and once one component is missing nothing after it is
    // looked up.
    if (!missing && comp != "." && comp != ".." && (lastToo || !isLast)) {
      if (!Exists(out + comp)) {
        std::string variant = FindVariant(out, comp);
        if (variant.empty())
          missing = true;
        else
          comp = variant;
      }
    }
    out += comp;
    if (!isLast) out += '/';
  }
  if (trailing && out.back() != '/') out += '/';
  return out;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string NativePath(std::string_view w) {
  // A drive letter such as "C:" is refused, and so is a leading pair of separators of either kind.
  if (w.size() >= 2 && ((w[0] >= 'A' && w[0] <= 'Z') || (w[0] >= 'a' && w[0] <= 'z')) && w[1] == ':') {
    throw EPath("Caminho com letra de unidade não é aceito: " + std::string(w) +
                ". Informe uma pasta do sistema (ex.: /srv/voz).");
  }
  if (w.size() >= 2 && IsSep(w[0]) && IsSep(w[1])) {
    throw EPath("Caminho de rede (UNC) não é aceito: " + std::string(w) +
                ". Monte o compartilhamento e informe a pasta local.");
  }
  std::string out;
  out.reserve(w.size());
  for (char c : w) {
    if (c == '\\') c = '/';
    // Backslashes become slashes, and runs of slashes collapse to one.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

std::string ResolvePath(const std::string& native) { return Resolve(native, true); }

std::string ResolveForCreate(const std::string& native) {
  // Same lookup: an existing variant of the last component is reused, a new
  // name is kept as given.
  return Resolve(native, true);
}

std::string IncluiBarra(std::string_view path) {
  std::string p(path);
  // An empty path becomes "/".
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string ExcluiBarra(std::string_view path) {
  std::string p(path);
  // A lone "/" is kept.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  for (char c : name)
    if (IsSep(c) || c == '\0') return false;
  // Any ".." is refused, so "a..b" is not a plain name either.
  return name.find("..") == std::string_view::npos;
}

std::string ExtractFilePath(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  // The trailing separator is kept, and either kind of separator counts.
  return std::string(path.substr(0, i));
}

std::string ExtractFileName(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string ExtractFileExt(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  // The dot is included, and only the name is searched: "a.d/b" has no extension.
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const std::string dir = ExtractFilePath(path);
  std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // ext is appended as given, so it must carry its own dot.
  return dir + name + std::string(ext);
}

bool FileExists(const std::string& native) {
  struct stat st;
  // stat follows links, unlike Exists, and only a regular file counts.
  return !native.empty() && stat(ResolvePath(native).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& native) {
  struct stat st;
  return !native.empty() && stat(ResolvePath(native).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& native) {
  if (native.empty()) return false;
  const std::string p = ExcluiBarra(ResolveForCreate(native));
  if (DirectoryExists(p)) return true;
  const std::string parent = ExcluiBarra(ExtractFilePath(p));
  // For "/a" the parent is "/", which exists; a relative "a" has an empty parent, so there is no
  // recursion.
  if (!parent.empty() && parent != p && !ForceDirectories(parent)) return false;
  // EEXIST is accepted when a directory exists by now, as when another process created it in
  // between.
  return mkdir(p.c_str(), kNewFolderMode) == 0 || (errno == EEXIST && DirectoryExists(p));
}

}  // namespace rtl
