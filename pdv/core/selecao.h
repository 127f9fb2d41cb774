#pragma once
// The pick lists of the core look-ups go through the selection library's
// binding (Ganchos.Selecao, ChamaRoredez unless a test put its own); without
// it a pick chooses nothing.
#include <string>
#include <vector>

#include "pdv/core/ganchos.h"

namespace core {

// One row from the pick list, the dataset's first field as the key: the key
// chosen, "" when the pick was cancelled or the library missing.
std::string EscolheUmaLinha(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                            const std::vector<std::string>& titulos);

}  // namespace core
