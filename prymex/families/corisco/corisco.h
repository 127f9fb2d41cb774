#pragma once
// Corisco's exchange: ESC code parameters as the platform's counted string, the reply polled.
#include <string>

namespace prymex {

// The result of eEnviaString; the reply goes to the last reply.
int comandoCorisco(const std::string& codigo, const std::string& parametros);

}  // namespace prymex
