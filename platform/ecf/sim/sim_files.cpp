#include "platform/ecf/sim/sim_files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/ecf/include/ecf_work_folder.h"
#include "platform/ecf/sim/sim_text.h"

namespace ecfsim {

namespace {

std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) && info.dli_fname) {
    std::string p = info.dli_fname;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) return p.substr(0, slash);
  }
  return {};
}

}  // namespace

std::string WorkFolder() {
  const std::string folder = ecf::WorkFolderSetting(LibraryFolder());
  return folder.empty() ? "." : folder;
}

bool PlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." &&
         name != "..";
}

std::string InWork(const std::string& name) {
  if (!PlainName(name)) throw std::runtime_error("nome de arquivo inválido: " + name);
  return WorkFolder() + "/" + name;
}

std::string PrinterFile(const std::string& printer, const char* suffix) { return InWork(printer + suffix); }

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Rewritten over its old bytes and cut to size: emptying a file first frees
// its blocks and makes the file system write it out at the close, a disk
// exchange per answer that a printer's port never costs.
void WriteFile(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("não foi possível gravar " + path);
  bool ok = true;
  for (size_t feito = 0; ok && feito < data.size();) {
    const ssize_t n = ::pwrite(fd, data.data() + feito, data.size() - feito, static_cast<off_t>(feito));
    if (n > 0)
      feito += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok = false;
  }
  struct stat st;
  if (ok && (::fstat(fd, &st) != 0 ||
             (st.st_size != static_cast<off_t>(data.size()) && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0)))
    ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) throw std::runtime_error("não foi possível gravar " + path);
}

// The new text goes into "<path>.tmp" and trades places with the file: a
// stop at any point leaves the old text or the new one whole, and the old
// file stays as the next write's "<path>.tmp" instead of being freed.
void WriteFileAtomic(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp";
  WriteFile(tmp, data);
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) return;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("não foi possível gravar " + path);
}

void AppendFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("não foi possível gravar " + path);
  out << data;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

void Journal(const std::string& printer, const std::string& function, const std::vector<std::string>& args,
             const std::string& result) {
  std::string line = EscapeLine(function);
  for (const std::string& a : args) line += "\t" + EscapeLine(a);
  line += "\t" + EscapeLine(result) + "\n";
  AppendFile(PrinterFile(printer, ".journal"), line);
}

std::vector<JournalEntry> ReadJournal(const std::string& printer) {
  std::vector<JournalEntry> entries;
  std::string text;
  if (!ReadFile(PrinterFile(printer, ".journal"), &text)) return entries;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 2) continue;
    JournalEntry e;
    e.function = Unescape(f.front());
    e.result = Unescape(f.back());
    for (size_t i = 1; i + 1 < f.size(); ++i) e.args.push_back(Unescape(f[i]));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace ecfsim
