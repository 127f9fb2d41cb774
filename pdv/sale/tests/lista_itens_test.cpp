// The item list repaints a line added at its end alone; whatever happens to
// it, what the window shows is what a full repaint would show.
#include "pdv/sale/screen/lista_itens.h"

#include <QApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdv/sale/tests/pintura_teste.h"

namespace {

// Counts the paint events of a widget and the area they ask for.
class Pinturas : public QObject {
 public:
  explicit Pinturas(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Paint) regiao += static_cast<QPaintEvent*>(ev)->region();
    return false;
  }
  QRegion regiao;
};

// A style that paints the alternate colours below the last line too.
class CoresAteOFundo : public QProxyStyle {
 public:
  int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
    return h == SH_ItemView_PaintAlternatingRowColorsForEmptyArea ? 1 : QProxyStyle::styleHint(h, o, w, r);
  }
};

class ListaItensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sale screen's look: a background of its own behind a list that
    // shows it through.
    QPalette p = janela.palette();
    QLinearGradient g(0, 0, 0, 300);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.setBrush(QPalette::Window, g);
    janela.setPalette(p);
    new QVBoxLayout(&janela);
    NovaLista(nullptr);
    janela.resize(360, 240);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    Assenta();
  }

  // The list, new, its scroll bar painted with `estiloBarra`.
  void NovaLista(QStyle* estiloBarra) {
    delete lista;
    numero = 0;
    lista = new venda::ListaItens(&janela, estiloBarra);
    janela.layout()->addWidget(lista);
    lista->setRootIsDecorated(false);
    lista->setUniformRowHeights(true);
    lista->setHeaderLabels({"Nro", "Produto", "Total"});
    lista->header()->setStretchLastSection(false);
    lista->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    QPalette pl = lista->palette();
    pl.setColor(QPalette::Base, Qt::transparent);
    lista->setPalette(pl);
    lista->viewport()->setAutoFillBackground(false);
  }

  void Acrescenta(const QString& nome) {
    auto* it = new QTreeWidgetItem;
    it->setText(0, QString::number(++numero));
    it->setText(1, nome);
    it->setText(2, QString::number(numero * 3) + ",50");
    lista->addTopLevelItem(it);
  }
  void Assenta() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(1);
    }
  }
  // The window as the screen has it (its backing store) and as a full paint
  // of it draws it, each cell drawn by the style.
  QImage NaTela() {
    return QGuiApplication::primaryScreen()->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage Inteira() {
    QAbstractItemDelegate* propria = lista->itemDelegate();
    QStyledItemDelegate simples;
    lista->setItemDelegate(&simples);
    const QImage i = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
    lista->setItemDelegate(propria);
    return i;
  }

  // The scroll bar's states, each against Qt's list with its scroll bar
  // painted by `estilo` (the application's when it gives none).
  void ConfereBarra(const std::function<QStyle*()>& estilo);

  QWidget janela;
  venda::ListaItens* lista = nullptr;
  int numero = 0;
};

