#pragma once
// How the sale screen writes amounts.
#include <string>

#include "platform/rtl/formatfloat.h"

namespace venda {

// Item values and list lines: "#,0.00;-#,0.00".
inline std::string FormataValor(double v) { return rtl::FormatFloat("#,0.00;-#,0.00", v); }
// The sale's total: "#0.00".
inline std::string FormataTotal(double v) { return rtl::FormatFloat("#0.00", v); }

}  // namespace venda
