#pragma once
// Bematech's state and exchange: frames ESC "|" code ("|" field)* "|" ESC through FormataTX.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "prymex/makers.h"

namespace prymex::bematech {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_BEMATECH_FUNCTIONS(X)         \
  X(IniPortaStr, "IniPortaStr")              \
  X(FormataTX, "FormataTX")                  \
  X(FechaPorta_MP20FI32, ECF_SYM_FechaPorta) \
  X(Le_Variaveis, "Le_Variaveis")
PRYMEX_MAKERS(PRYMEX_BEMATECH_FUNCTIONS)

struct Estado {
  // A discount or surcharge was given on the open coupon: the printer totals only after one.
  uint8_t descontoDado = 0;
};
Estado& Est();

}  // namespace prymex::bematech

namespace prymex {

std::string BemaFrame(const std::string& code, const std::vector<std::string>& fields = {});
// The frame through FormataTX; its answer code, nothing when the function is missing.
std::optional<int> Bema(const std::string& code, const std::vector<std::string>& fields = {});

}  // namespace prymex
