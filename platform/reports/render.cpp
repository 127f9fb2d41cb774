/*
 * Paints laid-out pages with a QPainter and drives that painting to a printer or a PDF file.
 * PaintPage turns each item's millimetres into device pixels through the scale k, and FontCache
 * sets fonts only when they change. PrintPages and PdfPages take pages one at a time from a source
 * and hand each to PaintPage. Both write a file under its ".parcial" name and rename it onto the
 * real name only when it is complete; on failure they remove the partial file.
 * HeapKeptWhileWriting changes glibc's malloc settings for as long as a write lasts.
 */
#include "platform/reports/render.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/reports/errors.h"
#include "platform/reports/layout.h"

namespace reports {

QFont ToQFont(const FontSpec& f);  // text_metrics.cpp

namespace {

// Calls setFont only when the spec differs from the last one set, so a run of items in one font
// costs a single setFont.
class FontCache {
 public:
  FontCache(QPainter& p, double pxPerMm) : p_(p) {
    // With no device, or a dpi that is not positive, it falls back to 96 so that factor_ stays
    // finite.
    double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    if (dpi <= 0) dpi = 96;
    // Example: at 50% zoom on a 96-dpi widget, pxPerMm is about 1.89, so factor_ = 1.89*25.4/96 ≈
    // 0.5 and 10 pt text is set at 5 pt.
    factor_ = pxPerMm * 25.4 / dpi;
  }
  void use(const FontSpec& f) {
    if (have_ && f == last_) return;
    QFont q = ToQFont(f);
    // The 0.1 floor keeps the point size positive for very small zooms or font sizes.
    q.setPointSizeF(std::max(0.1, f.size * factor_));
    p_.setFont(q);
    last_ = f;
    have_ = true;
  }

 private:
  QPainter& p_;
  double factor_;
  FontSpec last_;
  bool have_ = false;
};

// A width of zero or less, or a fully transparent colour, gives no pen. Otherwise the width is at
// least 0.5 px, so 0.1 mm at 3.78 px/mm (0.378) is drawn at 0.5.
QPen PenOf(Rgb color, double widthMm, double pxPerMm) {
  if (widthMm <= 0 || qAlpha(color) == 0) return QPen(Qt::NoPen);
  QPen pen(QColor::fromRgba(color));
  pen.setWidthF(std::max(0.5, widthMm * pxPerMm));
  return pen;
}

}  // namespace

// Items are painted in list order, so later items cover earlier ones. The save/restore pair leaves
// the caller's painter state as it found it.
void PaintPage(QPainter& p, const Page& page, double k) {
  FontCache fonts(p, k);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // Text reuses the pen while the colour repeats. Lines, shapes and check boxes replace the pen,
  // so they clear colorSet.
  Rgb lastColor = 0;
  bool colorSet = false;
  for (const DrawItem& it : page.items) {
    QRectF r(it.x * k, it.y * k, it.w * k, it.h * k);
    switch (it.kind) {
      case ItemKind::Text: {
        fonts.use(it.font);
        if (!colorSet || lastColor != it.color) {
          p.setPen(QColor::fromRgba(it.color));
          lastColor = it.color;
          colorSet = true;
        }
        // Text is a single line aligned to the top. Without clip it may run past its box.
        int flags = Qt::AlignTop | Qt::TextSingleLine;
        flags |= it.align == Align::Right    ? Qt::AlignRight
                 : it.align == Align::Center ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
        if (!it.clip) flags |= Qt::TextDontClip;
        p.drawText(r, flags, QString::fromUtf8(it.text.data(), qsizetype(it.text.size())));
        break;
      }
      case ItemKind::Line:
        p.setPen(PenOf(it.color, it.penWidth, k));
        colorSet = false;
        // Draws from (x,y) to (x+w,y+h), so a zero height gives a horizontal line and a zero width
        // a vertical one.
        p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left() + r.width(), r.top() + r.height()));
        break;
      case ItemKind::Rect:
      case ItemKind::Ellipse:
        p.setPen(PenOf(it.color, it.penWidth, k));
        colorSet = false;
        // A fill with zero alpha leaves the shape hollow. The brush is reset afterwards so the
        // following items are not filled.
        p.setBrush(qAlpha(it.fill) ? QBrush(QColor::fromRgba(it.fill)) : QBrush(Qt::NoBrush));
        if (it.kind == ItemKind::Rect)
          p.drawRect(r);
        else
          p.drawEllipse(r);
        p.setBrush(Qt::NoBrush);
        break;
      case ItemKind::Image: {
        if (!it.image || it.image->isNull()) break;
        QRectF target = r;
        // Example: a 200×100 image in a 50×50 box scales to 50×25 and is centred, 12.5 from the
        // top.
        if (it.keepAspect && it.image->width() > 0 && it.image->height() > 0) {
          QSizeF s = QSizeF(it.image->size()).scaled(r.size(), Qt::KeepAspectRatio);
          target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
        }
        p.drawImage(target, *it.image);
        break;
      }
      case ItemKind::CheckBox: {
        p.setPen(PenOf(it.color, 0.2, k));
        colorSet = false;
        // The box is a square on the smaller side, at the top-left. A checked box gets an X inset
        // 20% from each edge.
        double side = std::min(r.width(), r.height());
        QRectF box(r.left(), r.top(), side, side);
        p.drawRect(box);
        if (it.checked) {
          QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
          p.drawLine(in.topLeft(), in.bottomRight());
          p.drawLine(in.topRight(), in.bottomLeft());
        }
        break;
      }
    }
  }
  p.restore();
}

