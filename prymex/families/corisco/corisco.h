#pragma once
// Corisco's exchange: ESC code parameters as the platform's counted string, the reply polled.
#include <string>

#include "prymex/makers.h"

namespace prymex::corisco {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_CORISCO_FUNCTIONS(X) \
  X(eEnviaString, "eEnviaString")   \
  X(eAbrePorta, "eAbrePorta")       \
  X(eRecebeString, "eRecebeString") \
  X(eFechaPorta, "eFechaPorta")     \
  X(eLimpafEtx, "eLimpafEtx")       \
  X(efQtdRxBuf, "efQtdRxBuf")
PRYMEX_MAKERS(PRYMEX_CORISCO_FUNCTIONS)

}  // namespace prymex::corisco

namespace prymex {

// The result of eEnviaString; the reply goes to the last reply.
int comandoCorisco(const std::string& codigo, const std::string& parametros);

}  // namespace prymex
