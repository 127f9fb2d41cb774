#pragma once
// Sweda's state and exchange: frames ESC "." code parameters "}" through EnviaComando.
#include <cstdint>
#include <string>

namespace prymex::sweda {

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
