#pragma once
// Paths. Settings and data name files Windows-style ("Tabelas\001\TbVenPdv.db");
// on disk every component is found case-insensitively, so one name in any case
// is one file, and creating a file reuses an existing case variant.
#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

class EPath : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Backslashes become '/', repeated separators collapse. A drive letter ("C:")
// or a UNC name ("\\server\share") is refused with EPath: settings name native
// folders.
std::string NativePath(std::string_view windowsStyle);

// Finds each existing component of a native path case-insensitively (an exact
// match wins; among several variants the first in byte order). The tail from
// the first missing component on is kept as given. Relative paths stay
// relative to the current folder.
std::string ResolvePath(const std::string& native);

// The path to create a file or folder at: the folders resolved as above, and
// the last component replaced by an existing case variant when there is one.
std::string ResolveForCreate(const std::string& native);

// Trailing separator helpers ("IncluiBarra" adds one, "ExcluiBarra" removes
// one; the root "/" keeps its separator).
std::string IncluiBarra(std::string_view path);
std::string ExcluiBarra(std::string_view path);

// A name from data or settings meant as a plain file name: not empty, no '/'
// or '\\', no "..", no NUL.
bool IsPlainFileName(std::string_view name);

// These accept '/' and '\\' as separators.
std::string ExtractFilePath(std::string_view path);  // with trailing separator
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);  // ".db", or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Resolve case-insensitively, then test.
bool FileExists(const std::string& native);
bool DirectoryExists(const std::string& native);
// Creates every missing folder (reusing existing case variants). False when a
// folder cannot be created.
bool ForceDirectories(const std::string& native);

}  // namespace rtl
