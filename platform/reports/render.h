#pragma once
// Paints the page list: on a widget (preview, any zoom), a printer, or a PDF
// file. Coordinates go from millimetres to device pixels here; font sizes are
// adjusted so text has its size in points on paper whatever the device.
#include <memory>
#include <string>

#include "platform/reports/document.h"
#include "platform/reports/pages.h"

class QPainter;
class QPrinter;
class QString;

namespace reports {

// Paints one page with its top-left corner at the painter's origin, at
// `pxPerMm` device pixels per millimetre.
void PaintPage(QPainter& painter, const Page& page, double pxPerMm);

// Prints every page (or pages from..to, 1-based, both included; 0 = all).
// The printer's paper follows the document's first page. Throws EReportError
// when the printer cannot start or the range holds no page of the report.
void PrintDocument(const Document& doc, QPrinter& printer, int fromPage = 0, int toPage = 0);

// The same with the pages of `src`, each painted as it comes.
void PrintPages(PageSource& src, QPrinter& printer, int fromPage = 0, int toPage = 0);

// Where a file is written until it is whole (its name + ".parcial"), and
// that file taken to its name, replacing what was there (false: it could not).
QString PartialName(const QString& file);
bool TakeName(const QString& partial, const QString& file);

// A PDF file (deflate-compressed); throws EReportError when it cannot be written.
void WritePdf(const Document& doc, const std::string& path);
void WritePdf(PageSource& src, const std::string& path);

// A PDF file written a page at a time, so that a long report need not keep its
// pages. Throws EReportError when the file cannot be written; a file left
// unfinished (destroyed before finish()) is removed, and what stood under
// the name stays.
class PdfPages {
 public:
  PdfPages(const std::string& path, const std::string& title);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;
  void add(const Page& page);
  void finish();  // a document without pages gets one blank page

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

class Report;
// Lays `report` out straight into a PDF file, each page written as it is done
// (see LayoutReport); throws as LayoutReport and WritePdf do, leaving no file.
void WriteReportPdf(Report& report, const std::string& path);

}  // namespace reports
