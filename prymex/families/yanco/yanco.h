#pragma once
// Yanco's state and exchange: no maker library; the command program Y8000WIN
// answers Y8000.CMD in Y8000.STS.
#include <chrono>
#include <cstdint>
#include <string>

namespace prymex::yanco {

struct Estado {
  int16_t sequencia = 1;  // of the next command file
  std::string dados;      // the data line of the last answer
};
Estado& Est();

}  // namespace prymex::yanco

namespace prymex {

// The error code of the command; the answer's data line in the state.
int comandoYanco(const std::string& codigo, const std::string& parametros);
// The result of a Y8000.STS answer (3, no answer, when it is not a whole one; the unreadable-reply
// code for a status that is not a whole number) and its data line.
int ParseYancoReply(const std::string& text, const std::string& codigo, std::string& data);
// How long the command program may take for a command.
std::chrono::milliseconds YancoLimit(const std::string& codigo);

}  // namespace prymex
