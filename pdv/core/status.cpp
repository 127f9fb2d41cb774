#include "pdv/core/status.h"

#include "pdv/core/ganchos.h"
#include "platform/vcl/application.h"

namespace core {

namespace {
std::string ultimo;
}

const std::string& UltimoStatus() { return ultimo; }

void MostraStatus(const std::string& texto) {
  ultimo = texto;
  if (Ganchos.MostraStatusLogin)
    Ganchos.MostraStatusLogin(texto);
  else if (Ganchos.MostraStatusTelaVenda)
    Ganchos.MostraStatusTelaVenda(texto);
  vcl::ProcessMessages();
}

}  // namespace core
