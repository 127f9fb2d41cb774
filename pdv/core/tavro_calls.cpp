#include "pdv/core/tavro_calls.h"

#include "interfaces/tavro.h"

namespace core {

namespace {
std::function<void(int)>& Espera() {
  static std::function<void(int)> espera;
  return espera;
}
}  // namespace

void TrataErro(const std::string& mensagem, const std::exception& erro) { tavro::TrataErro(mensagem, erro); }

void Delay(int milissegundos) {
  if (Espera())
    Espera()(milissegundos);
  else
    tavro::Delay(milissegundos);
}

void DefineDelay(std::function<void(int)> espera) { Espera() = std::move(espera); }

bool EString(const std::string& texto) { return tavro::EString(texto); }

std::string PrimeiraLetraMaiuscula(const std::string& texto) { return tavro::PrimeiraLetraMaiuscula(texto); }

}  // namespace core
