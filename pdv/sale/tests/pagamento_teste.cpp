/*
 * Every 5 ms, looks at the active modal widget. When that widget is a visible TForPagto not yet
 * handled, it is stored in visto_, vezes is counted and the action runs once on it.
 */
#include "pdv/sale/tests/pagamento_teste.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace venda_test {

NoPagamento::NoPagamento(std::function<void(venda::TForPagto&)> acao) : acao_(std::move(acao)) {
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

void PressionaOk(venda::TForPagto& p) { QTest::keyClick(p.btOk, Qt::Key_Return); }

}  // namespace venda_test
