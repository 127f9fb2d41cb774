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
#include <QPen>
#include <QString>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/reports/document.h"
#include "platform/reports/pages.h"

namespace voz_bench {

struct Texto {
  QRectF box;
  int align;
  QString text;
  bool bold;
};

// A page's texts where the report put them, at 300 dpi.
inline std::vector<Texto> TextosDe(const reports::Page& p) {
  const double k = 300 / 25.4;
  std::vector<Texto> out;
  for (const reports::DrawItem& it : p.items)
    if (it.kind == reports::ItemKind::Text)
      out.push_back({QRectF(it.x * k, it.y * k, it.w * k, it.h * k),
                     it.align == reports::Align::Right ? int(Qt::AlignRight) : int(Qt::AlignLeft),
                     QString::fromStdString(it.text), it.font.bold});
  return out;
}

// Draws pages of texts straight onto a QPdfWriter, under WritePdf's settings.
class Pintor {
 public:
  Pintor(const std::string& path, bool paisagem) : w_(QString::fromStdString(path)) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 128 << 20);
    w_.setResolution(300);
    w_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    p_.begin(&w_);
    normal_.setPointSizeF(8);
    negrito_.setPointSizeF(8);
    negrito_.setBold(true);
  }
  ~Pintor() {
    p_.end();
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
  // Lines (kind 0) and rectangles (kind 1) at 300 dpi, with a thin black pen.
  struct Traco {
    int kind;
    QRectF box;
  };
  void pagina(const std::vector<Texto>& textos, const std::vector<Traco>& tracos = {}) {
    if (paginas_++) w_.newPage();
    if (!tracos.empty()) {
      QPen pen(Qt::black);
      pen.setWidthF(0.2 * 300 / 25.4);
      p_.setPen(pen);
      for (const Traco& t : tracos) {
        if (t.kind == 0)
          p_.drawLine(t.box.topLeft(), t.box.bottomRight());
        else
          p_.drawRect(t.box);
      }
    }
    for (const Texto& t : textos) {
      p_.setFont(t.bold ? negrito_ : normal_);
      p_.drawText(t.box, t.align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
  }

 private:
  QPdfWriter w_;
  QPainter p_;
  QFont normal_{"Times New Roman"}, negrito_{"Times New Roman"};
  size_t paginas_ = 0;
};

// The texts of the listing's pages drawn where the report put them.
struct Desenho {
  std::vector<std::vector<Texto>> paginas;
  bool paisagem = false;
  explicit Desenho(const reports::Document& d) {
    paisagem = !d.pages.empty() && d.pages[0].width > d.pages[0].height;
    for (const reports::Page& p : d.pages) paginas.push_back(TextosDe(p));
  }
  void escreve(const std::string& path) const {
    Pintor pintor(path, paisagem);
    for (const auto& pg : paginas) pintor.pagina(pg);
  }
};

// The same for a listing too long to hold, its lines and boxes too: its
// pages kept in a file as they are laid out, and drawn from there a page at
// a time.
class DesenhoEmArquivo {
 public:
  explicit DesenhoEmArquivo(std::string arquivo) : arquivo_(std::move(arquivo)) {}
  void grava(reports::PageSource& pages) {
    std::ofstream out(arquivo_, std::ios::binary | std::ios::trunc);
    pages.pages([&](reports::Page& p) {
      const char paisagem = p.width > p.height ? 1 : 0;
      const std::vector<Texto> textos = TextosDe(p);
      const uint32_t n = uint32_t(textos.size());
      out.write(&paisagem, 1);
      out.write(reinterpret_cast<const char*>(&n), sizeof n);
      for (const Texto& t : textos) {
        const double box[4] = {t.box.x(), t.box.y(), t.box.width(), t.box.height()};
        const QByteArray u = t.text.toUtf8();
        const int32_t meta[3] = {t.align, t.bold ? 1 : 0, int32_t(u.size())};
        out.write(reinterpret_cast<const char*>(box), sizeof box);
        out.write(reinterpret_cast<const char*>(meta), sizeof meta);
        out.write(u.constData(), u.size());
      }
      const double k = 300 / 25.4;
      std::vector<double> tracos;
      for (const reports::DrawItem& it : p.items)
        if (it.kind == reports::ItemKind::Line || it.kind == reports::ItemKind::Rect)
          tracos.insert(tracos.end(),
                        {it.kind == reports::ItemKind::Line ? 0.0 : 1.0, it.x * k, it.y * k, it.w * k, it.h * k});
      const uint32_t m = uint32_t(tracos.size() / 5);
      out.write(reinterpret_cast<const char*>(&m), sizeof m);
      out.write(reinterpret_cast<const char*>(tracos.data()), std::streamsize(tracos.size() * sizeof(double)));
      return bool(out);
    });
  }
  void escreve(const std::string& path) const {
    std::ifstream in(arquivo_, std::ios::binary);
    std::optional<Pintor> pintor;  // its paper follows the first page
    std::vector<Texto> textos;
    std::vector<Pintor::Traco> tracos;
    char paisagem = 0;
    uint32_t n = 0;
    while (in.read(&paisagem, 1) && in.read(reinterpret_cast<char*>(&n), sizeof n)) {
      if (!pintor) pintor.emplace(path, paisagem != 0);
      textos.clear();
      for (uint32_t i = 0; i < n; ++i) {
        double box[4];
        int32_t meta[3];
        in.read(reinterpret_cast<char*>(box), sizeof box);
        in.read(reinterpret_cast<char*>(meta), sizeof meta);
        QByteArray u(meta[2], '\0');
        in.read(u.data(), meta[2]);
        textos.push_back({QRectF(box[0], box[1], box[2], box[3]), meta[0], QString::fromUtf8(u), meta[1] != 0});
      }
      uint32_t m = 0;
      in.read(reinterpret_cast<char*>(&m), sizeof m);
      tracos.clear();
      for (uint32_t i = 0; i < m; ++i) {
        double t[5];
        in.read(reinterpret_cast<char*>(t), sizeof t);
        tracos.push_back({int(t[0]), QRectF(t[1], t[2], t[3], t[4])});
      }
      pintor->pagina(textos, tracos);
    }
  }

 private:
  std::string arquivo_;
};

}  // namespace voz_bench