namespace {

// While a long report is written out, Qt's PDF engine allocates and frees
// its page buffers at the top of a heap that the laid-out pages have made
// large; with glibc's default settings every page then gives memory back to
// the system and takes it again (page faults), which doubles the time. The
// heap keeps its top while the pages are written and is trimmed once after.
class HeapKeptWhileWriting {
 public:
  // While it lives, the heap is trimmed only above 1 GiB, grows with 128 MiB of padding, and
  // blocks under 32 MiB come from the heap rather than mmap.
  HeapKeptWhileWriting() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 128 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  }
  // Sets the 128 KiB values again and trims the heap once.
  ~HeapKeptWhileWriting() {
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TOP_PAD, 128 << 10);  // glibc's defaults
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
  HeapKeptWhileWriting(const HeapKeptWhileWriting&) = delete;
  HeapKeptWhileWriting& operator=(const HeapKeptWhileWriting&) = delete;
};

// QPageSize takes the portrait size, so a landscape page swaps its sides and sets the orientation.
// Example: 297×210 becomes 210×297 Landscape, with no margins.
QPageLayout LayoutOf(const Page& page) {
  bool landscape = page.width > page.height;
  QSizeF portrait = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

}  // namespace

QString PartialName(const QString& file) { return file + QStringLiteral(".parcial"); }

// Uses std::rename, which replaces an existing file on POSIX systems.
bool TakeName(const QString& partial, const QString& file) {
  return std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) == 0;
}

void PrintDocument(const Document& doc, QPrinter& printer, int fromPage, int toPage) {
  DocumentPages pages(&doc);
  PrintPages(pages, printer, fromPage, toPage);
}

void PrintPages(PageSource& src, QPrinter& printer, int fromPage, int toPage) {
  // A from of 0 or less means page 1; a to of 0 or less means no upper bound.
  const int first = fromPage > 0 ? fromPage : 1;
  const int last = toPage > 0 ? toPage : std::numeric_limits<int>::max();
  // A range that holds no page of the report prints nothing: that is a failed print.
  auto nenhuma = [&](const std::string& total) {
    const std::string faixa = last == std::numeric_limits<int>::max()
                                  ? "a partir da " + std::to_string(first)
                                  : "de " + std::to_string(first) + " a " + std::to_string(last);
    throw EReportError("Não foi possível iniciar a impressão do relatório: nenhuma página " + faixa + total);
  };
  // A reversed range fails before the printer is touched.
  if (first > last) nenhuma("");
  printer.setFullPage(true);
  if (printer.docName().isEmpty()) printer.setDocName(QString::fromStdString(src.name()));
  // A file printed to is written beside its name and takes it only when
  // whole: a print given up or failed leaves nothing under the name.
  const QString file = printer.outputFileName();
  const QString partial = file.isEmpty() ? QString() : PartialName(file);
  if (!file.isEmpty()) printer.setOutputFileName(partial);
  // Puts the caller's file name back on the printer on every exit, including throws.
  struct Name {
    QPrinter& printer;
    const QString& file;
    ~Name() {
      if (!file.isEmpty()) printer.setOutputFileName(file);
    }
  } name{printer, file};
  HeapKeptWhileWriting heap;
  QPainter p;
  int n = 0;
  try {
    src.pages([&](Page& page) {
      // Pages before the first are counted but not painted. Returning false after page last stops
      // the source.
      if (++n < first) return true;
      // The printer's paper follows each page.
      printer.setPageLayout(LayoutOf(page));
      // The painter begins only at the first page printed, after that page's layout is set, so the
      // job starts on that page's paper.
      if (n == first) {
        if (!p.begin(&printer)) throw EReportError("Não foi possível iniciar a impressão do relatório");
      } else {
        printer.newPage();
      }
      // Example: a 600-dpi printer gives 600/25.4 ≈ 23.6 px per mm.
      PaintPage(p, page, printer.resolution() / 25.4);
      return n < last;
    });
    // An inactive painter means no page reached first. Example: from 5 on a 3-page report throws
    // with "(o relatório tem 3)".
    if (!p.isActive()) nenhuma(" (o relatório tem " + std::to_string(n) + ")");
    p.end();
  } catch (...) {
    // The job is aborted before the painter ends. The partial file is then removed and the error
    // rethrown.
    if (p.isActive()) {
      printer.abort();
      p.end();
    }
    if (!partial.isEmpty()) QFile::remove(partial);
    throw;
  }
  // If the rename fails, the partial file is removed and the print counts as failed.
  if (!partial.isEmpty() && !TakeName(partial, file)) {
    QFile::remove(partial);
    throw EReportError("Não foi possível gravar o arquivo " + file.toStdString());
  }
}

