#pragma once
// What a laid-out report looks like on paper, checked page by page: no two
// printed texts cover each other, no text is wider than its box (it would be
// cut in the middle of a letter) or smaller than 6 pt, no band is cut across
// pages but between the lines of its memos or sub-reports (unless it may
// break anywhere), no group header is left at a page's foot while its group
// goes on, and nothing lies outside the margins. Needs a QGuiApplication
// (text widths).
#include <set>
#include <string>
#include <vector>

#include "platform/reports/document.h"

namespace reports::testing {

// One line per fault ("page 3: ..."); empty when the pages read right.
// `mayBreak` names the bands that may run on from one page to the next.
std::vector<std::string> CheckPages(const Document& doc, const std::set<std::string>& mayBreak = {});

}  // namespace reports::testing
