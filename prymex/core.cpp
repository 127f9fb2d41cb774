#include "prymex/core.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "platform/ecf/include/ecf_work_folder.h"
#include "platform/rtl/codepage.h"
#include "prymex/driver.h"
#include "prymex/prymex_host.h"

namespace prymex {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
// Found as the makers' stand-ins find it, from the program folder; else the current folder.
std::string& Folder() {
  static std::string folder = ecf::WorkFolderSetting(ProgramFolder());
  return folder;
}
std::chrono::milliseconds gReadingLimit = std::chrono::minutes(10);
std::chrono::milliseconds gOtherLimit = std::chrono::minutes(1);

void Show(MessageKind kind, const std::string& utf8) {
  if (Hook())
    Hook()(kind, utf8);
  else
    std::cerr << "prymex: " << utf8 << '\n';
}
}  // namespace

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }
void SetWorkFolder(const std::string& folder) { Folder() = folder; }
std::string WorkFolder() { return Folder(); }
void SetCommandLimits(std::chrono::milliseconds readings, std::chrono::milliseconds others) {
  gReadingLimit = readings;
  gOtherLimit = others;
}

namespace {
// The library's folder, made absolute when the library is loaded: a relative load path means the
// loader's folder at that moment, and the fiscal work folder the library later moves to is another.
// Links are not resolved: a station folder of links to one build is the station's own folder.
std::string LoadedFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LoadedFolder), &info) || !info.dli_fname || !*info.dli_fname) return "";
  std::string p = info.dli_fname;
  if (p[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    p = std::string(cwd) + "/" + p;
  }
  const auto slash = p.rfind('/');
  return p.substr(0, slash == 0 ? 1 : slash);
}
const std::string gLoadedFolder = LoadedFolder();
}  // namespace

std::string ProgramFolder() {
  if (!gLoadedFolder.empty()) return gLoadedFolder;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
}

std::chrono::milliseconds CommandLimit(bool reading) { return reading ? gReadingLimit : gOtherLimit; }

State& St() {
  static State s;
  return s;
}

void ShowError(const std::string& utf8) { Show(MessageKind::Error, utf8); }
void ShowInfo(const std::string& utf8) { Show(MessageKind::Information, utf8); }
void NoModel(const std::string& prefixUtf8) {
  ShowError(prefixUtf8 + ". Impressora não suportada ou não inicializada.");
}

std::string SanFor(const Driver& family, std::string_view text) {
  const char delimiter = family.delimitador;
  std::string r;
  r.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;  // ESC, CR, LF and the other controls
    r += delimiter != 0 && c == delimiter ? ' ' : c;
  }
  return r;
}
std::string San(std::string_view text) { return SanFor(Drv(), text); }

std::string WorkPath(const std::string& name) {
  const std::string& f = Folder();
  if (f.empty()) return name;
  return f.back() == '/' ? f + name : f + "/" + name;
}

void WriteFile(const std::string& name, const std::string& contents) {
  std::ofstream o(WorkPath(name), std::ios::binary | std::ios::trunc);
  if (!o || !o.write(contents.data(), static_cast<std::streamsize>(contents.size()))) throw EFileError(name);
}

void AppendLine(const std::string& name, const std::string& line) {
  std::ofstream o(WorkPath(name), std::ios::binary | std::ios::app);
  if (!o || !(o << line << "\r\n")) throw EFileError(name);
}

std::optional<std::string> FirstLine(const std::string& name) {
  std::ifstream i(WorkPath(name), std::ios::binary);
  if (!i) return std::nullopt;
  std::string line;
  std::getline(i, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 1007) line.resize(1007);
  return line;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream i(WorkPath(from), std::ios::binary);
  if (!i) return false;
  std::ofstream o(WorkPath(to), std::ios::binary | std::ios::trunc);
  if (!o) throw EFileError(to);
  // Inserting an empty file's buffer marks the stream failed though nothing went wrong.
  if (i.peek() != std::ifstream::traits_type::eof() && !(o << i.rdbuf())) throw EFileError(to);
  if (!o.flush()) throw EFileError(to);
  return true;
}

void* Simbolo(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

}  // namespace prymex

extern "C" void prymexLigaHospedeiro(PrymexCaixa caixa, const char* pastaTrabalho) {
  if (caixa)
    prymex::SetMessageHook([caixa](prymex::MessageKind k, const std::string& texto) { caixa(k, texto.c_str()); });
  else
    prymex::SetMessageHook(nullptr);
  if (pastaTrabalho) prymex::SetWorkFolder(pastaTrabalho);
}
