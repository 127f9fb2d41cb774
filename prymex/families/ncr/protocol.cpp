/*
 * Keeps the one NCR function table and sends a command through IF_SendCmd, returning the answer
 * code and, when asked, the zero-terminated reply text.
 */
#include <cstring>

#include "prymex/core.h"
#include "prymex/families/ncr/ncr.h"

namespace prymex {

namespace ncr {
Makers& Fn() {
  static Makers m;
  return m;
}
}  // namespace ncr

std::optional<int> Ncr(const std::string& command, std::string* reply) {
  char buf[kBuf] = {};
  auto r = Call(ncr::Fn().IF_SendCmd, command.c_str(), buf, kBuf);
  if (reply) *reply = std::string(buf, strnlen(buf, kBuf));
  return r;
}

}  // namespace prymex
