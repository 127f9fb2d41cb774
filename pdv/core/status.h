#pragma once
// Status texts of long work: the login form's status bar while it exists,
// else the sale screen's second panel; shown at once.
#include <string>

namespace core {

// The text goes to Ganchos.MostraStatusLogin, else to MostraStatusTelaVenda.
void MostraStatus(const std::string& texto);
// The last status text shown (tests, and the login's close rule).
const std::string& UltimoStatus();

}  // namespace core
