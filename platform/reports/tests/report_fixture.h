/*
 * Helpers for tests that inspect a laid-out Document: they list or search the text draw items of a
 * page, find the first page holding a text, and test membership in a string list. Pages are read
 * with at(), so an index past the last page throws std::out_of_range.
 */
#pragma once
// Small definitions the engine tests share.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/reports/definition.h"
#include "platform/reports/document.h"

namespace reports::testing {

// Text items of a page with their positions.
struct Placed {
  std::string text;
  double x, y;
};
inline std::vector<Placed> Placements(const Document& d, size_t page) {
  std::vector<Placed> out;
  for (const DrawItem& it : d.pages.at(page).items)
    if (it.kind == ItemKind::Text) out.push_back({it.text, it.x, it.y});
  return out;
}
inline const DrawItem* FindText(const Document& d, size_t page, const std::string& text) {
  for (const DrawItem& it : d.pages.at(page).items)
    if (it.kind == ItemKind::Text && it.text == text) return &it;
  return nullptr;
}
// Earlier pages win; -1 when no page holds the text.
inline int PageOf(const Document& d, const std::string& text) {
  for (size_t p = 0; p < d.pages.size(); ++p)
    if (FindText(d, p, text)) return int(p);
  return -1;
}
inline bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace reports::testing
