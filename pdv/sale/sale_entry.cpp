#include "pdv/sale/sale_entry.h"

#include <QPointer>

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

}  // namespace venda
