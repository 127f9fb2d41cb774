#include "pdv/sale/screen/paineis_campos.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "pdv/sale/screen/pixels_guardados.h"

namespace venda {

namespace {

// The looks kept for each field (with and without the focus, disabled...).
constexpr size_t kAparencias = 4;

// The image the painter draws on, with the field's place in it, when the
// whole field and nothing else is being drawn: then its pixels are what is
// beneath the field and what the field leaves there.
const QImage* Imagem(QPainter& p, const QRect& r, QRect& lugar) {
  const QImage* img = ImagemDoPintor(p, r, lugar);
  return img && p.paintEngine()->systemClip() == QRegion(lugar) ? img : nullptr;
}

}  // namespace

PaineisCampos::PaineisCampos(QObject* dono, QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QApplication::style()->name())) {
  setParent(dono);
}

void PaineisCampos::Guarda(QLineEdit* campo) {
  guardados_[campo];
  connect(campo, &QObject::destroyed, this, [this, campo] { guardados_.erase(campo); });
  campo->setStyle(this);
}

PaineisCampos::Painel PaineisCampos::Chave(const QStyleOptionFrame& opt, const QPainter& p) {
  Painel c;
  c.rect = opt.rect;
  c.quadro = QuadroCampo(opt);
  c.fonte = p.font();
  c.caneta = p.pen();
  c.pincel = p.brush();
  c.origem = p.brushOrigin();
  c.dicas = int(p.renderHints());
  return c;
}

bool PaineisCampos::MesmaChave(const Painel& a, const Painel& b) {
  return a.rect == b.rect && a.dicas == b.dicas && a.origem == b.origem && a.caneta == b.caneta &&
         a.pincel == b.pincel && a.fonte == b.fonte && a.quadro == b.quadro;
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
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(opt->rect.topLeft(), i->pintado);
    p->restore();
    ParaFrente(aparencias, i);
    return;
  }
  chave.fundo = img->copy(lugar);
  QProxyStyle::drawPrimitive(pe, opt, p, w);
  chave.pintado = img->copy(lugar);
  aparencias.push_front(std::move(chave));
  if (aparencias.size() > kAparencias) aparencias.pop_back();
}

}  // namespace venda
