#pragma once
// Whether the pixels of `lugar` in a 32-bit image are those of `guardada`.
#include <QImage>
#include <QRect>

#include <cstring>

namespace venda {

inline bool PixelsIguais(const QImage& img, const QRect& lugar, const QImage& guardada) {
  if (guardada.format() != img.format() || guardada.size() != lugar.size()) return false;
  const size_t bytes = size_t(lugar.width()) * 4;
  for (int y = 0; y < lugar.height(); ++y)
    if (std::memcmp(img.constScanLine(lugar.top() + y) + size_t(lugar.left()) * 4, guardada.constScanLine(y), bytes))
      return false;
  return true;
}

}  // namespace venda