TEST_F(ListaItensTest, WhatTheWindowShowsIsAlwaysTheWholeListPainted) {
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  auto varias = [this](int n) {
    return [this, n] {
      for (int i = 0; i < n; ++i) {
        Acrescenta("PRODUTO " + QString::number(numero));
        Assenta();
      }
    };
  };
  const Passo passos[] = {
      {"first lines", varias(3)},
      {"two lines before a paint",
       [this] {
         Acrescenta("A");
         Acrescenta("B");
       }},
      {"lines past the bottom, the scroll bar comes", varias(12)},
      {"a wider number", [this] { lista->topLevelItem(0)->setText(0, "123456789"); }},
      {"a wider number column, then one added",
       [this] {
         lista->header()->resizeSection(0, lista->header()->sectionSize(0) + 30);
         Acrescenta("B2");
       }},
      {"a line with a wide total",
       [this] { Acrescenta("C"), lista->topLevelItem(numero - 1)->setText(2, "99999999,99"); }},
      {"a line changed, then one added",
       [this] {
         lista->topLevelItem(1)->setText(1, "MUDOU");
         Acrescenta("D");
       }},
      {"one added, then a line changed",
       [this] {
         Acrescenta("D2");
         lista->topLevelItem(0)->setText(1, "MUDOU DE NOVO");
       }},
      {"one added, then a line removed",
       [this] {
         Acrescenta("D3");
         delete lista->takeTopLevelItem(0);
       }},
      {"a line removed, then one added",
       [this] {
         delete lista->takeTopLevelItem(2);
         Acrescenta("E");
       }},
      {"scrolled to the end, then one added",
       [this] {
         lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum());
         Acrescenta("F");
       }},
      {"one added, then scrolled up",
       [this] {
         Acrescenta("G");
         lista->verticalScrollBar()->setValue(0);
       }},
      {"a line chosen, then one added",
       [this] {
         lista->setCurrentItem(lista->topLevelItem(1));
         Acrescenta("H");
       }},
      {"one added, then a line chosen",
       [this] {
         Acrescenta("I");
         lista->setCurrentItem(lista->topLevelItem(0));
       }},
      {"one added, then a line put first",
       [this] {
         Acrescenta("I2");
         lista->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{"0", "NOVA", "1"}));
       }},
      {"one added, then a bigger font",
       [this] {
         Acrescenta("J");
         QFont f = lista->font();
         f.setPointSize(f.pointSize() + 4);
         lista->setFont(f);
       }},
      {"one added, then the window wider",
       [this] {
         Acrescenta("K");
         janela.resize(420, 260);
       }},
      {"cleared, then lines again",
       [this] {
         lista->clear();
         numero = 0;
         Acrescenta("L");
       }},
      {"a few more", varias(4)},
      {"alternate colours down to the bottom, then lines added",
       [this, varias] {
         auto* estilo = new CoresAteOFundo;
         estilo->setParent(&janela);
         lista->setStyle(estilo);
         lista->setAlternatingRowColors(true);
         Assenta();
         varias(3)();
       }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.oQue);
    // No line chosen: a change of the chosen line repaints the list by itself.
    lista->setCurrentItem(nullptr);
    Assenta();
    p.faz();
    Assenta();
    ASSERT_EQ(NaTela(), Inteira());
    // The product's column takes what the others leave.
    EXPECT_EQ(lista->header()->length(), lista->header()->viewport()->width());
  }
}

// Cells painted again show what the style draws, whatever changed in them,
// around them or beneath them, on a plain background where many cells look
// alike in other places.
TEST_F(ListaItensTest, EachCellLooksAsTheStyleDrawsIt) {
  QPalette p = janela.palette();
  p.setBrush(QPalette::Window, QColor(0, 0, 128));
  janela.setPalette(p);
  venda_test::Fundo fundo(&janela);
  auto iguais = [this](int n) {
    return [this, n] {
      for (int i = 0; i < n; ++i) {
        auto* it = new QTreeWidgetItem(QStringList{"7", "PRODUTO", "1,00"});
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        lista->addTopLevelItem(it);
        Assenta();
      }
    };
  };
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  const Passo passos[] = {
      {"lines alike", iguais(6)},
      {"all repainted", [this] { lista->viewport()->update(); }},
      {"lines past the bottom, the scroll bar comes", iguais(14)},
      {"a line chosen", [this] { lista->setCurrentItem(lista->topLevelItem(2)); }},
      {"the list with the focus", [this] { lista->setFocus(); }},
      {"another line chosen", [this] { lista->setCurrentItem(lista->topLevelItem(3)); }},
      {"the focus elsewhere", [this] { janela.setFocus(); }},
      {"a narrow total, its text cut",
       [this] {
         lista->header()->setSectionResizeMode(2, QHeaderView::Fixed);
         lista->header()->resizeSection(2, 18);
       }},
      {"a wide total", [this] { lista->header()->resizeSection(2, 90); }},
      {"another text colour",
       [this] {
         QPalette pl = lista->palette();
         pl.setColor(QPalette::Text, Qt::yellow);
         lista->setPalette(pl);
       }},
      {"a bold font",
       [this] {
         QFont f = lista->font();
         f.setBold(true);
         lista->setFont(f);
       }},
      {"another colour beneath",
       [this, &fundo] {
         fundo.cor = QColor(0, 96, 0);
         janela.update();
       }},
      {"another background",
       [this] {
         QPalette pj = janela.palette();
         pj.setBrush(QPalette::Window, QColor(96, 0, 0));
         janela.setPalette(pj);
       }},
      {"a gradient for the chosen line",
       [this] {
         QPalette pl = lista->palette();
         QLinearGradient g(0, 0, 300, 0);
         g.setColorAt(0, Qt::red);
         g.setColorAt(1, Qt::white);
         pl.setBrush(QPalette::Highlight, g);
         lista->setPalette(pl);
         lista->setCurrentItem(lista->topLevelItem(1));
       }},
      {"scrolled down", [this] { lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum()); }},
  };
  for (const Passo& passo : passos) {
    SCOPED_TRACE(passo.oQue);
    passo.faz();
    Assenta();
    ASSERT_EQ(NaTela(), Inteira());
  }
}

