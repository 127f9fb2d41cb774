#pragma once
// The till on the demo: a day left open with an order, the till open today,
// and the dialogs of the till, the forced closing and the order answered as
// the cashier does.
#include <QDialog>

#include <string>

#include "pdv/sale/screen/Unipri.h"

namespace venda_test {

// ADMIN opened the till yesterday (period 1) and the day was never closed.
void DiaAbertoOntem(const std::string& pdv, const std::string& voz_ini);

// An order of yesterday, recorded with its receivable and not transferred.
void PedidoDeOntem(const std::string& pdv);

// The till opened today by ADMIN (period 1), VOZ.INI in mode "caixa".
void CaixaAbertoHoje(const std::string& pdv, const std::string& voz_ini);

// The till dialog answered with the password and Enter through its fields.
void Senha1234(QDialog& d);
// The same with the operator's password `senha`.
void SenhaNoCaixa(QDialog& d, const std::string& senha);

// The first run ended without closing its session: the next one enters.
bool EntraNaSessao(QDialog& d);

// The order number typed in "Pedido" and Enter; the dialog's OK.
void RecuperaPedido(venda::TForPri& tela, int pedido);

}  // namespace venda_test
