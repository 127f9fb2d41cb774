#pragma once
// Acts on the payment dialog when the sale close shows it: a timer finds the
// modal TForPagto and runs the test's action on it, once per show, for as
// long as the object lives.
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "pdv/sale/dialogs/UniPagto.h"

namespace venda_test {

class NoPagamento {
 public:
  explicit NoPagamento(std::function<void(venda::TForPagto&)> acao);
  int vezes = 0;

 private:
  std::function<void(venda::TForPagto&)> acao_;
  QTimer timer_;
  QPointer<venda::TForPagto> visto_;
};

// OK on the first page.
void PressionaOk(venda::TForPagto& p);

}  // namespace venda_test
