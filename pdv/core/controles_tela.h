#pragma once
// Small controls of the sale screen's appearance: the clock, the scrolling
// text of the bottom line, and the background painted under the controls.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <string>

namespace core {

// Shows the time, once a second.
class TRelogio : public QLabel {
 public:
  explicit TRelogio(QWidget* parent = nullptr);
  void Atualiza();

 private:
  QTimer timer_;
};

// Lines scrolling through a label, one character a step, when they do not fit.
class TTextoRolante : public QObject {
 public:
  explicit TTextoRolante(QLabel* rotulo);  // becomes the label's child
  void Limpa();
  void Adiciona(const std::string& linha);
  const QStringList& Linhas() const { return linhas_; }
  void Passo();

 private:
  void Mostra();
  QLabel* rotulo_;
  QStringList linhas_;
  int inicio_ = 0;
  QTimer timer_;
};

// Paints the background of a widget before its children: nothing, a solid
// colour, a gradient in one of eight directions, or a picture placed four ways.
class TFundoTela : public QObject {
 public:
  enum class Tipo { Nenhum, Solido, Degrade, Imagem };
  explicit TFundoTela(QWidget* tela);  // becomes the widget's child

  void Nenhum();
  void Solido(const QColor& cor);
  // Directions: 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, then from the
  // top-left (4), top-right (5), bottom-left (6) and bottom-right (7) corner.
  // The start colour is at the left, top, edge or corner.
  void Degrade(const QColor& inicio, const QColor& fim, int estilo);
  // Placement: 3 tiled, 2 stretched, 1 centred, 0 at the top-left corner.
  void Imagem(const QImage& imagem, int posicao);

  Tipo Atual() const { return tipo_; }
  // The solid colour, or the gradient's start colour.
  const QColor& Cor() const { return cor1_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void Pinta();
  QWidget* tela_;
  Tipo tipo_ = Tipo::Nenhum;
  QColor cor1_, cor2_;
  int estilo_ = 0;
  QImage imagem_;
};

}  // namespace core
