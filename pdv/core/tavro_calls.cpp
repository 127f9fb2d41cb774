#include "pdv/core/tavro_calls.h"

#include "interfaces/tavro.h"
#include "pdv/core/ganchos.h"

namespace core {

void TrataErro(const std::string& mensagem, const std::exception& erro) { tavro::TrataErro(mensagem, erro); }

void Delay(int milissegundos) {
  if (Ganchos.Espera)
    Ganchos.Espera(milissegundos);
  else
    tavro::Delay(milissegundos);
}

bool EString(const std::string& texto) { return tavro::EString(texto); }

std::string PrimeiraLetraMaiuscula(const std::string& texto) { return tavro::PrimeiraLetraMaiuscula(texto); }

}  // namespace core
