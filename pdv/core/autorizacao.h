#pragma once
// The name and password check of every authorisation: the operator is found by
// name, as the login finds him, and the stored hash is compared in code (never
// through an index on the hash). One hash per call.
#include <string>

namespace core {

// True when an operator of that name (exact) has that password; the operator
// table of TTabPadroes is then left on his row. False leaves it anywhere.
bool AutenticaOperador(const std::string& nome, const std::string& senha);

}  // namespace core
