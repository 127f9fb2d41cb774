#include "platform/vcl/application.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

#include "platform/vcl/testing/scripted_dialogs.h"

namespace vcl {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Application::instance();
    ASSERT_NE(app, nullptr);
    app->resetTerminatedForTests();
  }
  void TearDown() override { app->resetTerminatedForTests(); }

  // Ends a loop that the end request failed to end.
  void Guard(QObject* ctx, bool* fired) {
    QTimer::singleShot(3000, ctx, [fired] {
      *fired = true;
      QCoreApplication::exit(7);
    });
  }

  Application* app = nullptr;
};

// A dialog of one short field is wider than its content as it shows, so its
// whole title fits the title bar; a wide one keeps its width.
TEST_F(ApplicationTest, ADialogShowsWideEnoughForItsTitle) {
  for (int conteudo : {60, 900}) {
    QDialog d;
    d.setWindowTitle("Incluir CNPJ e/ou CPF");
    d.resize(conteudo, 80);
    d.show();
    EXPECT_GE(d.width(), TitleWidth(d)) << conteudo;
    EXPECT_GE(d.width(), conteudo);
    EXPECT_GT(TitleWidth(d), QFontMetrics(d.font()).horizontalAdvance(d.windowTitle()));
  }
}

// A dialog of fixed size tells the window system so (minimum and maximum
// alike: no handle or grip to resize it), still as wide as its title; a field
// that needs more room while it shows widens it, fixed again. Another dialog
// stays resizable.
TEST_F(ApplicationTest, ADialogOfFixedSizeSaysSoAndGrowsForItsFields) {
  for (bool fixo : {true, false}) {
    QDialog d;
    d.setWindowTitle("Incluir CNPJ e/ou CPF");
    d.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, fixo);
    auto* texto = new QLabel("Item", &d);
    (new QVBoxLayout(&d))->addWidget(texto);
    d.show();
    EXPECT_GE(d.width(), TitleWidth(d)) << fixo;
    EXPECT_EQ(d.minimumSize() == d.maximumSize() && d.maximumSize() == d.size(), fixo) << fixo;
    texto->setText(QString(200, 'X'));
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(d.width(), texto->sizeHint().width()) << fixo;
    EXPECT_EQ(d.minimumSize() == d.maximumSize() && d.maximumSize() == d.size(), fixo) << fixo;
  }
}

