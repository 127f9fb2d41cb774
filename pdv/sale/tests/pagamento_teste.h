#pragma once
// Acts on the payment dialog when the sale close shows it: a timer finds the
// modal TForPagto and runs the test's action on it, once per show, for as
// long as the object lives.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include <QPushButton>

#include "pdv/sale/UniPagto.h"

namespace venda_test {

class NoPagamento {
 public:
  explicit NoPagamento(std::function<void(venda::TForPagto&)> acao) : acao_(std::move(acao)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* d = dynamic_cast<venda::TForPagto*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible() || d == visto_) return;
      visto_ = d;
      ++vezes;
      acao_(*d);
    });
    timer_.start();
  }
  int vezes = 0;

 private:
  std::function<void(venda::TForPagto&)> acao_;
  QTimer timer_;
  QPointer<venda::TForPagto> visto_;
};

// OK on the first page.
inline void PressionaOk(venda::TForPagto& p) { QTest::keyClick(p.btOk, Qt::Key_Return); }

}  // namespace venda_test
