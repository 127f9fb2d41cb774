// Printer queries: coupon, printer and serial numbers, and named variables.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
// Each query export has its own buffer passed to GuardText, so one query's text does not overwrite
// another's.
char gCupomBuf[kBuf], gImpressoraBuf[kBuf], gSerieBuf[kBuf], gVariavelBuf[kBuf];

// The query of the selected family; "" when it has none.
using Query = std::string (*)();
std::string Consulta(Query Driver::*op) {
  // A null member means the selected family has no such query; the caller then gets an empty
  // string.
  const auto f = Drv().*op;
  return f ? f() : std::string();
}
}  // namespace

std::string obtemNumeroCupomImpl() { return Consulta(&Driver::numeroCupom); }

std::string leVariavelImpl(const std::string& nome) {
  const auto op = Drv().leVariavel;
  // A family without leVariavel gives empty text, the same as an unknown name would if the family
  // returns "".
  return op ? op(nome) : std::string();
}

}  // namespace prymex

using namespace prymex;

extern "C" const char* obtemNumeroCupom() {
  return GuardText(gCupomBuf, [] {
    // The comma operator shows the missing-model message and then returns an empty string, keeping
    // the lambda's return type std::string.
    if (!HasModel()) return NoModel("Erro ao obter o numero do cupom"), std::string();
    return obtemNumeroCupomImpl();
  });
}

extern "C" const char* obtemNumeroImpressora() {
  return GuardText(gImpressoraBuf, [] {
    if (!HasModel()) return NoModel("Erro ao obter o numero da impressora"), std::string();
    return Consulta(&Driver::numeroImpressora);
  });
}

extern "C" const char* obtemNumeroSerie() {
  return GuardText(gSerieBuf, [] {
    if (!HasModel()) return NoModel("Erro ao ler número de série"), std::string();
    return Consulta(&Driver::numeroSerie);
  });
}

extern "C" const char* leVariavel(const char* Nome) {
  // Unlike the other queries, no message appears when no model is selected; the result is just
  // empty.
  return GuardText(gVariavelBuf, [&] { return HasModel() ? leVariavelImpl(ArgText(Nome)) : std::string(); });
}
