/*
 * Holds the one ZAPIF function table and the exchange with it. ZParams builds the
 * backslash-delimited field string. comandoZanthus calls function funcao through Call, keeps at
 * most 255 characters of the reply and records the last error, which it takes from the error
 * buffer or, when that is empty, from the negated result.
 */
#include <cstdint>
#include <cstring>

#include "prymex/core.h"
#include "prymex/families/zanthus/zanthus.h"

namespace prymex {

namespace zanthus {
Makers& Fn() {
  static Makers m;
  return m;
}
}  // namespace zanthus

std::string ZParams(const std::vector<std::string>& fields) {
  std::string p = "\\";
  for (const auto& f : fields) p += f + "\\";
  return p;
}

RespostaZanthus comandoZanthus(int funcao, const std::string& parametros, int valor) {
  RespostaZanthus r;
  char reply[1024] = {}, error[1024] = {}, extra[1024] = {};
  auto res = Call(zanthus::Fn().ZAPIF, funcao, parametros.c_str(), reply, valor, error, extra);
  // With no call result the reply stays default (result 0, empty text) and no error is set here.
  if (!res) return r;
  r.result = *res;
  r.text = std::string(reply, strnlen(reply, 255));
  const std::string e(error, strnlen(error, sizeof error));
  if (!e.empty()) {
    long long n = 0;
    // The code is 16-bit: a number past it would wrap, 65536 to 0, success.
    SetError(ToInt(Copy(e, 2, 5), n) && n >= INT16_MIN && n <= INT16_MAX ? static_cast<int>(n) : -1);
  } else {
    SetError(-r.result);
  }
  return r;
}

}  // namespace prymex