TEST_F(ListaItensTest, ACellSeenBeforeIsNotDrawnAgain) {
  QPalette p = janela.palette();
  p.setBrush(QPalette::Window, QColor(0, 0, 128));
  janela.setPalette(p);
  auto* contador = new venda_test::ContaDesenhos;
  contador->setParent(&janela);
  lista->setStyle(contador);
  for (int i = 0; i < 4; ++i) lista->addTopLevelItem(new QTreeWidgetItem(QStringList{"7", "PRODUTO", "1,00"}));
  Assenta();
  // Lines alike: a look is drawn once and shown again in the other lines.
  const int desenhadas = contador->celulas;
  EXPECT_GT(desenhadas, 0);
  EXPECT_LT(desenhadas, 4 * 3);
  lista->viewport()->update();
  Assenta();
  EXPECT_EQ(contador->celulas, desenhadas);
  // Another colour: each look drawn once again.
  QPalette pl = lista->palette();
  pl.setColor(QPalette::Text, Qt::yellow);
  lista->setPalette(pl);
  Assenta();
  EXPECT_EQ(contador->celulas, 2 * desenhadas);
  EXPECT_EQ(NaTela(), Inteira());
}

// The list's lines and columns measure what the style measures, whatever
// changed in their texts or their look; a text measured before is not
// measured again.
TEST_F(ListaItensTest, EachCellMeasuresAsTheStyleMeasuresIt) {
  auto* contador = new venda_test::ContaDesenhos;
  contador->setParent(&janela);
  lista->setStyle(contador);
  auto medidas = [this] {
    const QAbstractItemView* vista = lista;
    std::vector<int> m;
    for (int c = 0; c < lista->columnCount(); ++c) m.push_back(vista->sizeHintForColumn(c));
    for (int r = 0; r < lista->topLevelItemCount(); ++r) m.push_back(vista->sizeHintForRow(r));
    return m;
  };
  auto doEstilo = [this, &medidas] {
    QAbstractItemDelegate* propria = lista->itemDelegate();
    QStyledItemDelegate simples;
    lista->setItemDelegate(&simples);
    const std::vector<int> m = medidas();
    lista->setItemDelegate(propria);
    return m;
  };
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  const Passo passos[] = {
      {"lines", [this] { Acrescenta("PRODUTO"), Acrescenta("OUTRO PRODUTO MAIS LONGO"), Acrescenta("X"); }},
      {"a longer text", [this] { lista->topLevelItem(0)->setText(1, "UM NOME BEM MAIS LONGO QUE OS OUTROS"); }},
      {"a bold font",
       [this] {
         QFont f = lista->font();
         f.setBold(true);
         lista->setFont(f);
       }},
      {"a bigger font",
       [this] {
         QFont f = lista->font();
         f.setPointSize(f.pointSize() + 5);
         lista->setFont(f);
       }},
      {"a line of its own font",
       [this] {
         QFont f = lista->font();
         f.setPointSize(f.pointSize() * 2);
         lista->topLevelItem(1)->setFont(1, f);
       }},
      {"a total aligned right", [this] { lista->topLevelItem(2)->setTextAlignment(2, Qt::AlignRight); }},
      {"a size of its own", [this] { lista->topLevelItem(2)->setSizeHint(0, QSize(40, 60)); }},
      {"text on two lines", [this] { lista->topLevelItem(0)->setText(1, "DUAS\nLINHAS"); }},
      {"the application's style", [this] { lista->setStyle(nullptr); }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.oQue);
    p.faz();
    Assenta();
    EXPECT_EQ(medidas(), doEstilo());
    if (lista->style() != contador) continue;
    // Measured again: from what was kept.
    const int antes = contador->medidas;
    medidas();
    EXPECT_EQ(contador->medidas, antes);
  }
}

// A line added below what the list shows repaints none of the lines shown,
// nor the titles; one added in sight repaints its own place.
TEST_F(ListaItensTest, ALineAddedRepaintsItsOwnPlace) {
  Acrescenta("A");
  Acrescenta("B");
  Assenta();
  Pinturas pinturas(lista->viewport());
  Acrescenta("C");
  Assenta();
  const QRect c = lista->visualRect(lista->model()->index(2, 0));
  EXPECT_FALSE(pinturas.regiao.isEmpty());
  EXPECT_EQ(pinturas.regiao.boundingRect().top(), c.top());
  EXPECT_EQ(pinturas.regiao.boundingRect().bottom(), c.bottom());
  EXPECT_FALSE(pinturas.regiao.intersects(lista->visualRect(lista->model()->index(1, 0))));

  while (lista->visualRect(lista->model()->index(numero - 1, 0)).top() < lista->viewport()->height()) {
    Acrescenta("D");
    Assenta();
  }
  pinturas.regiao = QRegion();
  Pinturas titulos(lista->header()->viewport());
  Acrescenta("E");
  Assenta();
  EXPECT_TRUE(pinturas.regiao.isEmpty());
  EXPECT_TRUE(titulos.regiao.isEmpty());
  EXPECT_EQ(NaTela(), Inteira());
}

