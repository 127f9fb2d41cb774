#pragma once
// The yardstick of the listing benchmarks: the texts of a laid-out listing
// drawn at the same places straight onto a QPdfWriter, with the resolution
// and heap settings WritePdf uses.
#include <malloc.h>

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <string>
#include <vector>

#include "platform/reports/document.h"

namespace voz_bench {

// The texts of the listing's pages drawn where the report put them.
struct Desenho {
  struct Texto {
    QRectF box;
    int align;
    QString text;
    bool bold;
  };
  std::vector<std::vector<Texto>> paginas;
  bool paisagem = false;
  explicit Desenho(const reports::Document& d) {
    const double k = 300 / 25.4;
    paisagem = !d.pages.empty() && d.pages[0].width > d.pages[0].height;
    for (const reports::Page& p : d.pages) {
      paginas.emplace_back();
      for (const reports::DrawItem& it : p.items)
        if (it.kind == reports::ItemKind::Text)
          paginas.back().push_back({QRectF(it.x * k, it.y * k, it.w * k, it.h * k),
                                    it.align == reports::Align::Right ? int(Qt::AlignRight) : int(Qt::AlignLeft),
                                    QString::fromStdString(it.text), it.font.bold});
    }
  }
  void escreve(const std::string& path) const {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 128 << 20);
    {
      QPdfWriter w(QString::fromStdString(path));
      w.setResolution(300);
      w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
      QPainter p(&w);
      QFont normal("Times New Roman"), negrito("Times New Roman");
      normal.setPointSizeF(8);
      negrito.setPointSizeF(8);
      negrito.setBold(true);
      for (size_t i = 0; i < paginas.size(); ++i) {
        if (i) w.newPage();
        for (const Texto& t : paginas[i]) {
          p.setFont(t.bold ? negrito : normal);
          p.drawText(t.box, t.align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
        }
      }
    }
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
};

}  // namespace voz_bench
