#include "platform/reports/tests/page_check.h"

#include <algorithm>
#include <cstdio>

#include "platform/reports/text_metrics.h"

namespace reports::testing {

namespace {

constexpr double kTol = 0.05;  // mm: boxes that only touch do not overlap
// A line's box holds its leading under the letters: lines of one size may
// share that much of it without a letter touching another.
constexpr double kLeading = 0.1;
constexpr double kMinPoints = 6;  // the smallest print that reads on paper

struct Ink {
  double left, top, right, bottom;
  const DrawItem* item;
};

std::string Mm(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

std::string Where(const Ink& k) { return "\"" + k.item->text + "\" (" + Mm(k.left) + "," + Mm(k.top) + ")"; }

// The part of a text's box its letters cover: as wide as the text, placed by
// its alignment, never beyond the box.
Ink InkOf(TextMetrics& tm, const DrawItem& it) {
  const double w = std::min(tm.width(it.font, it.text), it.w);
  double left = it.x;
  if (it.align == Align::Right) left = it.x + it.w - w;
  if (it.align == Align::Center) left = it.x + (it.w - w) / 2;
  return Ink{left, it.y, left + w, it.y + it.h, &it};
}

Ink BoundsOf(TextMetrics& tm, const DrawItem& it) {
  if (it.kind == ItemKind::Text) return InkOf(tm, it);
  return Ink{std::min(it.x, it.x + it.w), std::min(it.y, it.y + it.h), std::max(it.x, it.x + it.w),
             std::max(it.y, it.y + it.h), &it};
}

}  // namespace

std::vector<std::string> CheckPages(const Document& doc, const std::set<std::string>& mayBreak) {
  TextMetrics tm;
  std::vector<std::string> faults;
  for (size_t n = 0; n < doc.pages.size(); ++n) {
    const Page& pg = doc.pages[n];
    const std::string page = "page " + std::to_string(n + 1) + ": ";
    std::vector<Ink> texts;
    const bool body = pg.bodyRight > pg.bodyLeft && pg.bodyBottom > pg.bodyTop;
    for (const DrawItem& it : pg.items) {
      if (it.kind == ItemKind::Text && it.text.empty()) continue;
      const Ink k = BoundsOf(tm, it);
      if (it.kind == ItemKind::Text) {
        texts.push_back(k);
        // Wider than its box, it is cut there in the middle of a letter.
        if (const double w = tm.width(it.font, it.text); w > it.w + kTol)
          faults.push_back(page + Where(k) + " is " + Mm(w) + " mm wide in a box of " + Mm(it.w) + " mm");
        if (it.font.size < kMinPoints - 1e-6)
          faults.push_back(page + Where(k) + " prints at " + Mm(it.font.size) + " pt");
      }
      const double l = body ? pg.bodyLeft : 0, t = body ? pg.bodyTop : 0;
      const double r = body ? pg.bodyRight : pg.width, b = body ? pg.bodyBottom : pg.height;
      if (k.left < l - kTol || k.top < t - kTol || k.right > r + kTol || k.bottom > b + kTol)
        faults.push_back(
            page + (it.kind == ItemKind::Text ? Where(k) : "a drawing at (" + Mm(k.left) + "," + Mm(k.top) + ")") +
            " lies outside the margins");
    }
    std::sort(texts.begin(), texts.end(), [](const Ink& a, const Ink& b) { return a.top < b.top; });
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size() && texts[j].top < texts[i].bottom - kTol; ++j) {
        const Ink &a = texts[i], &b = texts[j];
        const double shared = std::min(a.bottom, b.bottom) - b.top;
        const double leading = kLeading * std::min(a.bottom - a.top, b.bottom - b.top);
        if (a.left < b.right - kTol && b.left < a.right - kTol && shared > std::max(kTol, leading))
          faults.push_back(page + Where(a) + " overlaps " + Where(b) + " by " + Mm(shared) + " mm");
      }
    // A band that holds memos or sub-reports may go on between their lines,
    // never through its own lines or a row of them.
    for (const BandMark& m : pg.bands)
      if (m.cutBelow && !mayBreak.count(m.band) && (!m.breaks || m.cutInside))
        faults.push_back(page + "band " + m.band + " is cut at " + Mm(m.bottom) +
                         (m.breaks ? " through lines it keeps together" : "") + " and goes on on the next page");
    // A group header as the last band of a page whose next page goes on with its group.
    if (!pg.bands.empty() && pg.bands.back().groupHeader && n + 1 < doc.pages.size())
      faults.push_back(page + "band " + pg.bands.back().band +
                       " is left at the foot of the page, its group on the next");
  }
  return faults;
}

}  // namespace reports::testing
