#pragma once
// Bematech's state and exchange: frames ESC "|" code ("|" field)* "|" ESC through FormataTX.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prymex::bematech {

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
