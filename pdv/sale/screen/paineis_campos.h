#pragma once
// The sale screen's fields repaint at every step of an item (its values shown,
// the focus moving on, the fields cleared), and each repaint draws the field's
// frame again: antialiased curves and lines that cost more than the text in
// it. A field's frame is drawn once for each look it takes and kept; a
// repaint shows the kept pixels when what is beneath the field and everything
// the style draws it from are what they were then. Anything else is drawn
// as the style draws it.
#include <QImage>
#include <QPalette>
#include <QPen>
#include <QProxyStyle>
#include <QStyleOptionFrame>

#include <deque>
#include <map>

class QLineEdit;

namespace venda {

// What the style draws a field's frame from, besides its place.
struct QuadroCampo {
  QuadroCampo() = default;
  explicit QuadroCampo(const QStyleOptionFrame& o)
      : estado(int(o.state)),
        direcao(o.direction),
        linha(o.lineWidth),
        meio(o.midLineWidth),
        recursos(int(o.features)),
        forma(o.frameShape),
        paleta(o.palette) {}
  bool operator==(const QuadroCampo&) const = default;
  int estado = 0, direcao = 0, linha = 0, meio = 0, recursos = 0, forma = 0;
  QPalette paleta;
};

class PaineisCampos : public QProxyStyle {
 public:
  // `base`: the style drawn with (the application's when null; taken).
  explicit PaineisCampos(QObject* dono, QStyle* base = nullptr);

  // The field is drawn with this style from now on.
  void Guarda(QLineEdit* campo);

  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;

 private:
  struct Painel {
    // What the style draws the frame from.
    QRect rect;
    QuadroCampo quadro;
    QFont fonte;
    QPen caneta;
    QBrush pincel;
    QPointF origem;
    int dicas = 0;
    QImage fundo;    // the pixels beneath
    QImage pintado;  // the same pixels once drawn
  };
  static Painel Chave(const QStyleOptionFrame& opt, const QPainter& p);
  static bool MesmaChave(const Painel& a, const Painel& b);

  // Per field, its most recent looks first.
  mutable std::map<const QWidget*, std::deque<Painel>> guardados_;
};

}  // namespace venda
