#pragma once
// How the program's main sequence reaches the sale screen.
class QWidget;

namespace venda {

// Creates the sale screen hidden (its creation step); null when the program is
// to end. For core::PartesPrograma::CriaTelaVenda.
QWidget* CriaTelaVenda();
// After the login: shows the screen maximised, hands it the key hook and runs
// its activation. For core::TForApr::MostraTelaVenda.
void MostraTelaVenda();

}  // namespace venda
