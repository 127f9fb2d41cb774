#pragma once
// What the outside libraries' stand-ins share: the folder they were loaded
// from, the whole-or-nothing write of their output files, and the test gate.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/rtl/paths.h"

namespace outside {

// The folder of the library holding `simbolo`, as it was loaded (a link's
// folder, not its target's); with a trailing separator.
inline std::string PastaDaBiblioteca(const void* simbolo) {
  Dl_info info{};
  if (!dladdr(simbolo, &info) || !info.dli_fname) return "";
  return rtl::ExtractFilePath(info.dli_fname);
}

// Writes `texto` as `pasta`/`nome` whole or not at all: a temporary file,
// flushed, renamed, the folder flushed. Raises std::runtime_error.
inline void GravaArquivoInteiro(const std::string& pasta, const std::string& nome, const std::string& texto) {
  if (!rtl::ForceDirectories(pasta)) throw std::runtime_error("Pasta de saída não pode ser criada: " + pasta);
  const std::string dir = rtl::ResolvePath(pasta);
  const std::string tmp = rtl::IncluiBarra(dir) + "." + nome + ".tmp";
  const std::string fim = rtl::ResolveForCreate(rtl::IncluiBarra(dir) + nome);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Arquivo não pode ser criado: " + tmp);
  size_t feito = 0;
  bool ok = true;
  while (ok && feito < texto.size()) {
    const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
    if (n <= 0)
      ok = false;
    else
      feito += static_cast<size_t>(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), fim.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw std::runtime_error("Arquivo não pode ser gravado: " + fim);
  }
  const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
}

// The test gate: with `portao` set, creates `portao`.chegou and waits until
// the file `portao` exists.
inline void EsperaPortao(const std::string& portao) {
  if (portao.empty()) return;
  const int fd = ::open((portao + ".chegou").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  while (!rtl::FileExists(portao)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace outside
