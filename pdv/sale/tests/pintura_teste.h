#pragma once
// What the screen's paint tests share: a window background painted by hand,
// as the sale screen's is, and the application's style counting what it draws.
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace venda_test {

// Paints the window's background itself, in `cor`.
class Fundo : public QObject {
 public:
  explicit Fundo(QWidget* w) : janela_(w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Paint) QPainter(janela_).fillRect(janela_->rect(), cor);
    return false;
  }
  QColor cor = QColor(0, 0, 128);

 private:
  QWidget* janela_;
};

// The application's style, counting the fields' frames and the list cells it
// draws, and the cells it measures.
class ContaDesenhos : public QProxyStyle {
 public:
  ContaDesenhos() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (pe == PE_PanelLineEdit) ++quadros;
    QProxyStyle::drawPrimitive(pe, o, p, w);
  }
  void drawControl(ControlElement ce, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (ce == CE_ItemViewItem) ++celulas;
    QProxyStyle::drawControl(ce, o, p, w);
  }
  QSize sizeFromContents(ContentsType ct, const QStyleOption* o, const QSize& s, const QWidget* w) const override {
    if (ct == CT_ItemViewItem) ++medidas;
    return QProxyStyle::sizeFromContents(ct, o, s, w);
  }
  mutable int quadros = 0, celulas = 0, medidas = 0;
};

}  // namespace venda_test
