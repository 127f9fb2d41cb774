/*
 * Holds the program's folder and name and builds the INI paths from them; each is worked out from
 * the running file on first use unless a setter came first. The end-of-program request is kept
 * both in a local flag and in the application's terminate flag, and the verification mode is read
 * from the command line.
 */
#include "pdv/core/programa.h"

#include <unistd.h>

#include <climits>

#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/version.h"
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

std::string ExePath() { return rtl::ProgramFile(); }

}  // namespace

std::string PastaPrograma() {
  // Worked out only while the cache is empty, so a DefinePastaPrograma made before the first call
  // wins.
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
  // Either flag counts, so a request made while no application exists is still seen.
  if (auto* app = vcl::Application::instance(); app && app->Terminated()) return true;
  return fimSolicitado;
}

void LimpaFimSolicitado() {
  fimSolicitado = false;
  if (auto* app = vcl::Application::instance()) app->resetTerminatedForTests();
}

uint8_t ModoVerificacaoDaLinhaDeComando(int argc, char** argv) {
  // Only 0 or 1 comes from here; mode 2 is never produced by this reader.
  if (argc > 1 && rtl::UpperCase(argv[1]) == "LIBERAR") return 1;
  return 0;
}

}  // namespace core