// Members are destroyed in reverse order, so the painter and writer go before the heap settings
// are reset and trimmed.
struct PdfPages::Impl {
  // Written under a name of its own beside the file; the file's name only when whole.
  QString file, partial;
  std::string path;
  HeapKeptWhileWriting heap;
  std::unique_ptr<QPdfWriter> writer;
  QPainter painter;
  bool started = false, finished = false;
  explicit Impl(const std::string& p)
      : file(QString::fromStdString(p)),
        partial(PartialName(file)),
        path(p),
        writer(std::make_unique<QPdfWriter>(partial)) {}
  [[noreturn]] void fail() { throw EReportError("Não foi possível gravar o arquivo PDF " + path); }
  // The layout is set before begin so that the first PDF page has that page's size.
  void begin(const Page& page) {
    writer->setPageLayout(LayoutOf(page));
    if (!painter.begin(writer.get())) fail();
    started = true;
  }
};

// At 300 dpi, PaintPage gets 300/25.4 ≈ 11.8 px per mm.
PdfPages::PdfPages(const std::string& path, const std::string& title) : d_(std::make_unique<Impl>(path)) {
  d_->writer->setResolution(300);
  d_->writer->setTitle(QString::fromStdString(title));
  d_->writer->setCreator(QStringLiteral("VOZ"));
}

// Without finish, it ends the painter, closes the writer and removes the partial file; the file
// under the real name is not touched.
PdfPages::~PdfPages() {
  if (d_->finished) return;
  if (d_->painter.isActive()) d_->painter.end();
  d_->writer.reset();
  QFile::remove(d_->partial);
}

// The first page starts the painter; each later page sets its own layout before newPage.
void PdfPages::add(const Page& page) {
  if (!d_->started) {
    d_->begin(page);
  } else {
    d_->writer->setPageLayout(LayoutOf(page));
    d_->writer->newPage();
  }
  PaintPage(d_->painter, page, d_->writer->resolution() / 25.4);
}

void PdfPages::finish() {
  // With no pages, a default Page is begun so that the file holds one blank page.
  if (!d_->started) d_->begin(Page{});
  if (!d_->painter.end()) d_->fail();
  d_->writer.reset();  // closes the file
  // A missing or empty file, or a failed rename, is a failure; finished stays false, so the
  // destructor removes the partial file.
  if (!QFile::exists(d_->partial) || QFile(d_->partial).size() == 0 || !TakeName(d_->partial, d_->file)) d_->fail();
  d_->finished = true;
}

void WritePdf(const Document& doc, const std::string& path) {
  PdfPages pdf(path, doc.name);
  for (const Page& page : doc.pages) pdf.add(page);
  pdf.finish();
}

void WritePdf(PageSource& src, const std::string& path) {
  PdfPages pdf(path, src.name());
  src.pages([&](Page& page) {
    pdf.add(page);
    return true;
  });
  pdf.finish();
}

// Each page goes to the PDF as LayoutReport produces it, so the laid-out pages are not kept
// together.
void WriteReportPdf(Report& report, const std::string& path) {
  PdfPages pdf(path, report.documentName);
  LayoutReport(report, [&](Page& page) { pdf.add(page); });
  pdf.finish();
}

}  // namespace reports
