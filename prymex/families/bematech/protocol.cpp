/*
 * Builds a Bematech command as ESC, then '|' before the code and before each field, a closing '|',
 * then ESC, and passes it to FormataTX. Fn and Est are function-local statics, built on first use.
 */
#include "prymex/core.h"
#include "prymex/families/bematech/bematech.h"

namespace prymex {

namespace bematech {
Makers& Fn() {
  static Makers m;
  return m;
}

Estado& Est() {
  static Estado e;
  return e;
}
}  // namespace bematech

std::string BemaFrame(const std::string& code, const std::vector<std::string>& fields) {
  std::string f(1, ESC);
  f += "|" + code;
  for (const auto& x : fields) f += "|" + x;
  f += "|";
  f += ESC;
  return f;
}

std::optional<int> Bema(const std::string& code, const std::vector<std::string>& fields) {
  return Call(bematech::Fn().FormataTX, BemaFrame(code, fields).c_str());
}

}  // namespace prymex
