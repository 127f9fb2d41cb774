#pragma once
// Status texts of long work: the login form's status bar while it exists,
// else the sale screen's second panel. A text after a quiet moment, and the
// empty one that ends the work, are shown at once; work that shows a text per
// row moved is painted a few times a second, not once a row.
#include <chrono>
#include <string>

namespace core {

// How often the texts of a run of work reach the screen.
constexpr std::chrono::milliseconds kIntervaloStatus{100};

// Whether a status text shown now is due on the screen: the first after
// kIntervaloStatus since the last one due (whose time `ultima` keeps), or
// `sempre`.
bool StatusNaVez(std::chrono::steady_clock::time_point& ultima, bool sempre);

// The text goes to Ganchos.MostraStatusLogin, else to MostraStatusTelaVenda.
void MostraStatus(const std::string& texto);
// The last status text shown (tests, and the login's close rule).
const std::string& UltimoStatus();

}  // namespace core
