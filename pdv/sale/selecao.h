#pragma once
// The pick lists of the sale screen go through the selection library's binding
// (ChamaRoredez), reached through this seam so the look-ups can be tested
// headless; without the binding in the build a pick yields nothing.
#include <functional>
#include <string>
#include <vector>

namespace bde {
class TDataSet;
class TField;
}  // namespace bde

namespace venda {

using ChamaRoredezFn =
    std::function<void(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                       const std::vector<std::string>& titulos, bool variasLinhas,
                       std::vector<std::string>& lista, bde::TField& campoChave)>;

// The binding in force; an empty function leaves the list empty (a cancelled pick).
extern ChamaRoredezFn ChamaRoredez;

// Runs the pick list with one row allowed and the dataset's first field as key;
// the key chosen, or "" when none.
std::string EscolheRegistro(const std::string& titulo, bde::TDataSet& dados,
                            const std::vector<std::string>& campos, const std::vector<std::string>& titulos);

}  // namespace venda
