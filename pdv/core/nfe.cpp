/*
 * Loads libnfe.so from the program folder on demand and keeps its handle in HandleNFE. Callers
 * load it, look functions up by name, call them and free it. It also builds the settings file and
 * tables folder paths handed to that library.
 */
#include "pdv/core/nfe.h"

#include <dlfcn.h>

#include <cstdio>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabpadroes.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"

namespace core {

void* HandleNFE = nullptr;

std::string ArquivoNFE() { return PastaPrograma() + "libnfe.so"; }

std::string ArquivoConfigNFe(int empresa) {
  char nome[32];
  // Company 7 gives "ConfigNFe007.ini"; a number past three digits is written in full, e.g. 1234
  // gives "ConfigNFe1234.ini".
  std::snprintf(nome, sizeof nome, "ConfigNFe%03d.ini", empresa);
  return PastaPrograma() + "Reports/" + nome;
}

std::string PastaTabelasVOZ(const std::string& empresa) {
  const std::string& pdv = ParamGerais.path_pdv;
  // An unwritable path_pdv must not turn into the root of the file system.
  if (pdv.empty() || !TestaDiretorioGravavel(pdv)) return "";
  return rtl::IncluiBarra(pdv) + "Tabelas/" + empresa;
}

bool CarregaNFE() {
  // A load while already loaded reuses the handle without checking the file again.
  if (HandleNFE) return true;
  if (!rtl::FileExists(ArquivoNFE())) {
    vcl::MessageDlg("Relatório não disponível!", vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  // By absolute path from the program folder, never through the search path.
  HandleNFE = dlopen(rtl::ResolvePath(ArquivoNFE()).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!HandleNFE) {
    vcl::MessageDlg("Erro na carga da biblioteca de relatórios do Vuzavudov!", vcl::DlgType::Information,
                    vcl::DlgButtons::OK);
    return false;
  }
  return true;
}

void LiberaNFE() {
  if (!HandleNFE) return;
  dlclose(HandleNFE);
  HandleNFE = nullptr;
}

void* FuncaoNFE(const char* nome) { return HandleNFE ? dlsym(HandleNFE, nome) : nullptr; }

}  // namespace core
