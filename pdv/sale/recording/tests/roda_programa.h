#pragma once
// Runs VOZ through its real start-up on an installation made for the test:
// `operador` logs in, `naTela` works on the sale screen, then the program ends.
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdv/core/Uniapr.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/sale_entry.h"

namespace venda_test {

inline void RodaPrograma(const std::string& operador, const std::string& senha,
                         const std::function<void(venda::TForPri&)>& naTela) {
  QPointer<venda::TForPri> tela;
  core::PartesPrograma partes;
  partes.CriaTelaVenda = [&tela]() -> QWidget* {
    QWidget* w = venda::CriaTelaVenda();
    tela = qobject_cast<venda::TForPri*>(w);
    return w;
  };
  core::TForApr::MostraTelaVenda = [&] {
    venda::MostraTelaVenda();
    if (!tela) {
      ADD_FAILURE() << "no sale screen after the login";
    } else {
      naTela(*tela);
    }
    core::SolicitaFim();
  };
  QTimer digitacao;
  core_test::EntraQuandoPronto(digitacao, operador, senha);
  static std::string nome = "VOZ";
  char* argv[] = {nome.data()};
  EXPECT_EQ(core::SequenciaPrincipal(1, argv, partes), 0);
  core::TForApr::MostraTelaVenda = nullptr;
}

}  // namespace venda_test
