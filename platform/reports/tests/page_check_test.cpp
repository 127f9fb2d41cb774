// The page check finds what reads wrong on paper, and laid-out reports pass it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/reports/layout.h"
#include "platform/reports/tests/page_check.h"
#include "platform/reports/tests/report_fixture.h"
#include "platform/rtl/datetime.h"

namespace reports {
namespace {

using Row = MemorySource::Row;

// Builds n newline-ended lines of prefix plus index: Lines(3, "M") gives "M0\nM1\nM2\n". As memo
// text it makes the memo grow to n lines.
std::string Lines(int n, const char* prefix) {
  std::string t;
  for (int i = 0; i < n; ++i) t += prefix + std::to_string(i) + "\n";
  return t;
}

// Matches a fragment anywhere in a fault line, so a case does not depend on the "page N:" prefix
// or the measured numbers.
bool AnyHas(const std::vector<std::string>& faults, const std::string& what) {
  for (const std::string& f : faults)
    if (f.find(what) != std::string::npos) return true;
  return false;
}

// Joined faults, one per line, printed when an expectation fails.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// A report of 5 mm rows of NOME and OBS under a 10 mm header.
void Base(Report& r, MemorySource& src) {
  r.source = &src;
  r.printDate = rtl::EncodeDate(2026, 3, 9);
  r.pageHeader.height = 10;
  // Header label 0..50 mm and detail text 0..60 mm, both from the left edge; each case's extra
  // item is placed against these boxes.
  r.pageHeader.add<Label>(Box{0, 0, 50, 5}, "CAB");
  r.detail.height = 5;
  r.detail.add<DBText>(Box{0, 0, 60, 5}, "NOME");
}

TEST(PageCheck, FindsWhatReadsWrongAndPassesWhatReadsRight) {
  struct Case {
    const char* name;
    std::function<void(Report&, MemorySource&)> build;
    std::set<std::string> mayBreak;
    // A fragment some fault line must contain; nullptr demands an empty fault list.
    const char* fault;  // nullptr: none
  } cases[] = {
      {"plain rows", [](Report&, MemorySource&) {}, {}, nullptr},
      {"two labels on one spot",
       [](Report& r, MemorySource&) {
         // Label 3..43 mm in the same 5 mm row as NOME at 0..60 mm, so the two texts cover each
         // other.
         r.detail.add<Label>(Box{3, 0, 40, 5}, "SOBRE");
       },
       {},
       "overlaps"},
      {"right-aligned text beside a short left one",
       [](Report& r, MemorySource&) {
         // The 150 mm box covers the NOME box, but the case expects no fault. The check must
         // therefore judge where right-aligned "FIM" prints, not where its box lies.
         r.detail.add<Label>(Box{0, 0, 150, 5}, "FIM").align = Align::Right;
       },
       {},
       nullptr},
      {"a label past the right margin",
       [](Report& r, MemorySource&) {
         // 190 + 30 = 220 mm, past the right margin.
         r.detail.add<Label>(Box{190, 0, 30, 5}, "FORA");
       },
       {},
       "outside the margins"},
      {"a memo band cut between the memo's lines",
       [](Report& r, MemorySource& s) {
         r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
         // One row whose 40-line memo stretches the band past a page; the cut falls between memo
         // lines, which is allowed.
         s.addRow(Row{"longo", Lines(40, "M")});
       },
       {},
       nullptr},
      {"a memo band whose own lines are taller than a page",
       [](Report& r, MemorySource& s) {
         r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
         // A 280 mm shape beside the memo spans the memo lines, so any cut goes through something
         // kept whole.
         r.detail.add<Shape>(Box{0, 6, 40, 280});
         s.addRow(Row{"longo", Lines(40, "M")});
       },
       {},
       "through lines it keeps together"},
      {"a band taller than a page",
       [](Report& r, MemorySource&) {
         // Without a memo or sub-report there are no lines to cut between, so a band taller than a
         // page is itself the fault.
         r.detail.add<Shape>(Box{0, 6, 40, 280});
       },
       {},
       "band detail is cut"},
      {"a memo band that may break",
       [](Report& r, MemorySource& s) {
         r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
         s.addRow(Row{"longo", Lines(40, "M")});
       },
       {"detail"},
       nullptr},
      {"a memo band kept together",
       [](Report& r, MemorySource& s) {
         r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
         // Kept together yet taller than a page, it must still break somewhere; between memo lines
         // passes.
         r.detail.keepTogether = true;
         s.addRow(Row{"longo", Lines(40, "M")});
       },
       {},
       nullptr},
      {"a card kept together, taller than a page, its note cut between lines",
       [](Report& r, MemorySource& s) {
         r.detail.keepTogether = true;
         // A 10 mm region below the name holds a 5 mm frame and, under it, a memo of 90 lines; the
         // frame does not reach the memo's lines.
         auto& nota = r.detail.add<Region>(Box{0, 6, 180, 10});
         nota.add<Shape>(Box{0, 0, 180, 5});
         nota.add<Memo>(Box{0, 5, 180, 4}, "OBS");
         s.addRow(Row{"longo", Lines(90, "M")});
       },
       {},
       nullptr},
      {"a card kept together, taller than a page, a frame around its note",
       [](Report& r, MemorySource& s) {
         r.detail.keepTogether = true;
         r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
         // A 400 mm frame encloses the memo, so every cut between memo lines also crosses the
         // frame.
         r.detail.add<Shape>(Box{0, 0, 180, 400});
         s.addRow(Row{"longo", Lines(90, "M")});
       },
       {},
       "through lines it keeps together"},
      {"an element below the band's height",
       [](Report& r, MemorySource&) {
         // Starts at y 5, the band's full height: below the band, not overlapping the row above or
         // below.
         r.detail.add<Label>(Box{0, 5, 40, 4}, "ABAIXO");
       },
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource src({"NOME", "OBS"});
    // Every case starts with 45 plain rows with an empty OBS; some cases add a long row after
    // them.
    for (int i = 0; i < 45; ++i) src.addRow(Row{"linha" + std::to_string(i), ""});
    Report r;
    Base(r, src);
    c.build(r, src);
    Document d = LayoutReport(r);
    // Guards the page check against a layout that produced nothing.
    ASSERT_GT(d.pages.size(), 0u);
    const auto faults = testing::CheckPages(d, c.mayBreak);
    if (c.fault)
      EXPECT_TRUE(AnyHas(faults, c.fault)) << Join(faults);
    else
      EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

// What a page printed by another hand may hold: a text wider than its box
// (drawn there, it would be cut in the middle of a letter) or too small to read.
TEST(PageCheck, ATextWiderThanItsBoxOrSmallerThanSixPoints) {
  struct Case {
    const char* name;
    double width, size;
    const char* fault;  // nullptr: none
  } cases[] = {
      {"a text in its box", 60, 8, nullptr},
      {"a text wider than its box", 20, 8, "mm wide in a box of 20.0 mm"},
      {"a text at 6 pt", 60, 6, nullptr},
      {"a text at 5.9 pt", 60, 5.9, "prints at 5.9 pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    Page& pg = d.pages.emplace_back();
    DrawItem it;
    // Accented, long text: at 8 pt it fits 60 mm but not 20 mm.
    it.text = "ÁGUA MINERAL COM GÁS BOA COLHEITA";
    it.x = 10;
    it.y = 10;
    it.w = c.width;
    it.h = 4;
    it.font.size = c.size;
    pg.items.push_back(it);
    const auto faults = testing::CheckPages(d);
    if (c.fault)
      EXPECT_TRUE(AnyHas(faults, c.fault)) << Join(faults);
    else
      EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

// What the engine does not lay out itself: a group header left at a page's foot.
TEST(PageCheck, AGroupHeaderAloneAtThePageFoot) {
  Document d;
  d.pages.resize(2);
  // The group header is the last band on page 0 while page 1 goes on with detail.
  d.pages[0].bands = {BandMark{"detail", 20, 25}, BandMark{"groupHeader", 25, 30, false, false, true}};
  d.pages[1].bands = {BandMark{"detail", 20, 25}};
  EXPECT_TRUE(AnyHas(testing::CheckPages(d), "left at the foot")) << Join(testing::CheckPages(d));
  // The swap leaves the y ranges as they were, yet the case expects no fault, so the check follows
  // the order the marks are listed in.
  std::swap(d.pages[0].bands[0], d.pages[0].bands[1]);
  EXPECT_TRUE(testing::CheckPages(d).empty()) << Join(testing::CheckPages(d));
}

// A band holds what it prints: a sub-report laid below the band's own height
// pushes the next row down instead of printing under it.
TEST(PageCheck, ASubReportBelowItsBandsHeightMovesTheNextRowDown) {
  MemorySource master({"COD", "NOME"}, {Row{1, "um"}, Row{2, "dois"}});
  // Code 1 has two links and code 2 has one, so the first master row's sub-report prints two
  // lines.
  MemorySource links({"COD", "VIN"}, {Row{1, "v1a"}, Row{1, "v1b"}, Row{2, "v2a"}});
  Report r;
  Base(r, master);
  // The sub-report starts at y 5, the band's height, and so lies entirely below the band.
  auto& sub = r.detail.add<SubReport>(Box{0, 5, 100, 4.5});
  sub.masterField = "COD";
  sub.parameter = "COD";
  // Keeps the link rows whose first column equals the COD parameter; with no parameter, no row
  // passes.
  links.setFilter([](const Row& row, const MemorySource& s) {
    const Value* p = s.parameter("COD");
    return p && row[0] == *p;
  });
  sub.child().source = &links;
  sub.child().detail.height = 4.5;
  sub.child().detail.add<DBText>(Box{30, 0.25, 40, 4}, "VIN");
  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_TRUE(testing::CheckPages(d).empty()) << Join(testing::CheckPages(d));
  const DrawItem* last = testing::FindText(d, 0, "v1b");
  const DrawItem* next = testing::FindText(d, 0, "dois");
  ASSERT_TRUE(last && next);
  // "dois" must start at or below the bottom of "v1b"; the 1e-6 allows for floating rounding.
  EXPECT_GE(next->y, last->y + last->h - 1e-6);
}

}  // namespace
}  // namespace reports
