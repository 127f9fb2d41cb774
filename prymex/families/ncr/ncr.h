#pragma once
// NCR's exchange: a command text through _IF_SendCmd.
#include <optional>
#include <string>

#include "prymex/makers.h"

namespace prymex::ncr {

// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_NCR_FUNCTIONS(X)     \
  X(IF_SendCmd, ECF_SYM_IF_SendCmd) \
  X(IF_SetCommPort, ECF_SYM_IF_SetCommPort)
PRYMEX_MAKERS(PRYMEX_NCR_FUNCTIONS)

}  // namespace prymex::ncr

namespace prymex {

// The command (code and fields joined by '\'); the reply, zero-terminated, in reply.
std::optional<int> Ncr(const std::string& command, std::string* reply = nullptr);

}  // namespace prymex
