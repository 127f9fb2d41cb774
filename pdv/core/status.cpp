#include "pdv/core/status.h"

#include "pdv/core/ganchos.h"
#include "platform/vcl/application.h"

namespace core {

namespace {
std::string ultimo;
std::chrono::steady_clock::time_point processado;
}  // namespace

bool StatusNaVez(std::chrono::steady_clock::time_point& ultima, bool sempre) {
  const auto agora = std::chrono::steady_clock::now();
  if (!sempre && agora - ultima < kIntervaloStatus) return false;
  ultima = agora;
  return true;
}

const std::string& UltimoStatus() { return ultimo; }

void MostraStatus(const std::string& texto) {
  ultimo = texto;
  if (Ganchos.MostraStatusLogin)
    Ganchos.MostraStatusLogin(texto);
  else if (Ganchos.MostraStatusTelaVenda)
    Ganchos.MostraStatusTelaVenda(texto);
  if (StatusNaVez(processado, texto.empty())) vcl::ProcessMessages();
}

}  // namespace core
