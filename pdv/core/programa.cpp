#include "pdv/core/programa.h"

#include <unistd.h>

#include <climits>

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

std::string ExePath() {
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
