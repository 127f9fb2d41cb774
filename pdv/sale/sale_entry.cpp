/*
 * Creates the sale screen and keeps a QPointer to it, which Qt clears when the widget is
 * destroyed. Core's hooks later show the screen or hand it the key hook; each does nothing once
 * the screen is gone.
 */
#include "pdv/sale/sale_entry.h"

#include <QPointer>

#include "pdv/core/ganchos.h"
#include "pdv/sale/Unipri.h"

namespace venda {

namespace {
QPointer<TForPri> tela;
}

QWidget* CriaTelaVenda() {
  auto* f = new TForPri;
  if (!f->FormCreate()) {
    delete f;
    return nullptr;
  }
  tela = f;
  return f;
}

void MostraTelaVenda() {
  if (!tela) return;
  tela->showMaximized();
  tela->InstalaGanchoTeclado();
  tela->FormActivate();
}

void EntregaTeclado() {
  if (tela) tela->InstalaGanchoTeclado();
}

void LigaAoLogin() {
  core::Ganchos.MostraTelaVenda = MostraTelaVenda;
  core::Ganchos.EntregaTeclado = EntregaTeclado;
}

}  // namespace venda
