#include "pdv/core/status.h"

#include "platform/vcl/application.h"

namespace core {

void (*MostraStatusTelaVenda)(const std::string&) = nullptr;
void (*MostraStatusLogin)(const std::string&) = nullptr;

namespace {
std::string ultimo;
}

const std::string& UltimoStatus() { return ultimo; }

void MostraStatus(const std::string& texto) {
  ultimo = texto;
  if (MostraStatusLogin)
    MostraStatusLogin(texto);
  else if (MostraStatusTelaVenda)
    MostraStatusTelaVenda(texto);
  vcl::ProcessMessages();
}

}  // namespace core
