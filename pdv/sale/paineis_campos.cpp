/*
 * A proxy style that saves how registered line edits painted their frame panel and replays it.
 * Each field keeps up to four looks, keyed by the style option, the painter state and the pixels
 * beneath the field; a matching repaint copies the saved pixels instead of calling the base style
 * and moves that look to the front, so the least recently used look is dropped first.
 */
#include "pdv/sale/paineis_campos.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "pdv/sale/pixels_iguais.h"

namespace venda {

namespace {

// The looks kept for each field (with and without the focus, disabled...).
constexpr size_t kAparencias = 4;

// The image the painter draws on, with the field's place in it, when the
// painter draws there pixel for pixel and the whole field and nothing else
// is being drawn: then its pixels are what is beneath the field and what the
// field leaves there.
const QImage* Imagem(QPainter& p, const QRect& r, QRect& lugar) {
  // Only a 32-bit QImage under an integer translation, full opacity, SourceOver and no painter
  // clip qualifies: only then do the saved bytes map one to one onto the target.
  QPaintEngine* motor = p.paintEngine();
  QPaintDevice* d = motor ? motor->paintDevice() : nullptr;
  if (!d || d->devType() != QInternal::Image) return nullptr;
  const auto* img = static_cast<const QImage*>(d);
  const QTransform& t = p.deviceTransform();
  if (img->depth() != 32 || t.type() > QTransform::TxTranslate || t.dx() != int(t.dx()) || t.dy() != int(t.dy()) ||
      p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver || p.hasClipping())
    return nullptr;
  lugar = r.translated(int(t.dx()), int(t.dy()));
  if (!img->rect().contains(lugar) || motor->systemClip() != QRegion(lugar)) return nullptr;
  return img;
}

}  // namespace

PaineisCampos::PaineisCampos(QObject* dono, QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QApplication::style()->name())) {
  setParent(dono);
}

void PaineisCampos::Guarda(QLineEdit* campo) {
  // operator[] creates the field's empty cache; it is erased when the field is destroyed, so a
  // reused address starts empty.
  guardados_[campo];
  connect(campo, &QObject::destroyed, this, [this, campo] { guardados_.erase(campo); });
  campo->setStyle(this);
}

PaineisCampos::Painel PaineisCampos::Chave(const QStyleOptionFrame& opt, const QPainter& p) {
  Painel c;
  c.rect = opt.rect;
  c.estado = int(opt.state);
  c.direcao = opt.direction;
  c.linha = opt.lineWidth;
  c.meio = opt.midLineWidth;
  c.recursos = int(opt.features);
  c.forma = opt.frameShape;
  c.paleta = opt.palette;
  c.fonte = p.font();
  c.caneta = p.pen();
  c.pincel = p.brush();
  c.origem = p.brushOrigin();
  c.dicas = int(p.renderHints());
  return c;
}

bool PaineisCampos::MesmaChave(const Painel& a, const Painel& b) {
  // fundo and pintado are left out: the background is compared pixel by pixel in drawPrimitive.
  return a.rect == b.rect && a.estado == b.estado && a.direcao == b.direcao && a.linha == b.linha && a.meio == b.meio &&
         a.recursos == b.recursos && a.forma == b.forma && a.dicas == b.dicas && a.origem == b.origem &&
         a.caneta == b.caneta && a.pincel == b.pincel && a.fonte == b.fonte && a.paleta == b.paleta;
}

void PaineisCampos::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  const auto campo = guardados_.find(w);
  const auto* quadro = qstyleoption_cast<const QStyleOptionFrame*>(opt);
  QRect lugar;
  const QImage* img =
      pe == PE_PanelLineEdit && quadro && campo != guardados_.end() ? Imagem(*p, opt->rect, lugar) : nullptr;
  if (!img) {
    QProxyStyle::drawPrimitive(pe, opt, p, w);
    return;
  }
  std::deque<Painel>& aparencias = campo->second;
  Painel chave = Chave(*quadro, *p);
  for (auto i = aparencias.begin(); i != aparencias.end(); ++i) {
    if (!MesmaChave(*i, chave) || !PixelsIguais(*img, lugar, i->fundo)) continue;
    p->save();
    // Source copies the saved pixels as they are, because pintado already holds the background
    // with the frame over it.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(opt->rect.topLeft(), i->pintado);
    p->restore();
    if (i != aparencias.begin()) {
      Painel usado = std::move(*i);
      aparencias.erase(i);
      aparencias.push_front(std::move(usado));
    }
    return;
  }
  // fundo is copied before the base style draws and pintado after, so pintado is exactly what
  // drawing over that background leaves.
  chave.fundo = img->copy(lugar);
  QProxyStyle::drawPrimitive(pe, opt, p, w);
  chave.pintado = img->copy(lugar);
  aparencias.push_front(std::move(chave));
  if (aparencias.size() > kAparencias) aparencias.pop_back();
}

}  // namespace venda
