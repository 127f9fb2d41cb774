/*
 * Forwards core calls to the tavro library; Delay alone lets Ganchos.Espera replace the wait.
 */
#include "pdv/core/tavro_calls.h"

#include <stdexcept>

#include "interfaces/tavro.h"
#include "pdv/core/ganchos.h"

namespace core {

void TrataErro(const std::string& mensagem, const std::exception& erro) { tavro::TrataErro(mensagem, erro); }

// Rethrows to recover the type: a std::exception keeps its own text, anything else is reported as
// a runtime_error with a fixed text.
void TrataErro(const std::string& mensagem, std::exception_ptr erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    TrataErro(mensagem, e);
  } catch (...) {
    TrataErro(mensagem, std::runtime_error("erro desconhecido"));
  }
}

void Delay(int milissegundos) {
  if (Ganchos.Espera)
    Ganchos.Espera(milissegundos);
  else
    tavro::Delay(milissegundos);
}

bool EString(const std::string& texto) { return tavro::EString(texto); }

std::string PrimeiraLetraMaiuscula(const std::string& texto) { return tavro::PrimeiraLetraMaiuscula(texto); }

}  // namespace core
