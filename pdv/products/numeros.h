#pragma once
// The one reader of the numbers the product form shows and the operator types:
// "1.234,56", "1234,56", "1234", "0,5", ",5", "5,", "-3,00", blanks around.
// Points group the integer digits in threes; anything else ("12.5", "1.23",
// "1,2,3", letters) is not a number, so a shown value never reads back as 0.
#include <string>

#include "platform/rtl/currency.h"

namespace produtos {

// True with the value (four decimals, half away from zero beyond them) when
// the text is a number as above; an empty or blank text is 0. False leaves
// `valor` alone.
bool LeNumero(const std::string& texto, rtl::Currency& valor);

}  // namespace produtos