// A dialog of fixed size tells the window manager it has no maximise or
// minimise button and can be closed, whatever flags it was made with; one
// that can grow keeps its own.
TEST_F(ApplicationTest, ADialogOfFixedSizeOffersNoMaximise) {
  const Qt::WindowFlags feitos[] = {
      Qt::Dialog,
      Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
      Qt::Dialog | Qt::WindowMinMaxButtonsHint,
  };
  for (const Qt::WindowFlags feito : feitos) {
    for (bool fixo : {true, false}) {
      SCOPED_TRACE(::testing::Message() << std::hex << feito.toInt() << (fixo ? " fixed" : " sizable"));
      QDialog d;
      d.setWindowFlags(feito);
      d.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, fixo);
      d.show();
      ASSERT_NE(d.windowHandle(), nullptr);
      for (const Qt::WindowFlags f : {d.windowFlags(), d.windowHandle()->flags()}) {
        if (fixo) {
          EXPECT_FALSE(f & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
          EXPECT_TRUE(f.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
        } else {
          EXPECT_FALSE(f.testFlag(Qt::CustomizeWindowHint));
        }
        EXPECT_EQ((f & Qt::WindowType_Mask).toInt(), int(Qt::Dialog));
      }
    }
  }
}

// The button with the focus in a dialog is framed in the highlight colour,
// the others are not: Enter's button is plain to see.
TEST_F(ApplicationTest, ADialogsFocusedButtonIsFramedPlainly) {
  QDialog d;
  auto* ok = new QPushButton("OK", &d);
  auto* cancela = new QPushButton("Cancelar", &d);
  auto* botoes = new QHBoxLayout(&d);
  botoes->addWidget(ok);
  botoes->addWidget(cancela);
  d.show();
  QApplication::setActiveWindow(&d);
  ok->setFocus();
  ASSERT_TRUE(ok->hasFocus());
  const QColor destaque = d.palette().color(QPalette::Highlight);
  auto borda = [&](QPushButton* b) { return b->grab().toImage().pixelColor(1, b->height() / 2); };
  EXPECT_EQ(borda(ok), destaque);
  EXPECT_NE(borda(cancela), destaque);
}

TEST_F(ApplicationTest, EndRequestedBeforeTheLoopEndsTheProgramWithoutRunningIt) {
  QObject ctx;
  bool timerRan = false, guardFired = false;
  QTimer::singleShot(0, &ctx, [&] { timerRan = true; });
  Guard(&ctx, &guardFired);

  app->Terminate();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(app->Run(), 0);
  EXPECT_FALSE(timerRan) << "the loop ran although the end was requested";
  EXPECT_FALSE(guardFired);
}

TEST_F(ApplicationTest, EndRequestedInsideTheLoopEndsItWhenControlReturns) {
  QObject ctx;
  bool restOfHandlerRan = false, laterTimerRan = false, guardFired = false;
  QTimer::singleShot(0, &ctx, [&] {
    app->Terminate();
    restOfHandlerRan = true;  // the request does not cut the handler short
  });
  QTimer::singleShot(500, &ctx, [&] { laterTimerRan = true; });
  Guard(&ctx, &guardFired);

  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(app->Terminated());
  EXPECT_TRUE(restOfHandlerRan);
  EXPECT_FALSE(laterTimerRan);
  EXPECT_FALSE(guardFired);
  EXPECT_LT(clock.elapsed(), 500);
}

// A message shown after the request (an error reported on the way out) stays
// on screen until it is answered; the program ends afterwards.
TEST_F(ApplicationTest, ModalWindowOpenAtTheRequestStaysUntilItsCodeClosesIt) {
  QObject ctx;
  bool visibleAfterRequest = false, guardFired = false;
  QTimer::singleShot(0, &ctx, [&] {
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { app->Terminate(); });
    QTimer::singleShot(100, &dialog, [&] {
      visibleAfterRequest = dialog.isVisible();
      dialog.accept();
    });
    dialog.exec();
  });
  Guard(&ctx, &guardFired);

  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(visibleAfterRequest);
  EXPECT_FALSE(guardFired);
}

class Refusing : public QWidget {
 protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST_F(ApplicationTest, ClosingTheMainFormRequestsTheEndUnlessTheFormRefuses) {
  Refusing stubborn;
  app->setMainForm(&stubborn);
  stubborn.show();
  stubborn.close();
  EXPECT_FALSE(app->Terminated());

  QWidget form;
  app->setMainForm(&form);
  form.show();
  form.close();
  EXPECT_TRUE(app->Terminated());
  app->setMainForm(nullptr);
}

class Throwing : public QObject {
 public:
  bool throwStd = true;
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    if (throwStd) throw std::runtime_error("Não foi possível gravar registro!");
    throw 42;
  }
};

TEST_F(ApplicationTest, WhatEscapesAHandlerIsShownAsAnErrorAndTheProgramGoesOn) {
  testing::ScriptedDialogs dlg;
  dlg.expect("Não foi possível gravar registro!", DlgType::Error, DlgButtons::OK, ModalResult::OK);
  dlg.expect("Erro inesperado.", DlgType::Error, DlgButtons::OK, ModalResult::OK);

  Throwing obj;
  QEvent ev(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&obj, &ev));
  obj.throwStd = false;
  QCoreApplication::postEvent(&obj, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&obj);
  EXPECT_EQ(obj.handled, 2);
  ASSERT_EQ(dlg.calls().size(), 2u);
  EXPECT_EQ(dlg.calls()[0].caption, defaultCaption());
}

TEST_F(ApplicationTest, QtsOwnDialogsSpeakThePortugueseOfBrazil) {
  ASSERT_TRUE(app->qtTranslated());
  QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), QString("Salvar"));
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QString("Cancelar"));
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QString("Imprimir"));
}

}  // namespace
}  // namespace vcl
