/*
 * Compares drawing items field by field for the archive's and tests' equality, and gathers a
 * document's text items page by page.
 */
#include "platform/reports/document.h"

#include <QImage>

namespace reports {

bool DrawItem::operator==(const DrawItem& o) const {
  // Pictures compare by their contents, not by pointer, so separate decodes of the same bytes are
  // equal; two absent pictures are equal too.
  bool sameImage = (!image && !o.image) || (image && o.image && *image == *o.image);
  return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && text == o.text && font == o.font &&
         align == o.align && clip == o.clip && color == o.color && fill == o.fill && penWidth == o.penWidth &&
         sameImage && keepAspect == o.keepAspect && checked == o.checked;
}

std::vector<std::string> Document::texts(size_t page) const {
  std::vector<std::string> out;
  // A page index past the last page gives an empty list instead of failing.
  if (page >= pages.size()) return out;
  for (const DrawItem& it : pages[page].items)
    if (it.kind == ItemKind::Text) out.push_back(it.text);
  return out;
}

std::vector<std::string> Document::allTexts() const {
  std::vector<std::string> out;
  for (size_t p = 0; p < pages.size(); ++p) {
    auto t = texts(p);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

}  // namespace reports
