#pragma once
// End-to-end tests: the operator logs in as soon as the login form is ready.
#include <gtest/gtest.h>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

#include "pdv/core/Uniapr.h"
#include "pdv/core/programa.h"

namespace core_test {

// Polls with `timer` every 10 ms until the password bar shows, then picks
// `operador`, types `senha` and confirms. After about 10 s without a login
// form the test fails and the end of the program is requested.
inline void EntraQuandoPronto(QTimer& timer, const std::string& operador, const std::string& senha) {
  auto voltas = std::make_shared<int>(0);
  QObject::connect(&timer, &QTimer::timeout, [&timer, operador, senha, voltas] {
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
