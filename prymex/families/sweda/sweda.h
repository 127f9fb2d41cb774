#pragma once
// Sweda's state and exchange: frames ESC "." code parameters "}" through EnviaComando.
#include <cstdint>
#include <string>

#include "prymex/makers.h"

namespace prymex::sweda {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_SWEDA_FUNCTIONS(X) \
  X(AbrePorta, "AbrePorta")       \
  X(EnviaComando, "EnviaComando") \
  X(FechaPorta_SERSWEDA, ECF_SYM_FechaPorta)
PRYMEX_MAKERS(PRYMEX_SWEDA_FUNCTIONS)

struct Estado {
  std::string cupom;          // the coupon number read at the opening
  uint8_t registro[21] = {};  // the printer's register of each rate slot
};
Estado& Est();

}  // namespace prymex::sweda

namespace prymex {

// 0 accepted, 1 printer error, 2 refused; the reply's text goes to the last reply.
int comandoSweda(const std::string& codigo, const std::string& parametros);
std::string EnviaSwedaDireto(const std::string& frameBody);  // ESC "." body "}" without log

}  // namespace prymex
