#pragma once
// Status texts of long work: the login form's status bar while it exists,
// else the sale screen's second panel; shown at once.
#include <string>

namespace core {

void MostraStatus(const std::string& texto);
// Where the text goes while no login form exists (set by the sale screen).
extern void (*MostraStatusTelaVenda)(const std::string& texto);
// Where the text goes while the login form exists (set by it).
extern void (*MostraStatusLogin)(const std::string& texto);
// The last status text shown (tests, and the login's close rule).
const std::string& UltimoStatus();

}  // namespace core
