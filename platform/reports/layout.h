#pragma once
// Runs a report definition over its rows and lays it out into pages.
//
// Order of events: report beforePrint; per page the page header's
// beforePrint; the title; per row the group headers that open (their
// beforePrint), the detail's beforePrint; group footers as groups close; the
// summary; last the page footers, when the page count is known (so "Página n
// de m" needs no second run). The data walks once.
#include <functional>

#include "platform/reports/definition.h"
#include "platform/reports/document.h"

namespace reports {

// Throws EReportError for a definition it cannot lay out (no page body left
// between header and footer); errors of the row source or of handlers pass.
Document LayoutReport(Report& report);

// The same, handing each page to `page` in order instead of keeping them; returns
// the page count. A page goes as soon as the next one starts when the page footer
// prints the same on every page (no handler, nothing from the rows); otherwise it
// waits for the end as above. A report that prints the page count is walked once
// more before, counting its pages only (a report of two passes counts in its first).
int LayoutReport(Report& report, const std::function<void(Page&)>& page);

// The same while `page` answers true: false stops the layout after that page.
// Answers the pages handed over.
int LayoutReportWhile(Report& report, const std::function<bool(Page&)>& page);

// The same for a screen that shows each page while the rest is laid out: no
// pass walks the rows only to count the pages, so a page that prints the page
// count goes with a mark in its place (FillPageCount puts the count there once
// it is known). A report of two passes still runs its first pass before its
// first page.
int LayoutReportAsItGoes(Report& report, const std::function<bool(Page&)>& page);

// The page count where a page laid out as it went left its mark; 0 (not yet
// known) prints "?".
void FillPageCount(Page& page, int count);

}  // namespace reports
