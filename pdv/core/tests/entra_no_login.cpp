/*
 * Hooks a handler to the caller's timer that, on each tick, either fills in and confirms the
 * global login form or counts one more miss.
 */
#include "pdv/core/tests/entra_no_login.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>

#include <memory>

#include "pdv/core/Uniapr.h"
#include "pdv/core/programa.h"

namespace core_test {

void EntraQuandoPronto(QTimer& timer, const std::string& operador, const std::string& senha) {
  // Heap-held and captured by value, so the miss count survives between ticks after this function
  // returns.
  auto voltas = std::make_shared<int>(0);
  QObject::connect(&timer, &QTimer::timeout, [&timer, operador, senha, voltas] {
    // ForApr is tested first because the form may not exist yet.
    if (core::ForApr && core::ForApr->Barra_Senha->isVisible()) {
      timer.stop();
      core::ForApr->Ed_Nome->setCurrentIndex(core::ForApr->Ed_Nome->findText(QString::fromStdString(operador)));
      core::ForApr->Ed_Senha->setText(QString::fromStdString(senha));
      core::ForApr->BtSen1Click();
    } else if (++*voltas > 1000) {
      timer.stop();
      ADD_FAILURE() << "the login form never became ready";
      core::SolicitaFim();
    }
  });
  timer.start(10);
}

}  // namespace core_test
