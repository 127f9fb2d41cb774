// The start-of-sale dialog: seller, condition and client into the sale and
// the sale screen's captions.
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "pdv/sale/dialogs/UniInicVenda.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;
using venda::TForInicVenda;

class InicVenda : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    Prepara("modo=venda\r\n");
    w().Venda.Vendedor = 6;
    w().Venda.Condicao = 2;
    w().Venda.Cliente = 4;
    f = std::make_unique<TForInicVenda>(w(), form->LMDSimpleLabel12, form->slCliente);
    f->FormActivate();
  }
  void TearDown() override {
    f.reset();
    Venda::TearDown();
  }
  static void Enter(QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }
  std::unique_ptr<TForInicVenda> f;
};

TEST_F(InicVenda, ActivationShowsTheSalesCodesButTheClient) {
  EXPECT_EQ(f->Ed_Vendedor->text().toStdString(), "6");
  EXPECT_EQ(f->Ed_Condicao->text().toStdString(), "2");
  EXPECT_EQ(f->Ed_Cliente->text().toStdString(), "");
  EXPECT_EQ(form->LMDSimpleLabel12->text().toStdString(), "Vendedor : ");
  EXPECT_TRUE(f->ConfirmaAoSair);
}

TEST_F(InicVenda, OkConfirmsSellerClientAndCondition) {
  // An empty seller: nothing happens.
  f->Ed_Vendedor->clear();
  f->btOkClick();
  EXPECT_EQ(f->result(), 0);
  EXPECT_EQ(w().Venda.Vendedor, 6);
  f->Ed_Vendedor->setText("5");
  f->Ed_Condicao->setText("1");
  f->Ed_Cliente->setText("GAUCHO");
  Enter(f->btOk);
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(w().Venda.Vendedor, 5);
  EXPECT_EQ(w().Venda.Condicao, 1);
  EXPECT_EQ(w().Venda.Cliente, 7);
  EXPECT_EQ(form->LMDSimpleLabel12->text().toStdString(), "Vendedor : JOAO SILVA");
  EXPECT_EQ(form->slCliente->text().toStdString(), "Cliente : GAUCHO");
}

// Two rows with one name: the row picked from the list is the one OK keeps,
// though the edit shows only the name; a name typed over it is looked up.
TEST_F(InicVenda, OkKeepsTheRowPickedAmongEqualNames) {
  Linhas(TbVen, {{"cod_ven=8", "nom_ven=JOAO SILVA"}});
  Linhas(TbCli, {{"cod_cli=9", "nom_cli=GAUCHO", "uf_cli=RS", "blq_cli=S"}});
  struct Caso {
    QLineEdit* TForInicVenda::*edit;
    int core::recVenda::*codigo;
    const char* digitado;
    const char* escolhido;
    int esperado;
    const char* redigitado;  // typed over the name before OK; null: none
    int depois;
  };
  const Caso casos[] = {
      {&TForInicVenda::Ed_Vendedor, &core::recVenda::Vendedor, "JOAO", "8", 8, nullptr, 8},
      {&TForInicVenda::Ed_Cliente, &core::recVenda::Cliente, "GAU", "9", 9, nullptr, 9},
      {&TForInicVenda::Ed_Cliente, &core::recVenda::Cliente, "GAU", "9", 9, "EXTERIOR", 4},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.digitado) + (c.redigitado ? " then " + std::string(c.redigitado) : ""));
    f = std::make_unique<TForInicVenda>(w(), form->LMDSimpleLabel12, form->slCliente);
    f->FormActivate();
    QLineEdit* e = (*f).*c.edit;
    e->setText(c.digitado);
    respostas = {c.escolhido};
    Enter(e);
    ASSERT_EQ(titulosPedidos.size(), 1u);
    titulosPedidos.clear();
    if (c.redigitado) e->setText(c.redigitado);
    f->btOkClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(w().Venda.*c.codigo, c.depois);
    EXPECT_TRUE(titulosPedidos.empty());
  }
}

TEST_F(InicVenda, ASellerNotFoundStopsOk) {
  ScriptedDialogs dlg;
  dlg.expect("Vendedor não localizado", ModalResult::OK);
  f->Ed_Vendedor->setText("99");
  f->btOkClick();
  EXPECT_EQ(f->result(), 0);
  EXPECT_EQ(f->Vendedor, 0);
  EXPECT_EQ(w().Venda.Vendedor, 6);
  EXPECT_TRUE(titulosPedidos.empty());
}

// The window coming back to a field (a message box or the pick list closed,
// another window left) is no entering of it: the code typed there stays, and
// is the one Enter takes.
TEST_F(InicVenda, WhatWasTypedSurvivesTheWindowComingBack) {
  for (Qt::FocusReason volta : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    SCOPED_TRACE(volta);
    f->FormActivate();
    f->Ed_Condicao->setText("1");  // over the code "2" shown on entry
    ScriptedDialogs dlg;
    QFocusEvent ev(QEvent::FocusIn, volta);
    QCoreApplication::sendEvent(f->Ed_Condicao, &ev);
    EXPECT_EQ(f->Ed_Condicao->text().toStdString(), "1");
    Enter(f->Ed_Condicao);
    EXPECT_EQ(f->Condicao, 1);
  }
}

// The window system unmapping the dialog and mapping it again (minimised,
// another desktop) is no new opening: the seller chosen stays in the sale.
TEST_F(InicVenda, TheChoicesSurviveTheWindowBeingMappedAgain) {
  f->show();
  QApplication::setActiveWindow(f.get());
  ScriptedDialogs dlg;
  f->Ed_Vendedor->setText("5");
  Enter(f->Ed_Vendedor);
  ASSERT_EQ(f->Vendedor, 5);
  vcl::testing::UnmapAndMapAgain(*f);
  EXPECT_EQ(f->Vendedor, 5);
  EXPECT_EQ(f->Ed_Vendedor->text().toStdString(), "JOAO SILVA");
  f->btOkClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(w().Venda.Vendedor, 5);
}

TEST_F(InicVenda, EnteringTheNextFieldConfirmsWithoutAPickList) {
  f->Entra(f->Ed_Vendedor);
  EXPECT_EQ(f->Ed_Vendedor->text().toStdString(), "6");  // the code on entry
  f->Ed_Vendedor->setText("JOAO SILVA");
  f->Entra(f->Ed_Condicao);
  EXPECT_EQ(f->Ed_Vendedor->text().toStdString(), "JOAO SILVA");
  EXPECT_EQ(f->Vendedor, 5);
  // Enter clears the flag: entering the client confirms nothing more.
  f->Ed_Condicao->setText("1");
  Enter(f->Ed_Condicao);
  EXPECT_FALSE(f->ConfirmaAoSair);
  EXPECT_EQ(f->Ed_Condicao->text().toStdString(), "A VISTA");
  // Enter in the client takes the history of the condition row.
  f->Ed_Cliente->setText("7");
  Enter(f->Ed_Cliente);
  EXPECT_EQ(f->Cliente, 7);
  EXPECT_EQ(w().Venda.Historico, 31);
  EXPECT_TRUE(titulosPedidos.empty());
}

TEST_F(InicVenda, CancelAndUp) {
  f->show();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  f->Ed_Condicao->setFocus();
  QTest::keyClick(f->Ed_Condicao, Qt::Key_Up);
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->Ed_Vendedor));
  QTest::keyClick(f->Ed_Vendedor, Qt::Key_Escape);
  EXPECT_EQ(w().CodigoDialogo, core::dlgCancelado);
  EXPECT_EQ(f->result(), QDialog::Rejected);
}

}  // namespace
