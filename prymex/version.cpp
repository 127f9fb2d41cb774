// The library's version and description, as a maker's library carries them in its version
// resource: in a section of the file that `readelf -p .prymex.versao libprymex.so` reads without
// loading it, and through prymexVersao() for a host that loaded it.
#include <cstring>

#include "prymex/prymex_host.h"

namespace {

// "name=value" texts, each ending in a zero.
__attribute__((section(".prymex.versao"), used)) const char kVersao[] =
    "FileVersion=0.8.8.3\0"
    "ProductVersion=Beta\0"
    "FileDescription=Biblioteca de funções para  impressoras fiscais";

const char* Valor(const char* nome) {
  const size_t n = std::strlen(nome);
  for (const char* p = kVersao; p < kVersao + sizeof kVersao; p += std::strlen(p) + 1)
    if (std::strncmp(p, nome, n) == 0 && p[n] == '=') return p + n + 1;
  return "";
}

}  // namespace

extern "C" const PrymexVersao* prymexVersao() {
  static const PrymexVersao v{Valor("FileVersion"), Valor("ProductVersion"), Valor("FileDescription")};
  return &v;
}
