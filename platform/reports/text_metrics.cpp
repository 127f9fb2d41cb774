/*
 * Measures text for report layout in millimetres: each FontSpec becomes a QFont, and Qt font
 * metrics are taken on a 1×1 image whose resolution is set to kDpi, so results don't follow the
 * screen. Impl keeps one metrics entry per distinct spec, found through a last-hit shortcut and
 * then a linear search. cut and lines try the cheap fits test first and measure prefixes only when
 * the text might not fit. A QGuiApplication must exist before construction.
 */
#include "platform/reports/text_metrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextBoundaryFinder>

#include <memory>

#include "platform/reports/errors.h"

namespace reports {

namespace {
constexpr double kDpi = 720;
// One pixel is 25.4 / 720 ≈ 0.0353 mm, so a 100 px advance reads as about 3.53 mm.
constexpr double kMmPerPx = 25.4 / kDpi;
}  // namespace

QFont ToQFont(const FontSpec& f) {
  QFont q(QString::fromStdString(f.family));
  // A size of zero or below becomes one point.
  q.setPointSizeF(f.size > 0 ? f.size : 1);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  return q;
}

struct TextMetrics::Impl {
  QImage device{1, 1, QImage::Format_RGB32};
  struct Entry {
    FontSpec spec;
    // Held by unique_ptr so the metrics keep one address when entries reallocates; cut and lines
    // keep a reference to them.
    std::unique_ptr<QFontMetricsF> fm;
    double lineHeight;
    double maxCharWidth;
  };
  std::vector<Entry> entries;
  size_t lastHit = 0;

  Entry& get(const FontSpec& f) {
    if (lastHit < entries.size() && entries[lastHit].spec == f) return entries[lastHit];
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].spec == f) return entries[lastHit = i];
    Entry e;
    e.spec = f;
    e.fm = std::make_unique<QFontMetricsF>(ToQFont(f), &device);
    e.lineHeight = e.fm->height() * kMmPerPx;
    e.maxCharWidth = e.fm->maxWidth() * kMmPerPx;
    entries.push_back(std::move(e));
    return entries[lastHit = entries.size() - 1];
  }
};

TextMetrics::TextMetrics() : impl_(new Impl) {
  if (!QGuiApplication::instance()) throw EReportError("O relatório precisa da aplicação gráfica para medir os textos");
  // Dots per metre: 720 / 0.0254 ≈ 28346.46, plus 0.5 and truncated gives 28346.
  int dpm = int(kDpi / 0.0254 + 0.5);
  impl_->device.setDotsPerMeterX(dpm);
  impl_->device.setDotsPerMeterY(dpm);
}

TextMetrics::~TextMetrics() { delete impl_; }

double TextMetrics::lineHeight(const FontSpec& f) { return impl_->get(f).lineHeight; }

double TextMetrics::width(const FontSpec& f, const std::string& text) {
  return impl_->get(f).fm->horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))) * kMmPerPx;
}

bool TextMetrics::fits(const FontSpec& f, const std::string& text, double w) {
  auto& e = impl_->get(f);
  // UTF-8 bytes >= characters, so this bound is safe.
  if (double(text.size()) * e.maxCharWidth <= w) return true;
  return width(f, text) <= w + 1e-6;
}

std::string TextMetrics::cut(const FontSpec& f, const std::string& text, double w) {
  if (fits(f, text, w)) return text;
  const QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // Where a whole character (a letter with its accents) ends.
  std::vector<qsizetype> ends;
  QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, q);
  // ends[k] is the QString offset just past grapheme k + 1, so q.left(ends[k]) never splits a
  // character from its accents.
  for (qsizetype at = chars.toNextBoundary(); at > 0; at = chars.toNextBoundary()) ends.push_back(at);
  auto& fm = *impl_->get(f).fm;
  const double limit = w / kMmPerPx + 1e-6;
  // The widths grow with the length: the last end that fits, by halves.
  size_t lo = 0, hi = ends.size();
  // lo counts graphemes known to fit and hi bounds those that might; mid rounds up so lo = mid
  // always moves. With three graphemes where two fit: lo 0, hi 3, mid 2 fits so lo 2; mid 3 fails
  // so hi 2; the first two are returned.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (fm.horizontalAdvance(q.left(ends[mid - 1])) <= limit)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo ? q.left(ends[lo - 1]).toStdString() : std::string();
}

std::vector<std::string> TextMetrics::lines(const FontSpec& f, const std::string& text, double w, bool wrap) {
  std::vector<std::string> out;
  size_t start = 0;
  // The <= lets a text ending in "\n" yield a final empty line, and an empty text yields one empty
  // line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!wrap || fits(f, para, w)) {
      out.push_back(para);
    } else {
      // Words to the width; a word wider than the box is cut by characters.
      QString q = QString::fromStdString(para);
      auto& fm = *impl_->get(f).fm;
      double limit = w / kMmPerPx;
      int pos = 0;
      while (pos < q.size()) {
        while (pos < q.size() && q[pos] == ' ' && pos > 0) ++pos;  // blanks at a break vanish
        int end = pos, lastBreak = -1;
        while (end < q.size() && fm.horizontalAdvance(q.mid(pos, end - pos + 1)) <= limit) {
          if (q[end] == ' ') lastBreak = end;
          ++end;
        }
        if (end >= q.size()) {
          out.push_back(q.mid(pos).toStdString());
          break;
        }
        // Breaking at the last blank leaves that blank at the start of the next piece, where the
        // skip above drops it.
        if (lastBreak > pos) end = lastBreak;
        if (end == pos) end = pos + 1;  // not even one character fits
        out.push_back(q.mid(pos, end - pos).toStdString());
        pos = end;
      }
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace reports
