#pragma once
// Paints the page list: on a widget (preview, any zoom), a printer, or a PDF
// file. Coordinates go from millimetres to device pixels here; font sizes are
// adjusted so text has its size in points on paper whatever the device.
#include <string>

#include "platform/reports/document.h"

class QPainter;
class QPrinter;

namespace reports {

// Paints one page with its top-left corner at the painter's origin, at
// `pxPerMm` device pixels per millimetre.
void PaintPage(QPainter& painter, const Page& page, double pxPerMm);

// Prints every page (or pages from..to, 1-based, both included; 0 = all).
// The printer's paper follows the document's first page. Throws EReportError
// when the printer cannot start.
void PrintDocument(const Document& doc, QPrinter& printer, int fromPage = 0, int toPage = 0);

// A PDF file (deflate-compressed); throws EReportError when it cannot be written.
void WritePdf(const Document& doc, const std::string& path);

}  // namespace reports
