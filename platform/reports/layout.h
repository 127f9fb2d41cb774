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
// prints the same on every page (no handler, nothing from the rows) and the page
// does not print the page count; otherwise it waits for the end as above.
int LayoutReport(Report& report, const std::function<void(Page&)>& page);

}  // namespace reports
