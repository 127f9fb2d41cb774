#pragma once
// How the program's main sequence reaches the sale screen.
class QWidget;

namespace venda {

// Creates the sale screen hidden (its creation step); null when the program is
// to end. For core::PartesPrograma::CriaTelaVenda.
QWidget* CriaTelaVenda();
// After the login: shows the screen maximised, hands it the key hook and runs
// its activation. For core::Ganchos.MostraTelaVenda.
void MostraTelaVenda();
// Once the login form has closed (taking its own key hook with it): the sale
// screen's key hook again. For core::Ganchos.EntregaTeclado.
void EntregaTeclado();
// Hands the login both routines above, as the program runs them.
void LigaAoLogin();

}  // namespace venda
