#include "pdv/core/nfe.h"

#include <dlfcn.h>

#include "pdv/core/programa.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"

namespace core {

void* HandleNFE = nullptr;

std::string ArquivoNFE() { return PastaPrograma() + "libnfe.so"; }

bool CarregaNFE() {
  if (HandleNFE) return true;
  if (!rtl::FileExists(ArquivoNFE())) {
    vcl::MessageDlg("Relatório não disponível!", vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  // By absolute path from the program folder, never through the search path.
  HandleNFE = dlopen(rtl::ResolvePath(ArquivoNFE()).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!HandleNFE) {
    vcl::MessageDlg("Erro na carga da biblioteca de relatórios do Vuzavudov!",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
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
