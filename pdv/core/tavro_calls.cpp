#include "pdv/core/tavro_calls.h"

#include <chrono>
#include <thread>

#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace core {

namespace {
std::function<void(int)>& Espera() {
  static std::function<void(int)> espera;
  return espera;
}
}  // namespace

void TrataErro(const std::string& mensagem, const std::exception& erro) {
  vcl::MessageDlg(mensagem + "\r\n" + erro.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
}

void Delay(int milissegundos) {
  if (Espera()) {
    Espera()(milissegundos);
    return;
  }
  using clock = std::chrono::steady_clock;
  const auto fim = clock::now() + std::chrono::milliseconds(milissegundos);
  while (clock::now() < fim) {
    vcl::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milissegundos, 10)));
  }
}

void DefineDelay(std::function<void(int)> espera) { Espera() = std::move(espera); }

bool EString(const std::string& texto) {
  double v;
  return !rtl::TryStrToFloat(rtl::Trim(texto), v);
}

std::string PrimeiraLetraMaiuscula(const std::string& texto) {
  std::string r = rtl::AnsiLowerCase(texto);
  bool inicio = true;
  std::string saida;
  // Works on whole UTF-8 characters: an initial is upper-cased with its accents.
  size_t i = 0;
  while (i < r.size()) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(r[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    const std::string ch = r.substr(i, n);
    saida += inicio ? rtl::AnsiUpperCase(ch) : ch;
    inicio = ch == " ";
    i += n;
  }
  return saida;
}

}  // namespace core
