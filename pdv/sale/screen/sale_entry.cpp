#include "pdv/sale/screen/sale_entry.h"

#include <QPointer>
#include <QScreen>

#include "pdv/core/ganchos.h"
#include "pdv/sale/screen/Unipri.h"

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
  // On a bare X or VNC screen nobody maximises the window or hands it the
  // keyboard: it takes the screen and the focus itself.
  if (QScreen* s = tela->screen()) tela->setGeometry(s->availableGeometry());
  tela->showMaximized();
  tela->activateWindow();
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
