#pragma once
// The routines of the utility library tavro that the core services call,
// with one seam: tests replace Delay's wait (Ganchos.Espera) to count the
// waits.
#include <exception>
#include <string>

namespace core {

// Reports the error to the operator (an error box with the message and the
// error's text) and returns.
void TrataErro(const std::string& mensagem, const std::exception& erro);
// The same for an error caught earlier, told once its locks are let go.
void TrataErro(const std::string& mensagem, std::exception_ptr erro);
// Waits the given milliseconds without letting user input in.
void Delay(int milissegundos);
// True when the text is not a number.
bool EString(const std::string& texto);
// Capital initials ("CADASTRO DE PRODUTOS" -> "Cadastro De Produtos").
std::string PrimeiraLetraMaiuscula(const std::string& texto);

}  // namespace core
