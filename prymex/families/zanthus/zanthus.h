#pragma once
// Zanthus's exchange: numbered functions of ZAPIF with "\field\field\" parameters.
#include <cstdint>
#include <string>
#include <vector>

#include "prymex/makers.h"

namespace prymex::zanthus {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_ZANTHUS_FUNCTIONS(X) X(ZAPIF, "ZAPIF")
PRYMEX_MAKERS(PRYMEX_ZANTHUS_FUNCTIONS)

}  // namespace prymex::zanthus

namespace prymex {

struct RespostaZanthus {
  int16_t result = 0;
  std::string text;
};
// Sets the last error itself: the error buffer's number, else the negated result.
RespostaZanthus comandoZanthus(int funcao, const std::string& parametros, int valor = 0);
// "\f1\f2\" (a single "\\" for no fields: pass {""}).
std::string ZParams(const std::vector<std::string>& fields);

}  // namespace prymex
