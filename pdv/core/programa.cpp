#include "pdv/core/programa.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"

namespace core {

uint8_t ModoVerificacao = 0;

namespace {

std::string& Pasta() {
  static std::string pasta;
  return pasta;
}

std::string& Nome() {
  static std::string nome;
  return nome;
}

bool fimSolicitado = false;

// The program folder is the folder the program was started from, as on the
// original platform: a station folder may hold links to one shared build, and
// its VOZ.INI must be the one read.
std::string ExePath() {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started && *started) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(started, ec).lexically_normal();
    if (!ec) return p.string();
  }
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::string PastaPrograma() {
  if (Pasta().empty()) Pasta() = rtl::ExtractFilePath(ExePath());
  return Pasta();
}

void DefinePastaPrograma(const std::string& pasta) { Pasta() = rtl::IncluiBarra(pasta); }

std::string NomePrograma() {
  if (Nome().empty()) Nome() = rtl::ChangeFileExt(rtl::ExtractFileName(ExePath()), "");
  return Nome();
}

void DefineNomePrograma(const std::string& nome) { Nome() = nome; }

std::string ArquivoIniPrograma() { return PastaPrograma() + NomePrograma() + ".ini"; }

std::string ArquivoVozIni() { return PastaPrograma() + "VOZ.INI"; }

void SolicitaFim() {
  fimSolicitado = true;
  if (auto* app = vcl::Application::instance()) app->Terminate();
}

bool FimSolicitado() {
  if (auto* app = vcl::Application::instance(); app && app->Terminated()) return true;
  return fimSolicitado;
}

void LimpaFimSolicitado() {
  fimSolicitado = false;
  if (auto* app = vcl::Application::instance()) app->resetTerminatedForTests();
}

uint8_t ModoVerificacaoDaLinhaDeComando(int argc, char** argv) {
  if (argc > 1 && rtl::UpperCase(argv[1]) == "LIBERAR") return 1;
  return 0;
}

}  // namespace core
