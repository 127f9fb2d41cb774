#pragma once
// NCR's exchange: a command text through _IF_SendCmd.
#include <optional>
#include <string>

namespace prymex {

// The command (code and fields joined by '\'); the reply, zero-terminated, in reply.
std::optional<int> Ncr(const std::string& command, std::string* reply = nullptr);

}  // namespace prymex
