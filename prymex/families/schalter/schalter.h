#pragma once
// Schalter's state.
#include <cstdint>

namespace prymex::schalter {

struct Estado {
  int32_t itens = 0;  // items sold on the open coupon, so an item cancel names the right one
};
Estado& Est();

}  // namespace prymex::schalter
