// The ".raf" archive: the same pages back, and clear errors for anything else.
#include <gtest/gtest.h>

#include <QImage>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/reports/archive.h"
#include "platform/reports/errors.h"
#include "platform/reports/layout.h"

namespace reports {
namespace {

// Two landscape pages with a logo on each, shading, shapes and page numbers.
struct SampleReport {
  MemorySource src{{"NOME", "OK"}, {{"Açúcar & café", "S"}, {"linha 2", "N"}, {"linha 3", "S"}}};
  Report r;
  SampleReport() {
    auto logo = std::make_shared<QImage>(6, 3, QImage::Format_ARGB32);
    logo->fill(QColor(10, 20, 30));
    r.documentName = "Report_Teste";
    r.source = &src;
    r.page.landscape = true;
    r.printDate = 46000;
    r.pageHeader.height = 14;
    r.pageHeader.add<Image>(Box{0, 0, 23, 13}).picture = logo;
    auto& t = r.pageHeader.add<Label>(Box{30, 0, 100, 5}, "Listagem");
    t.font.bold = true;
    t.font.size = 10;
    t.align = Align::Center;
    r.pageHeader.add<SysVar>(Box{200, 0, 50, 5}, SysVarKind::PageNofM);
    r.detail.height = 70;
    r.detail.add<DBText>(Box{0, 0, 60, 5}, "NOME").fill = 0xFFEEEEEE;
    r.detail.add<CheckBox>(Box{70, 0, 4, 4}, "OK");
    r.detail.add<Shape>(Box{80, 0, 10, 5}, ShapeKind::Ellipse).fill = 0x80FF0000;
    r.detail.add<Line>(Box{0, 6, 270, 0}).penWidth = 0.5;
  }
};

Document Sample() {
  SampleReport s;
  return LayoutReport(s.r);
}

std::string Temp(const char* name) { return ::testing::TempDir() + name; }

TEST(Archive, RoundTripGivesTheSamePages) {
  Document d = Sample();
  ASSERT_EQ(d.pages.size(), 2u);
  std::string path = Temp("round.raf");
  WriteArchive(d, path);
  Document back = ReadArchive(path);
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.texts(1), d.texts(1));
  // The logo is stored once and shared again by every page.
  EXPECT_EQ(back.pages[0].items[0].image.get(), back.pages[1].items[0].image.get());
  std::remove(path.c_str());
}

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Archive, PagesWrittenAsTheyAreLaidOutMakeTheSameFile) {
  SampleReport s;
  const std::string whole = EncodeArchive(LayoutReport(s.r));
  const std::string path = Temp("streamed.raf");
  ReportPages pages(s.r);
  WriteArchive(pages, path);
  EXPECT_EQ(Bytes(path), whole);
  EXPECT_FALSE(std::ifstream(path + ".paginas").good());  // its spool is gone

  // A layout that fails half-way leaves the old file as it was and no spool.
  struct Falha : PageSource {
    std::string name() const override { return "x"; }
    int pages(const std::function<bool(Page&)>& page) override {
      Page p;
      page(p);
      throw EReportError("falhou");
    }
  } falha;
  EXPECT_THROW(WriteArchive(falha, path), EReportError);
  EXPECT_EQ(Bytes(path), whole);
  EXPECT_FALSE(std::ifstream(path + ".paginas").good());
  std::remove(path.c_str());
}

TEST(Archive, DamagedOrForeignFilesGiveAClearError) {
  std::string good = EncodeArchive(Sample());
  std::string newer = good;
  newer[8] = char(kArchiveVersion + 1);
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"another kind of file", "%PDF-1.4\n%...."},
      {"cut short", good.substr(0, good.size() - 7)},
      {"header only", good.substr(0, 18)},
      {"a byte changed", flipped},
      {"a newer version", newer},
      {"extra bytes", good + "x"},
  };
  for (const Case& c : cases) {
    try {
      DecodeArchive(c.bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EArchiveError& e) {
      EXPECT_NE(std::string(e.what()), "") << c.what;
    }
  }
  EXPECT_THROW(ReadArchive(Temp("does-not-exist.raf")), EArchiveError);
}

TEST(Archive, BodiesWithAValidChecksumButBadContentsAreRefused) {
  // Every single-byte change of a small archive, with the checksum fixed
  // up, must read back or fail with EArchiveError: never crash, never
  // another exception, never a huge allocation from a bad count.
  Document d;
  d.name = "x";
  d.pages.resize(1);
  DrawItem t;
  t.text = "ab";
  d.pages[0].items.push_back(t);
  std::string good = EncodeArchive(d);
  int refused = 0, read = 0;
  for (size_t i = 18; i < good.size(); ++i)
    for (int bit : {0x01, 0x80, 0xFF}) {
      std::string body = good.substr(18);
      body[i - 18] ^= char(bit);
      std::string header = good.substr(0, 14);
      uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
      for (int k = 0; k < 4; ++k) header.push_back(char(crc >> (8 * k)));
      try {
        DecodeArchive(header + body);
        ++read;
      } catch (const EArchiveError&) {
        ++refused;
      }
    }
  EXPECT_GT(refused, 0);
  EXPECT_GT(read, 0);  // a changed coordinate or text is still a readable archive
  EXPECT_EQ(DecodeArchive(good), d);
}

TEST(Archive, UnwritablePlaceIsAnError) {
  EXPECT_THROW(WriteArchive(Sample(), "/nonexistent-folder/x.raf"), EArchiveError);
}

}  // namespace
}  // namespace reports
