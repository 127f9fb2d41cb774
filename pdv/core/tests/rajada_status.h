#pragma once
// Work that shows a status text per row it moves, as the transfer does: how
// often the panel showing them was painted.
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>

#include "pdv/core/status.h"

namespace core_test {

struct Rajada {
  int pinturas = 0;
  long intervalos = 0;  // the status intervals the run lasted
};

// Counts the events of one type an object it filters gets.
struct ContaEventos : QObject {
  explicit ContaEventos(QEvent::Type t) : tipo(t) {}
  QEvent::Type tipo;
  int vezes = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == tipo) ++vezes;
    return false;
  }
};

// `painel`'s paints while `trabalho` runs.
inline Rajada PinturasDurante(QWidget& painel, const std::function<void()>& trabalho) {
  ContaEventos conta(QEvent::Paint);
  painel.installEventFilter(&conta);
  const auto inicio = std::chrono::steady_clock::now();
  trabalho();
  const auto fim = std::chrono::steady_clock::now();
  painel.removeEventFilter(&conta);
  return {conta.vezes, long((fim - inicio) / core::kIntervaloStatus)};
}

// `textos` status texts as fast as they come, counting `painel`'s paints.
inline Rajada RajadaDeStatus(QWidget& painel, int textos) {
  return PinturasDurante(painel, [textos] {
    for (int i = 1; i <= textos; ++i) core::MostraStatus("Repassando Pedido 1 Item " + std::to_string(i));
  });
}

// A run of work of `passos` steps that each show a text and clear it, as the
// opening of a set of tables does, counting `painel`'s paints to its end.
inline Rajada RajadaDeTrabalho(QWidget& painel, int passos) {
  return PinturasDurante(painel, [passos] {
    core::TTrabalhoStatus trabalho;
    for (int i = 1; i <= passos; ++i) {
      core::MostraStatus("Abrindo Tabela " + std::to_string(i));
      core::MostraStatus("");
    }
  });
}

}  // namespace core_test
