#pragma once
// The pick lists of the core look-ups go through the selection library's
// binding (ChamaRoredez). Tests put their own function here; without the
// binding in the build a pick chooses nothing.
#include <functional>
#include <string>
#include <vector>

#include "roredez/binding/ChamaRoredez.h"

namespace core {

using SelecaoFn = std::function<decltype(::ChamaRoredez)>;
extern SelecaoFn Selecao;

// One row from the pick list, the dataset's first field as the key: the key
// chosen, "" when the pick was cancelled or the library missing.
std::string EscolheUmaLinha(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                            const std::vector<std::string>& titulos);

}  // namespace core
