#pragma once
// What the screen's kept looks share: the image a painter draws on, pixels
// compared with kept ones, the most recent look first.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>

#include <cstring>
#include <deque>

namespace venda {

// The 32-bit image the painter draws on pixel for pixel (an integer
// translation, nothing see-through, blended or clipped by the painter), with
// `r`'s place in it; null otherwise.
inline QImage* ImagemDoPintor(QPainter& p, const QRect& r, QRect& lugar) {
  QPaintEngine* motor = p.paintEngine();
  QPaintDevice* d = motor ? motor->paintDevice() : nullptr;
  if (!d || d->devType() != QInternal::Image) return nullptr;
  auto* img = static_cast<QImage*>(d);
  const QTransform& t = p.deviceTransform();
  if (img->depth() != 32 || t.type() > QTransform::TxTranslate || t.dx() != int(t.dx()) || t.dy() != int(t.dy()) ||
      p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver || p.hasClipping())
    return nullptr;
  lugar = r.translated(int(t.dx()), int(t.dy()));
  if (lugar.isEmpty() || !img->rect().contains(lugar)) return nullptr;
  return img;
}

// Whether the pixels of `lugar` in the image are those of `guardada`.
inline bool PixelsIguais(const QImage& img, const QRect& lugar, const QImage& guardada) {
  if (guardada.format() != img.format() || guardada.size() != lugar.size()) return false;
  const size_t bytes = size_t(lugar.width()) * 4;
  for (int y = 0; y < lugar.height(); ++y)
    if (std::memcmp(img.constScanLine(lugar.top() + y) + size_t(lugar.left()) * 4, guardada.constScanLine(y), bytes))
      return false;
  return true;
}

// The look just shown goes first.
template <class T>
void ParaFrente(std::deque<T>& d, typename std::deque<T>::iterator i) {
  if (i == d.begin()) return;
  T usado = std::move(*i);
  d.erase(i);
  d.push_front(std::move(usado));
}

}  // namespace venda
