/*
 * Three helpers for the look of the screen, driven by Qt timers and events. TRelogio relabels
 * itself every second. TTextoRolante shifts the joined lines through its label every 150 ms while
 * they are wider than the label. TFundoTela filters its widget's paint events and draws the
 * background before the widget paints. Each TFundoTela setter only stores its mode and calls
 * update(), so the drawing happens at the next paint.
 */
#include "pdv/core/controles_tela.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"

namespace core {

TRelogio::TRelogio(QWidget* parent) : QLabel(parent) {
  setObjectName("Relogio");
  connect(&timer_, &QTimer::timeout, this, &TRelogio::Atualiza);
  timer_.start(1000);
  // Called once at once, so the label shows the time before the first timer tick.
  Atualiza();
}

void TRelogio::Atualiza() { setText(QString::fromStdString(rtl::FormatDateTime("hh:nn:ss", rtl::Now()))); }

TTextoRolante::TTextoRolante(QLabel* rotulo) : QObject(rotulo), rotulo_(rotulo) {
  connect(&timer_, &QTimer::timeout, this, &TTextoRolante::Passo);
  // One character of scroll per 150 ms tick.
  timer_.start(150);
}

void TTextoRolante::Limpa() {
  linhas_.clear();
  // Scrolling restarts from the first character.
  inicio_ = 0;
  Mostra();
}

void TTextoRolante::Adiciona(const std::string& linha) {
  linhas_ << QString::fromStdString(linha);
  Mostra();
}

void TTextoRolante::Passo() {
  // The lines are joined with five spaces between them. Mostra joins them the same way.
  const QString texto = linhas_.join("     ");
  if (texto.isEmpty() || !rotulo_->isVisible() ||
      rotulo_->fontMetrics().horizontalAdvance(texto) <= rotulo_->contentsRect().width()) {
    // When nothing needs scrolling, the text is reset only if it had moved, so an idle label is
    // not rewritten on every tick.
    if (inicio_ != 0) {
      inicio_ = 0;
      Mostra();
    }
    return;
  }
  // The period is the text length plus the five-space gap. For example, a 10-character text steps
  // inicio_ through 1 to 14 and then back to 0, where Mostra shows the plain text again.
  inicio_ = (inicio_ + 1) % (texto.size() + 5);
  Mostra();
}

void TTextoRolante::Mostra() {
  const QString texto = linhas_.join("     ");
  if (inicio_ == 0) {
    rotulo_->setText(texto);
    return;
  }
  // Doubling the text around the gap lets mid show the tail followed by the start again. For
  // example, "ABC" at inicio_ 2 shows "C     ABC".
  const QString volta = texto + "     " + texto;
  rotulo_->setText(volta.mid(inicio_));
}

TFundoTela::TFundoTela(QWidget* tela) : QObject(tela), tela_(tela) { tela->installEventFilter(this); }

void TFundoTela::Nenhum() {
  tipo_ = Tipo::Nenhum;
  tela_->update();
}

void TFundoTela::Solido(const QColor& cor) {
  tipo_ = Tipo::Solido;
  cor1_ = cor;
  tela_->update();
}

void TFundoTela::Degrade(const QColor& inicio, const QColor& fim, int estilo) {
  tipo_ = Tipo::Degrade;
  cor1_ = inicio;
  cor2_ = fim;
  estilo_ = estilo;
  tela_->update();
}

void TFundoTela::Imagem(const QImage& imagem, int posicao) {
  // A null image becomes no background, so eventFilter skips painting it.
  tipo_ = imagem.isNull() ? Tipo::Nenhum : Tipo::Imagem;
  imagem_ = imagem;
  estilo_ = posicao;
  tela_->update();
}

bool TFundoTela::eventFilter(QObject* obj, QEvent* ev) {
  // The widget's own painting (none for a plain form) follows.
  if (obj == tela_ && ev->type() == QEvent::Paint && tipo_ != Tipo::Nenhum) Pinta();
  return false;
}

namespace {

// Linear blend per colour channel: t 0 gives a and t 1 gives b. The alpha is not carried over.
QColor Mistura(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

}  // namespace

void TFundoTela::Pinta() {
  // Paints straight on the widget from inside its own paint event, before the widget's handler
  // runs.
  QPainter p(tela_);
  const QRectF r = tela_->rect();
  switch (tipo_) {
    case Tipo::Nenhum:
      return;
    case Tipo::Solido:
      p.fillRect(r, cor1_);
      return;
    case Tipo::Imagem: {
      const QPixmap px = QPixmap::fromImage(imagem_);
      if (estilo_ == 3) {
        p.drawTiledPixmap(r, px);
      } else if (estilo_ == 2) {
        p.drawPixmap(r.toRect(), px);
      } else if (estilo_ == 1) {
        // When the picture is larger than the widget, the offsets go negative and it is cropped
        // evenly. For example, a width of 800 with a 1000-pixel picture puts x at -100.
        p.drawPixmap(QPointF((r.width() - px.width()) / 2, (r.height() - px.height()) / 2), px);
      } else {
        p.drawPixmap(QPointF(0, 0), px);
      }
      return;
    }
    case Tipo::Degrade:
      break;
  }
  if (estilo_ == 2) {
    // Rectangles from the edge to the centre.
    const int passos = std::max(1, std::min(256, static_cast<int>(std::min(r.width(), r.height()) / 2)));
    const double dx = r.width() / 2 / passos, dy = r.height() / 2 / passos;
    for (int i = 0; i < passos; ++i)
      p.fillRect(r.adjusted(i * dx, i * dy, -i * dx, -i * dy), Mistura(cor1_, cor2_, double(i) / passos));
    return;
  }
  if (estilo_ == 3) {
    // Half the diagonal reaches the corners, so the start colour sits at the corners and the end
    // colour at the centre.
    const double raio = std::hypot(r.width(), r.height()) / 2;
    QRadialGradient g(r.center(), raio);
    g.setColorAt(0, cor2_);
    g.setColorAt(1, cor1_);
    p.fillRect(r, g);
    return;
  }
  QPointF de, ate;
  switch (estilo_) {
    case 0:
      de = r.topLeft();
      ate = r.topRight();
      break;
    case 4:
      de = r.topLeft();
      ate = r.bottomRight();
      break;
    case 5:
      de = r.topRight();
      ate = r.bottomLeft();
      break;
    case 6:
      de = r.bottomLeft();
      ate = r.topRight();
      break;
    case 7:
      de = r.bottomRight();
      ate = r.topLeft();
      break;
    // Style 1 and any unlisted value run from top to bottom.
    default:
      de = r.topLeft();
      ate = r.bottomLeft();
      break;
  }
  QLinearGradient g(de, ate);
  g.setColorAt(0, cor1_);
  g.setColorAt(1, cor2_);
  p.fillRect(r, g);
}

}  // namespace core
