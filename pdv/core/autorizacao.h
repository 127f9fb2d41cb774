#pragma once
// The name and password check of every authorisation: the operator is found by
// name, as the login finds him, and the stored hash is compared in code (never
// through an index on the hash). One hash per call.
#include <string>

namespace bde {
class TTable;
}

namespace core {

// The same on a given operator table, left on the operator's row on success.
bool AutenticaOperador(bde::TTable& opr, const std::string& nome, const std::string& senha);

// True when an operator of that name (exact) has that password; the operator
// table of TTabPadroes is then left on his row. False leaves it anywhere.
bool AutenticaOperador(const std::string& nome, const std::string& senha);

}  // namespace core