// The list's scroll bar, painted in parts, looks as the style paints a scroll
// bar in one go, in every state it can show, one after the other.
TEST_F(ListaItensTest, TheScrollBarLooksAsTheStylePaintsIt) {
  ConfereBarra([]() -> QStyle* { return nullptr; });
}

// A style that marks the handle along its length, from its centre: its middle
// changes with its length, and is painted again.
class SombraAoLongo : public QProxyStyle {
 public:
  SombraAoLongo() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p,
                          const QWidget* w) const override {
    QProxyStyle::drawComplexControl(cc, o, p, w);
    if (cc != CC_ScrollBar) return;
    const QRect h = subControlRect(cc, o, SC_ScrollBarSlider, w).adjusted(3, 3, -3, -3);
    for (int y = h.top(); y <= h.bottom(); ++y)
      if ((y - h.center().y()) % 7 == 0) p->fillRect(QRect(h.left(), y, h.width(), 1), Qt::red);
  }
};

TEST_F(ListaItensTest, AHandleShadedAlongItsLengthIsPaintedWhole) {
  NovaLista(new SombraAoLongo);
  ConfereBarra([]() -> QStyle* { return new SombraAoLongo; });
}

void ListaItensTest::ConfereBarra(const std::function<QStyle*()>& estilo) {
  janela.resize(360, 640);
  QScrollBar* barra = lista->verticalScrollBar();
  struct Caso {
    const char* oQue;
    int linhas;
    std::function<void(QScrollBar*)> faz;
    bool segura = false;  // the handle held down
  };
  const Caso casos[] = {
      {"a long handle", 60, [](QScrollBar*) {}},
      // The handle shorter, the bar painted again around it only.
      {"a line more", 61, [](QScrollBar*) {}},
      {"two lines more", 63, [](QScrollBar*) {}},
      {"scrolled by a line", 63, [](QScrollBar* b) { b->setValue(1); }},
      {"back at the top", 63, [](QScrollBar* b) { b->setValue(0); }},
      {"a short handle", 400, [](QScrollBar*) {}},
      {"scrolled halfway", 400, [](QScrollBar* b) { b->setValue(b->maximum() / 2); }},
      {"scrolled to the end", 400, [](QScrollBar* b) { b->setValue(b->maximum()); }},
      {"the handle held", 400,
       [](QScrollBar* b) {
         QStyleOptionSlider o;
         o.initFrom(b);
         o.orientation = b->orientation();
         o.minimum = b->minimum();
         o.maximum = b->maximum();
         o.sliderPosition = o.sliderValue = b->value();
         o.pageStep = b->pageStep();
         const QRect h = b->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, b);
         QTest::mousePress(b, Qt::LeftButton, {}, h.center());
       },
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.oQue);
    while (numero < c.linhas) Acrescenta("PRODUTO");
    Assenta();
    ASSERT_TRUE(barra->isVisible());
    ASSERT_GT(barra->height(), 300);
    c.faz(barra);
    ASSERT_EQ(barra->isSliderDown(), c.segura);
    // The same list as Qt's own, its scroll bar painted by the style at once.
    QTreeWidget modelo;
    QStyle* proprio = estilo();
    if (proprio) {
      proprio->setParent(&modelo);
      modelo.verticalScrollBar()->setStyle(proprio);
    }
    QPalette paleta = lista->palette();
    paleta.setResolveMask(~QPalette::ResolveMask{0});  // the window's too
    modelo.setPalette(paleta);
    modelo.setUniformRowHeights(true);
    modelo.resize(lista->size());
    for (int i = 0; i < numero; ++i) modelo.addTopLevelItem(new QTreeWidgetItem(QStringList{"1"}));
    modelo.show();
    Assenta();
    QScrollBar* outra = modelo.verticalScrollBar();
    ASSERT_EQ(outra->size(), barra->size());
    ASSERT_EQ(outra->maximum(), barra->maximum());
    outra->setValue(barra->value());
    if (c.segura) c.faz(outra);
    ASSERT_EQ(outra->isSliderDown(), c.segura);
    EXPECT_EQ(barra->grab().toImage(), outra->grab().toImage());
    QTest::mouseRelease(barra, Qt::LeftButton);
  }
}

}  // namespace
