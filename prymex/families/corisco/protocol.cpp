#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "prymex/core.h"
#include "prymex/families/corisco/corisco.h"

namespace prymex {

namespace corisco {
Makers& Fn() {
  static Makers m;
  return m;
}
}  // namespace corisco

int comandoCorisco(const std::string& codigo, const std::string& parametros) {
  auto& fn = corisco::Fn();
  if (!fn.eLimpafEtx || !fn.eEnviaString || !fn.efQtdRxBuf || !fn.eRecebeString) return kFunctionMissing;
  fn.eLimpafEtx();
  // The maker takes the platform's counted string: reference count, length,
  // characters, zero.
  const std::string text = std::string(1, ESC) + codigo + parametros;
  std::vector<char> block(8 + text.size() + 1, 0);
  const int32_t refs = -1, len = static_cast<int32_t>(text.size());
  memcpy(block.data(), &refs, 4);
  memcpy(block.data() + 4, &len, 4);
  memcpy(block.data() + 8, text.data(), text.size());
  const char* chars = block.data() + 8;
  const int result = fn.eEnviaString(&chars);
  // Polled a bounded number of times; while nothing has arrived each poll
  // pauses a millisecond, so a silent printer costs about a second, not a spin.
  for (int i = 0; i < 1001; ++i) {
    const int waiting = fn.efQtdRxBuf();
    if (waiting >= 2) break;
    if (waiting == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char buf[512] = {};
  short count = 0;
  fn.eRecebeString(buf, &count);
  const size_t n = static_cast<size_t>(std::clamp<int>(count, 0, 255));
  St().lastReply = std::string(buf, n);
  return result;
}

}  // namespace prymex
