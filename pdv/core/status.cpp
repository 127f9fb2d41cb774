#include "pdv/core/status.h"

#include <algorithm>

#include "pdv/core/ganchos.h"
#include "platform/vcl/application.h"

namespace core {

namespace {
std::string ultimo;
std::chrono::steady_clock::time_point processado;
// The run of work open (nested ones count once): when it began, and whether
// anything of it reached the screen.
int trabalhos = 0;
std::chrono::steady_clock::time_point inicioTrabalho;
bool trabalhoNaTela = false;
}  // namespace

bool StatusNaVez(std::chrono::steady_clock::time_point& ultima, bool sempre) {
  const auto agora = std::chrono::steady_clock::now();
  if (trabalhos > 0) {
    // Its start counts as the last paint: a run shorter than the interval
    // paints nothing.
    if (agora - std::max(ultima, inicioTrabalho) < kIntervaloStatus) return false;
    trabalhoNaTela = true;
  } else if (!sempre && agora - ultima < kIntervaloStatus) {
    return false;
  }
  ultima = agora;
  return true;
}

bool StatusNuncaVisto(const std::string& texto) { return trabalhos > 0 && !texto.empty(); }

const std::string& UltimoStatus() { return ultimo; }

void MostraStatus(const std::string& texto) {
  ultimo = texto;
  if (Ganchos.MostraStatusLogin)
    Ganchos.MostraStatusLogin(texto);
  else if (Ganchos.MostraStatusTelaVenda)
    Ganchos.MostraStatusTelaVenda(texto);
  if (StatusNaVez(processado, texto.empty())) vcl::ProcessMessages();
}

TTrabalhoStatus::TTrabalhoStatus() {
  if (trabalhos++ > 0) return;
  inicioTrabalho = std::chrono::steady_clock::now();
  trabalhoNaTela = false;
}

TTrabalhoStatus::~TTrabalhoStatus() {
  if (trabalhos > 1) {
    --trabalhos;
    return;
  }
  try {
    // What reached the screen is cleared at once; else the line is only
    // emptied, and the event loop paints it when the work gives way.
    if (trabalhoNaTela) --trabalhos;
    MostraStatus("");
  } catch (...) {
  }
  trabalhos = 0;
}

}  // namespace core
