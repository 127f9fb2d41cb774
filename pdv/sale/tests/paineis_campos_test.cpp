// The sale screen's fields keep their frames: whatever happens to a field or
// beneath it, the screen shows it as the style draws it, and a look seen
// before is not drawn again.
#include "pdv/sale/screen/paineis_campos.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "pdv/sale/tests/pintura_teste.h"

namespace {

class PaineisCamposTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A steady cursor: the screen and its model are taken apart in time.
    piscar_ = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    Fundo(Qt::darkBlue, Qt::yellow);
    contador = new venda_test::ContaDesenhos;
    estilo = new venda::PaineisCampos(&janela, contador);
    for (int i = 0; i < 3; ++i) {
      campos[i] = new QLineEdit(&janela);
      campos[i]->setGeometry(20, 20 + 40 * i, 200, 26);
      estilo->Guarda(campos[i]);
    }
    janela.resize(300, 160);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  }
  void TearDown() override { QApplication::setCursorFlashTime(piscar_); }

  // The window's background, a gradient: each row beneath a field differs.
  // Top to bottom: Qt gives a pixel of a slanted one a value that depends on
  // where the repainted area starts.
  void Fundo(const QColor& de, const QColor& ate) {
    QPalette p = janela.palette();
    QLinearGradient g(0, 0, 0, 160);
    g.setColorAt(0, de);
    g.setColorAt(1, ate);
    p.setBrush(QPalette::Window, g);
    janela.setPalette(p);
  }
  void Assenta() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(1);
    }
  }
  // The field as the screen has it (the window's backing store).
  QImage NaTela(QLineEdit* c) {
    const QRect r = c->geometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(janela.winId(), r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // The field as the application's style draws it in the same place.
  QImage Modelo(QLineEdit* c) {
    c->setStyle(nullptr);
    Assenta();
    QImage m = NaTela(c);
    c->setStyle(estilo);
    Assenta();
    return m;
  }

  QWidget janela;
  venda_test::ContaDesenhos* contador = nullptr;
  venda::PaineisCampos* estilo = nullptr;
  QLineEdit* campos[3] = {};
  int piscar_ = 0;
};

TEST_F(PaineisCamposTest, AFieldLooksAsTheStyleDrawsIt) {
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  const Passo passos[] = {
      {"a text", [this] { campos[0]->setText("123,45"); }},
      {"the focus", [this] { campos[0]->setFocus(); }},
      {"typed", [this] { QTest::keyClicks(campos[0], "67"); }},
      {"the focus moves on", [this] { campos[1]->setFocus(); }},
      {"and comes back", [this] { campos[0]->setFocus(); }},
      {"disabled", [this] { campos[2]->setEnabled(false); }},
      {"read-only", [this] { campos[1]->setReadOnly(true); }},
      {"another base colour",
       [this] {
         QPalette p = campos[1]->palette();
         p.setColor(QPalette::Base, QColor(255, 255, 200));
         campos[1]->setPalette(p);
       }},
      {"a bigger font",
       [this] {
         QFont f = campos[2]->font();
         f.setPointSize(f.pointSize() + 3);
         campos[2]->setFont(f);
       }},
      {"another background beneath", [this] { Fundo(Qt::darkGreen, Qt::white); }},
      {"moved over another part of it", [this] { campos[1]->move(20, 75); }},
      {"wider", [this] { campos[0]->resize(230, 26); }},
      {"a part of it repainted",
       [this] {
         campos[0]->setText("9");
         campos[0]->update(QRect(2, 2, 20, 10));
       }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.oQue);
    p.faz();
    Assenta();
    for (QLineEdit* c : campos) {
      const QImage tela = NaTela(c);
      EXPECT_EQ(tela, Modelo(c)) << c->geometry().y();
    }
  }
}

TEST_F(PaineisCamposTest, ALookSeenBeforeIsNotDrawnAgain) {
  // Both fields with and without the focus.
  campos[1]->setFocus();
  Assenta();
  campos[0]->setFocus();
  Assenta();
  const int desenhos = contador->quadros;
  campos[1]->setFocus();
  Assenta();
  campos[0]->setFocus();
  Assenta();
  EXPECT_EQ(contador->quadros, desenhos);
  // Another background beneath the three: each drawn again.
  Fundo(Qt::darkGreen, Qt::white);
  Assenta();
  EXPECT_EQ(contador->quadros, desenhos + 3);
  for (QLineEdit* c : campos) EXPECT_EQ(NaTela(c), Modelo(c));
}

}  // namespace
