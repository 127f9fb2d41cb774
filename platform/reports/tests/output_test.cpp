// Output devices: PDF through QPdfWriter and through a PDF printer, painting.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cstdio>

#include "platform/reports/errors.h"
#include "platform/reports/layout.h"
#include "platform/reports/render.h"
#include "platform/reports/tests/pdf_text.h"

namespace reports {
namespace {

// Builds a report over rows numbered 1..rows, each named "Cliente n". It has a page header with a
// bold title and "page N of M" at its foot, and a detail band of code and name. Then it lays the
// report out into pages.
Document Listing(int rows) {
  // Static because r.source keeps its address, so it must outlive this call; reassigning it drops
  // rows added by earlier calls, so each call sees only its own.
  static MemorySource src({"COD", "NOME"});
  src = MemorySource({"COD", "NOME"});
  for (int i = 1; i <= rows; ++i) src.addRow({i, "Cliente " + std::to_string(i)});
  Report r;
  r.documentName = "Report_Cli";
  r.source = &src;
  r.pageHeader.height = 12;
  auto& t = r.pageHeader.add<Label>(Box{0, 0, 190, 6}, "Listagem de Clientes");
  t.font.size = 10;
  t.font.bold = true;
  r.pageHeader.add<SysVar>(Box{150, 6, 40, 5}, SysVarKind::PageNofM);
  r.detail.height = 5;
  r.detail.add<DBText>(Box{0, 0, 15, 5}, "COD").align = Align::Right;
  r.detail.add<DBText>(Box{20, 0, 80, 5}, "NOME");
  return LayoutReport(r);
}

std::string Temp(const char* name) { return ::testing::TempDir() + name; }

TEST(Pdf, WritesEveryPageWithItsText) {
  Document d = Listing(120);
  // 120 rows fill three pages. Asserting this first keeps the later reads of pages[2] in range.
  ASSERT_EQ(d.pages.size(), 3u);
  std::string path = Temp("listing.pdf");
  WritePdf(d, path);
  testing::PdfText pdf = testing::ReadPdfText(path);
  ASSERT_EQ(pdf.pages.size(), 3u);
  EXPECT_NE(pdf.pages[0].find("Listagem de Clientes"), std::string::npos) << pdf.pages[0];
  EXPECT_NE(pdf.pages[0].find("Página 1 de 3"), std::string::npos);
  EXPECT_NE(pdf.pages[2].find("Página 3 de 3"), std::string::npos);
  EXPECT_NE(pdf.pages[2].find("Cliente 120"), std::string::npos);
  // find returns the first match, so this checks that row 1 is printed before row 2 on the first
  // page.
  EXPECT_LT(pdf.pages[0].find("Cliente 1"), pdf.pages[0].find("Cliente 2"));
  EXPECT_EQ(pdf.pages[0].find("Cliente 120"), std::string::npos);
  std::remove(path.c_str());
}

TEST(Pdf, PrinterInPdfModeGivesTheSamePages) {
  Document d = Listing(60);
  std::string path = Temp("printer.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  // Listing(60) gives two pages, so printing 2..2 should leave a one-page PDF holding "Página 2 de
  // 2".
  PrintDocument(d, printer, 2, 2);  // the second page only
  testing::PdfText pdf = testing::ReadPdfText(path);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NE(pdf.pages[0].find("Página 2 de 2"), std::string::npos);
  std::remove(path.c_str());
}

// A range with no page of the report prints nothing and says so.
TEST(Pdf, PrinterRangeWithoutPagesIsAFailedPrint) {
  Document d = Listing(120);
  ASSERT_EQ(d.pages.size(), 3u);
  // Each case is a requested page range with the page count the PDF should have and the exact
  // error text, empty when no EReportError is thrown.
  struct Caso {
    int from, to;
    size_t printed;     // 0: the print fails
    const char* error;  // the failure's text
  };
  // With three pages, 3..9 clips to page 3 alone and 0..0 prints all three. A from of 5 with to 0
  // is read as "from page 5 on", and 3..2 is a reversed range.
  const Caso casos[] = {
      {3, 9, 1, ""},
      {0, 0, 3, ""},
      {4, 6, 0, "Não foi possível iniciar a impressão do relatório: nenhuma página de 4 a 6 (o relatório tem 3)"},
      {5, 0, 0, "Não foi possível iniciar a impressão do relatório: nenhuma página a partir da 5 (o relatório tem 3)"},
      {3, 2, 0, "Não foi possível iniciar a impressão do relatório: nenhuma página de 3 a 2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    std::string path = Temp("range.pdf");
    // Removes any file left by an earlier case, so the check that a failed print leaves no file is
    // not fooled.
    std::remove(path.c_str());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    std::string error;
    try {
      PrintDocument(d, printer, c.from, c.to);
    } catch (const EReportError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    if (c.printed)
      EXPECT_EQ(testing::ReadPdfText(path).pages.size(), c.printed);
    else
      EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    std::remove(path.c_str());
  }
}

// Laying out the whole report and then writing it must give the same text per page as
// WriteReportPdf, which is given the unlaid-out report.
TEST(Pdf, AReportWrittenAsItIsLaidOutGivesTheSamePagesAndNoFileWhenItFails) {
  MemorySource src({"COD", "NOME"});
  for (int i = 1; i <= 150; ++i) src.addRow({i, "Cliente " + std::to_string(i)});
  auto make = [&](Report& r) {
    r.documentName = "Report_Cli";
    r.source = &src;
    r.pageHeader.height = 12;
    r.pageHeader.add<SysVar>(Box{150, 6, 40, 5}, SysVarKind::PageNoDesc);
    r.detail.height = 5;
    r.detail.add<DBText>(Box{20, 0, 80, 5}, "NOME");
  };
  // Two reports built by the same lambda over one shared source, one for each writing path.
  Report a, b;
  make(a);
  make(b);
  const std::string kept = Temp("kept.pdf"), streamed = Temp("streamed.pdf");
  WritePdf(LayoutReport(a), kept);
  WriteReportPdf(b, streamed);
  const testing::PdfText one = testing::ReadPdfText(kept), other = testing::ReadPdfText(streamed);
  ASSERT_EQ(one.pages.size(), 3u);
  EXPECT_EQ(one.pages, other.pages);
  EXPECT_NE(other.pages[2].find("Página 3"), std::string::npos) << other.pages[2];
  EXPECT_NE(other.pages[2].find("Cliente 150"), std::string::npos);

  // A handler that fails on the last page: the pages written so far go away with the file.
  Report c;
  make(c);
  // c is captured by reference, so pageNo is read as the report runs, and the handler throws when
  // the header of page 3 is about to print.
  c.pageHeader.beforePrint = [&] {
    if (c.pageNo == 3) throw std::runtime_error("falhou");
  };
  const std::string failed = Temp("failed.pdf");
  EXPECT_THROW(WriteReportPdf(c, failed), std::runtime_error);
  // The partial output from pages 1 and 2 must not survive the exception.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(failed)));
  std::remove(kept.c_str());
  std::remove(streamed.c_str());
}

// A file in a folder that does not exist cannot be opened, and WritePdf reports this as
// EReportError.
TEST(Pdf, UnwritablePlaceIsAnError) { EXPECT_THROW(WritePdf(Listing(1), "/nonexistent-folder/x.pdf"), EReportError); }

TEST(Paint, ItemsLandWhereTheirMillimetresSay) {
  Page page;
  page.width = 100;
  page.height = 50;
  DrawItem box;
  box.kind = ItemKind::Rect;
  box.x = 10;
  box.y = 20;
  box.w = 30;
  box.h = 10;
  box.fill = 0xFF0000FF;
  box.penWidth = 0;
  page.items.push_back(box);
  // 400x200 pixels over a 100x50 mm page is the scale of 4 passed to PaintPage.
  QImage img(400, 200, QImage::Format_RGB32);  // 4 px per mm
  img.fill(Qt::white);
  {
    // The painter is scoped so it is destroyed, and painting ends, before pixels are read.
    QPainter p(&img);
    PaintPage(p, page, 4);
  }
  // The box covers x 10..40 mm and y 20..30 mm, which is 40..160 px by 80..120 px. These pixels
  // sit just inside its corners, and the next two sit just outside.
  EXPECT_EQ(img.pixel(41, 81), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(158, 118), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(38, 81), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(162, 118), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace reports
