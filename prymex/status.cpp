// Printer status as a list of texts.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {
namespace {
char gStatusBuf[kBuf];
}  // namespace
}  // namespace prymex

using namespace prymex;

extern "C" const char* lerStatus() {
  return GuardText(gStatusBuf, [] {
    if (!HasModel()) return NoModel("Erro na leitura de status"), std::string();
    const auto op = Drv().lerStatus;
    return op ? op() : std::string();
  });
}
