#pragma once
// Work that shows a status text per row it moves, as the transfer does: how
// often the panel showing them was painted.
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <string>

#include "pdv/core/status.h"

namespace core_test {

struct Rajada {
  int pinturas = 0;
  long intervalos = 0;  // the status intervals the run lasted
};

// `textos` status texts as fast as they come, counting `painel`'s paints.
inline Rajada RajadaDeStatus(QWidget& painel, int textos) {
  struct Conta : QObject {
    int vezes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++vezes;
      return false;
    }
  } conta;
  painel.installEventFilter(&conta);
  const auto inicio = std::chrono::steady_clock::now();
  for (int i = 1; i <= textos; ++i) core::MostraStatus("Repassando Pedido 1 Item " + std::to_string(i));
  const auto fim = std::chrono::steady_clock::now();
  painel.removeEventFilter(&conta);
  return {conta.vezes, long((fim - inicio) / core::kIntervaloStatus)};
}

}  // namespace core_test
