// The engine's layout: groups, page overflow, page numbers, sub-reports,
// collapsing regions, columns, formats.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QBuffer>
#include <QImage>
#include <QString>

#include "platform/reports/errors.h"
#include "platform/reports/layout.h"
#include "platform/reports/tests/report_fixture.h"
#include "platform/reports/text_metrics.h"
#include "platform/rtl/datetime.h"

namespace reports {
namespace {

using testing::Contains;
using testing::FindText;
using testing::PageOf;

using Row = MemorySource::Row;

// A portrait A4 report with a 10 mm header "CAB" and a 5 mm detail of NOME.
void BasicReport(Report& r, RowSource& src) {
  r.source = &src;
  r.printDate = rtl::EncodeDate(2026, 3, 9);
  r.pageHeader.height = 10;
  r.pageHeader.add<Label>(Box{0, 0, 50, 5}, "CAB");
  r.detail.height = 5;
  r.detail.add<DBText>(Box{0, 0, 80, 5}, "NOME");
}

TEST(LayoutGroups, HeadersFootersAndTotalsPerGroupAndReport) {
  MemorySource src({"GRUPO", "NOME", "VALOR"},
                   {Row{"A", "a1", rtl::Currency::FromScaled(100500)}, Row{"A", "a2", rtl::Currency::FromScaled(5)},
                    Row{"B", "b1", rtl::Currency::FromScaled(20000)}});
  Report r;
  BasicReport(r, src);
  Group& g = r.addGroup("GRUPO");
  g.header.height = 5;
  g.header.add<Label>(Box{0, 0, 20, 5}, "Grupo");
  g.header.add<DBText>(Box{20, 0, 20, 5}, "GRUPO");
  g.footer.height = 5;
  auto& fname = g.footer.add<DBText>(Box{0, 0, 20, 5}, "GRUPO");  // the closing group, not the next one
  fname.onGetText = [](std::string& t) { t = "fim " + t; };
  auto& count = g.footer.add<Calc>(Box{20, 0, 20, 5}, CalcKind::Count);
  count.resetGroup = &g;
  auto& sum = g.footer.add<Calc>(Box{40, 0, 30, 5}, CalcKind::Sum, "VALOR");
  sum.resetGroup = &g;
  sum.displayFormat = "###,##0.00";
  r.summary.height = 5;
  r.summary.add<Label>(Box{0, 0, 20, 5}, "Total:");
  r.summary.add<Calc>(Box{20, 0, 20, 5}, CalcKind::Count);
  r.summary.add<Calc>(Box{40, 0, 30, 5}, CalcKind::Sum, "VALOR").displayFormat = "###,##0.00";

  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 1u);
  std::vector<std::string> want{"CAB", "Grupo", "A",     "a1", "a2",   "fim A",  "2", "10,05", "Grupo",
                                "B",   "b1",    "fim B", "1",  "2,00", "Total:", "3", "12,05"};
  EXPECT_EQ(d.texts(0), want);
}

TEST(LayoutGroups, NewPagePerGroupAndNestedBreaks) {
  MemorySource src({"NIV", "MOD", "NOME"},
                   {Row{1, "X", "n1"}, Row{1, "Y", "n2"}, Row{2, "Y", "n3"}, Row{3, "Y", "n4"}, Row{3, "Y", "n5"}});
  Report r;
  BasicReport(r, src);
  Group& outer = r.addGroup("NIV");
  outer.newPage = true;
  outer.header.height = 5;
  outer.header.add<DBText>(Box{0, 0, 20, 5}, "NIV").onGetText = [](std::string& t) { t = "NÍVEL " + t; };
  Group& inner = r.addGroup("MOD");
  inner.header.height = 5;
  inner.header.add<DBText>(Box{0, 0, 20, 5}, "MOD");

  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 3u);
  EXPECT_EQ(d.texts(0), (std::vector<std::string>{"CAB", "NÍVEL 1", "X", "n1", "Y", "n2"}));
  // The inner group breaks again under a new outer value even with the same MOD.
  EXPECT_EQ(d.texts(1), (std::vector<std::string>{"CAB", "NÍVEL 2", "Y", "n3"}));
  EXPECT_EQ(d.texts(2), (std::vector<std::string>{"CAB", "NÍVEL 3", "Y", "n4", "n5"}));
}

TEST(LayoutGroups, KeepTogetherMovesAWholeGroupToTheNextPage) {
  MemorySource src({"G", "NOME"});
  for (int i = 0; i < 50; ++i) src.addRow(Row{"A", "a" + std::to_string(i)});
  for (int i = 0; i < 10; ++i) src.addRow(Row{"B", "b" + std::to_string(i)});
  Report r;
  BasicReport(r, src);
  Group& g = r.addGroup("G");
  g.keepTogether = true;
  g.header.height = 5;
  g.header.add<DBText>(Box{0, 0, 20, 5}, "G");
  Document d = LayoutReport(r);
  // 51 bands of 5 mm fill most of the first page; B's 11 do not fit after them.
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(PageOf(d, "a49"), 0);
  EXPECT_EQ(PageOf(d, "B"), 1);
  EXPECT_EQ(PageOf(d, "b0"), 1);
  EXPECT_EQ(PageOf(d, "b9"), 1);
}

TEST(LayoutGroups, AGroupHeaderIsNotLeftAloneAtThePageEnd) {
  MemorySource src({"G", "NOME"});
  Report r;
  BasicReport(r, src);
  // The body runs 274.3 mm; A's 3 mm header and 53 rows of 5 mm leave 6.3 mm:
  // room for B's header but not for its first row too.
  for (int i = 0; i < 53; ++i) src.addRow(Row{"A", "a" + std::to_string(i)});
  src.addRow(Row{"B", "b0"});
  Group& g = r.addGroup("G");
  g.header.height = 3;
  g.header.add<DBText>(Box{0, 0, 20, 3}, "G");
  r.detail.height = 5;
  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(PageOf(d, "B"), 1);
  EXPECT_EQ(PageOf(d, "b0"), 1);
}

// B's header finds room under A's rows but its first row does not: the
// header goes on with its row whatever B is (kept together and longer than a
// page, or a row whose memo runs on over pages).
TEST(LayoutGroups, AGroupTitleGoesWithItsFirstRowWhenTheGroupCannotMoveWhole) {
  std::string memo;
  for (int i = 0; i < 150; ++i) memo += "m" + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    bool keep;
    int rowsB;
    bool memoB;
    bool nested;
  };
  for (const Case& c :
       {Case{"kept, longer than a page", true, 70, false, false}, Case{"kept, nested titles", true, 70, false, true},
        Case{"a memo row over pages", false, 1, true, false}}) {
    SCOPED_TRACE(c.name);
    const bool nested = c.nested;
    MemorySource src({"G", "H", "NOME", "OBS"});
    Report r;
    BasicReport(r, src);
    r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
    // Body 274.3 mm: A's 4 mm title and 53 rows leave 5.3 mm (nested: 3 mm titles, 52 rows, 8.3 mm):
    // room for B's titles, not for the first line of b0 too.
    const int rowsA = nested ? 52 : 53;
    const double title = nested ? 3 : 4;
    for (int i = 0; i < rowsA; ++i) src.addRow(Row{"A", "X", "a" + std::to_string(i), ""});
    for (int i = 0; i < c.rowsB; ++i) src.addRow(Row{"B", "Y", "b" + std::to_string(i), c.memoB ? memo : ""});
    Group& g = r.addGroup("G");
    g.keepTogether = c.keep;
    g.header.height = title;
    g.header.add<DBText>(Box{0, 0, 20, title}, "G");
    if (nested) {
      Group& h = r.addGroup("H");
      h.header.height = title;
      h.header.add<DBText>(Box{0, 0, 20, title}, "H");
    }
    Document d = LayoutReport(r);
    ASSERT_GE(d.pages.size(), 2u);
    EXPECT_EQ(PageOf(d, "a" + std::to_string(rowsA - 1)), 0);
    EXPECT_EQ(PageOf(d, "B"), PageOf(d, "b0"));
    if (nested) {
      EXPECT_EQ(PageOf(d, "Y"), PageOf(d, "b0"));
    }
    if (c.memoB) {
      EXPECT_EQ(PageOf(d, "m0"), PageOf(d, "b0"));
    }
  }
}

// A row kept together that fits a page alone but not under its group's title
// (at the page's top, or lower down with the group kept together): moving it
// on would leave the title alone on its page, so it breaks under the title.
TEST(LayoutGroups, AKeptRowTallerThanTheRoomUnderItsTitleBreaksBelowIt) {
  TextMetrics tm;
  const int lines = int(274.3 / tm.lineHeight(FontSpec{}));  // a row of 270.9 mm at least
  std::string memo;
  for (int i = 0; i < lines; ++i) memo += (i ? "\nm" : "m") + std::to_string(i);
  for (int before : {0, 10}) {
    SCOPED_TRACE(before);
    MemorySource src({"G", "NOME", "OBS"});
    for (int i = 0; i < before; ++i) src.addRow(Row{"A", "a" + std::to_string(i), ""});
    src.addRow(Row{"B", "b0", memo});
    src.addRow(Row{"B", "b1", ""});
    Report r;
    BasicReport(r, src);
    r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
    r.detail.keepTogether = true;
    Group& g = r.addGroup("G");
    g.keepTogether = before > 0;
    g.header.height = 4;
    g.header.add<DBText>(Box{0, 0, 20, 4}, "G");
    Document d = LayoutReport(r);
    EXPECT_EQ(PageOf(d, "B"), PageOf(d, "b0"));
    EXPECT_EQ(PageOf(d, "B"), PageOf(d, "m0"));
    EXPECT_EQ(PageOf(d, "m" + std::to_string(lines - 1)), PageOf(d, "b0") + 1);
    EXPECT_EQ(PageOf(d, "b1"), PageOf(d, "b0") + 1);
  }
}

TEST(LayoutPages, GrowingDetailsOverflowIntoNewPagesWithoutLosingOrCuttingRows) {
  MemorySource src({"NOME", "OBS"});
  std::string longText;
  for (int w = 0; w < 60; ++w) longText += (w ? " palavra" : "palavra") + std::to_string(w);
  for (int i = 0; i < 40; ++i) src.addRow(Row{"linha" + std::to_string(i), i % 3 == 0 ? longText : "curta"});
  Report r;
  BasicReport(r, src);
  r.pageFooter.height = 8;
  r.pageFooter.add<SysVar>(Box{0, 0, 40, 5}, SysVarKind::PageNo);
  r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");

  Document d = LayoutReport(r);
  ASSERT_GT(d.pages.size(), 2u);
  double bodyBottom = 297 - 6.35 - 8;
  int lastPage = 0;
  double lastY = 0;
  for (int i = 0; i < 40; ++i) {
    std::string name = "linha" + std::to_string(i);
    int p = PageOf(d, name);
    ASSERT_GE(p, lastPage) << name;  // rows in order
    const DrawItem* it = FindText(d, size_t(p), name);
    if (p == lastPage) {
      EXPECT_GT(it->y, lastY - 1e-9) << name;
    }
    lastPage = p;
    lastY = it->y;
  }
  for (size_t p = 0; p < d.pages.size(); ++p)
    for (const DrawItem& it : d.pages[p].items) {
      if (it.text == std::to_string(p + 1)) continue;  // the footer
      EXPECT_LE(it.y + it.h, bodyBottom + 1e-6) << "page " << p + 1 << " " << it.text;
    }
  // Every word of every long memo printed once, in order.
  std::vector<std::string> all = d.allTexts();
  size_t words = 0;
  for (const std::string& t : all)
    if (t.rfind("palavra", 0) == 0) words += size_t(std::count(t.begin(), t.end(), ' ') + 1);
  EXPECT_EQ(words, 14u * 60u);
}

TEST(LayoutPages, AMemoTallerThanAPageSplitsBetweenLines) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "L" + std::to_string(i) + "\n";
  MemorySource src({"NOME", "OBS"}, {Row{"um", text}});
  Report r;
  BasicReport(r, src);
  r.detail.add<Memo>(Box{80, 0, 40, 5}, "OBS");
  Document d = LayoutReport(r);
  ASSERT_GE(d.pages.size(), 2u);
  EXPECT_EQ(PageOf(d, "L0"), 0);
  EXPECT_GE(PageOf(d, "L149"), 1);
  for (int i = 0; i < 150; ++i) EXPECT_GE(PageOf(d, "L" + std::to_string(i)), 0) << i;
  // Each continuation starts under the page header.
  const DrawItem* cont = nullptr;
  for (const DrawItem& it : d.pages[1].items)
    if (it.kind == ItemKind::Text && it.text != "CAB") {
      cont = &it;
      break;
    }
  ASSERT_NE(cont, nullptr);
  EXPECT_NEAR(cont->y, 6.35 + 10, 1e-6);
}

TEST(LayoutPages, PageNofMAndAFooterThatSkipsTheLastPage) {
  MemorySource src({"NOME"});
  for (int i = 0; i < 120; ++i) src.addRow(Row{"r" + std::to_string(i)});
  Report r;
  BasicReport(r, src);
  r.pageHeader.add<SysVar>(Box{150, 0, 40, 5}, SysVarKind::PageNofM);
  r.pageHeader.add<SysVar>(Box{100, 0, 40, 5}, SysVarKind::PrintDate);
  r.pageFooter.height = 5;
  r.pageFooter.printOnLastPage = false;
  r.pageFooter.add<Line>(Box{0, 0, 190, 0});
  r.pageFooter.add<Label>(Box{0, 1, 40, 4}, "rodapé");
  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    auto t = d.texts(p);
    EXPECT_TRUE(Contains(t, "Página " + std::to_string(p + 1) + " de 3")) << p;
    EXPECT_TRUE(Contains(t, "09/03/2026"));
    EXPECT_EQ(Contains(t, "rodapé"), p < 2) << p;
  }
}

TEST(LayoutPages, PagesHandedOverAsTheyAreDoneAreThePagesKept) {
  // Each case: a report of 200 rows (four pages or so) and whether its pages
  // can go before the rows end.
  struct Case {
    const char* name;
    std::function<void(Report&)> shape;
    bool early;
  };
  const std::vector<Case> cases = {
      {"fixed footer, page numbers",
       [](Report& r) {
         r.pageHeader.add<SysVar>(Box{150, 0, 40, 5}, SysVarKind::PageNoDesc);
         r.pageFooter.height = 5;
         r.pageFooter.printOnLastPage = false;
         r.pageFooter.add<Line>(Box{0, 0, 190, 0});
         r.pageFooter.add<SysVar>(Box{0, 1, 40, 4}, SysVarKind::PageNo);
       },
       true},
      {"two passes", [](Report& r) { r.passes = 2; }, true},
      // Counted in a walk of their own first, its pages go as they are done too.
      {"page n of m",
       [](Report& r) {
         r.pageHeader.add<SysVar>(Box{150, 0, 40, 5}, SysVarKind::PageNofM);
       },
       true},
      {"page n of m, two passes",
       [](Report& r) {
         r.passes = 2;
         r.pageHeader.add<SysVar>(Box{150, 0, 40, 5}, SysVarKind::PageNofM);
       },
       true},
      {"a total in the footer",
       [](Report& r) {
         r.pageFooter.height = 5;
         r.pageFooter.add<Calc>(Box{0, 0, 40, 5}, CalcKind::Count);
       },
       false},
      {"a footer handler",
       [](Report& r) {
         r.pageFooter.height = 5;
         r.pageFooter.add<Label>(Box{0, 0, 40, 5}, "fim");
         r.pageFooter.beforePrint = [] {};
       },
       false},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(Row{"r" + std::to_string(i)});
    MemorySource src({"NOME"}, rows);
    int read = 0;
    auto make = [&](Report& r) {
      BasicReport(r, src);
      r.detail.beforePrint = [&] { ++read; };
      c.shape(r);
    };
    Report kept;
    make(kept);
    const Document whole = LayoutReport(kept);
    ASSERT_GE(whole.pages.size(), 3u) << c.name;

    Report streamed;
    make(streamed);
    read = 0;
    std::vector<Page> pages;
    int readAtFirst = -1;
    const int count = LayoutReport(streamed, [&](Page& p) {
      if (pages.empty()) readAtFirst = read;
      pages.push_back(p);
    });
    EXPECT_EQ(count, static_cast<int>(whole.pages.size())) << c.name;
    EXPECT_TRUE(pages == whole.pages) << c.name;
    EXPECT_EQ(readAtFirst < read, c.early) << c.name << ": " << readAtFirst << " of " << read;
  }
}

TEST(LayoutPages, TheReceiverStopsTheLayoutAfterAnyPage) {
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back(Row{"r" + std::to_string(i)});
  for (bool nOfM : {false, true}) {
    MemorySource src({"NOME"}, rows);
    Report r;
    BasicReport(r, src);
    if (nOfM) r.pageHeader.add<SysVar>(Box{150, 0, 40, 5}, SysVarKind::PageNofM);
    const Document whole = LayoutReport(r);
    ASSERT_GE(whole.pages.size(), 5u);
    for (size_t stop : {size_t(1), size_t(3), whole.pages.size()}) {
      std::vector<Page> got;
      const int handed = LayoutReportWhile(r, [&](Page& p) {
        got.push_back(p);
        return got.size() < stop;
      });
      EXPECT_EQ(handed, int(stop)) << nOfM;
      ASSERT_EQ(got.size(), stop) << nOfM;
      for (size_t k = 0; k < stop; ++k) EXPECT_TRUE(got[k] == whole.pages[k]) << nOfM << " page " << k;
      // A stopped run leaves nothing behind for the next.
      EXPECT_EQ(r.pass, 0);
      EXPECT_EQ(r.pageNo, 0);
    }
    EXPECT_EQ(LayoutReport(r), whole);
  }
}

TEST(LayoutPasses, ASecondPassPrintsWhatTheFirstGathered) {
  MemorySource src({"NOME", "VALOR"}, {Row{"a", 10.0}, Row{"b", 30.0}});
  Report r;
  BasicReport(r, src);
  r.passes = 2;
  double total = 0;
  std::vector<int> passesSeen;
  r.beforePrint = [&] {
    passesSeen.push_back(r.pass);
    if (r.pass == 1) total = 0;
  };
  auto& share = r.detail.add<Variable>(Box{100, 0, 30, 5});
  share.displayFormat = "0%";
  r.detail.beforePrint = [&] {
    double v = src.field("VALOR").asFloat();
    if (r.pass == 1) total += v;
    share.value = total > 0 && r.pass == 2 ? v / total * 100 : 0.0;
  };
  Document d = LayoutReport(r);
  EXPECT_EQ(passesSeen, (std::vector<int>{1, 2}));
  EXPECT_EQ(d.texts(0), (std::vector<std::string>{"CAB", "a", "25%", "b", "75%"}));
  EXPECT_EQ(r.pass, 0);
}

TEST(LayoutPasses, HandlersReadThePageBeingLaidOut) {
  std::vector<Row> rows;
  for (int i = 0; i < 120; ++i) rows.push_back(Row{"n" + std::to_string(i), double(i)});
  MemorySource src({"NOME", "VALOR"}, rows);
  Report r;
  BasicReport(r, src);
  r.passes = 2;
  auto& folha = r.pageHeader.add<Variable>(Box{100, 0, 40, 5});
  std::vector<int> vistas;
  r.pageHeader.beforePrint = [&] {
    vistas.push_back(r.pageNo);
    folha.value = "Folha: " + std::to_string(r.pageNo + 4);
  };
  std::vector<int> detalhe;
  r.detail.beforePrint = [&] { detalhe.push_back(r.pageNo); };
  Document d = LayoutReport(r);
  ASSERT_GE(d.pages.size(), 2u);
  for (size_t p = 0; p < d.pages.size(); ++p) EXPECT_TRUE(Contains(d.texts(p), "Folha: " + std::to_string(p + 5))) << p;
  // Each pass counts from 1; the detail rows see their own page.
  EXPECT_EQ(vistas.front(), 1);
  EXPECT_EQ(vistas[d.pages.size()], 1);
  EXPECT_EQ(detalhe.front(), 1);
  EXPECT_EQ(detalhe.back(), static_cast<int>(d.pages.size()));
  EXPECT_EQ(r.pageNo, 0);
}

TEST(LayoutSubReports, EachMasterRowGetsItsOwnDetailRowsSideBySide) {
  MemorySource clientes({"COD_CLI", "NOM_CLI"}, {Row{1, "Ana"}, Row{2, "Bia"}, Row{3, "Caio"}});
  MemorySource produtos({"CLI", "NOM_ITE"},
                        {Row{1, "p-ana-1"}, Row{1, "p-ana-2"}, Row{1, "p-ana-3"}, Row{3, "p-caio-1"}});
  MemorySource servicos({"CLI", "NOM_ITE"}, {Row{1, "s-ana-1"}, Row{2, "s-bia-1"}, Row{2, "s-bia-2"}});
  auto byCustomer = [](const Row& row, const MemorySource& s) {
    const Value* p = s.parameter("COD_CLI");
    return p && row[0] == *p;
  };
  produtos.setFilter(byCustomer);
  servicos.setFilter(byCustomer);

  Report r;
  r.source = &clientes;
  r.detail.height = 20;
  r.detail.autoHeight = true;
  r.detail.add<DBText>(Box{0, 0, 50, 5}, "NOM_CLI");
  for (auto [src, left] : {std::pair{&produtos, 0.0}, std::pair{&servicos, 100.0}}) {
    auto& sub = r.detail.add<SubReport>(Box{left, 5, 90, 10});
    sub.masterField = "COD_CLI";
    sub.parameter = "COD_CLI";
    Report& c = sub.child();
    c.source = src;
    c.title.height = 4;
    c.title.add<Label>(Box{0, 0, 40, 4}, left == 0 ? "Produto(s) " : "Serviço(s) ");
    c.detail.height = 4;
    c.detail.add<DBText>(Box{0, 0, 80, 4}, "NOM_ITE");
  }
  r.detail.add<Line>(Box{0, 16, 190, 0});  // a rule under both sub-reports

  Document d = LayoutReport(r);
  ASSERT_EQ(d.pages.size(), 1u);
  std::vector<std::string> t = d.texts(0);
  std::vector<std::string> want{"Ana", "Produto(s) ", "p-ana-1", "p-ana-2", "p-ana-3", "Serviço(s) ", "s-ana-1",
                                "Bia", "Serviço(s) ", "s-bia-1", "s-bia-2", "Caio",    "Produto(s) ", "p-caio-1"};
  EXPECT_EQ(t, want);
  // Services print beside the products, from the same top.
  EXPECT_NEAR(FindText(d, 0, "s-ana-1")->y, FindText(d, 0, "p-ana-1")->y, 1e-9);
  EXPECT_NEAR(FindText(d, 0, "s-ana-1")->x, FindText(d, 0, "p-ana-1")->x + 100, 1e-9);
  // Ana's block grows with her 4 product lines (16 mm); the rule follows it.
  double anaTop = FindText(d, 0, "Ana")->y;
  std::vector<double> rules;
  for (const DrawItem& it : d.pages[0].items)
    if (it.kind == ItemKind::Line) rules.push_back(it.y);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_NEAR(rules[0] - anaTop, 5 + 16 + 1, 1e-9);
  EXPECT_NEAR(FindText(d, 0, "Bia")->y, rules[0] + 4, 1e-9);  // band = growth + gap to its bottom
}

TEST(LayoutSubReports, LongDetailListsContinueOnTheNextPages) {
  MemorySource clientes({"COD_CLI", "NOM_CLI"}, {Row{1, "Ana"}, Row{2, "Bia"}});
  MemorySource produtos({"CLI", "NOM_ITE"});
  for (int i = 0; i < 150; ++i) produtos.addRow(Row{1, "item" + std::to_string(i)});
  produtos.addRow(Row{2, "item-bia"});
  produtos.setFilter([](const Row& row, const MemorySource& s) { return row[0] == *s.parameter("COD_CLI"); });
  Report r;
  BasicReport(r, clientes);
  r.detail.items.clear();
  r.detail.add<DBText>(Box{0, 0, 50, 5}, "NOM_CLI");
  r.detail.add<SysVar>(Box{60, 0, 20, 5}, SysVarKind::RecordNo);
  auto& sub = r.detail.add<SubReport>(Box{10, 5, 90, 0});
  sub.masterField = "COD_CLI";
  sub.parameter = "COD_CLI";
  sub.child().source = &produtos;
  sub.child().detail.height = 4;
  sub.child().detail.add<DBText>(Box{0, 0, 80, 4}, "NOM_ITE");
  Document d = LayoutReport(r);
  // 67 item lines fit under Ana on the first page, 68 on the second.
  ASSERT_EQ(d.pages.size(), 3u);
  std::vector<std::string> all = d.allTexts();
  std::vector<std::string> items;
  for (const std::string& t : all)
    if (t.rfind("item", 0) == 0) items.push_back(t);
  ASSERT_EQ(items.size(), 151u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(items[size_t(i)], "item" + std::to_string(i));
  EXPECT_EQ(PageOf(d, "Ana"), 0);
  EXPECT_EQ(PageOf(d, "item0"), 0);  // the list starts under its master row, not on a new page
  EXPECT_EQ(PageOf(d, "item66"), 0);
  EXPECT_EQ(PageOf(d, "item67"), 1);
  EXPECT_EQ(PageOf(d, "Bia"), 2);
  EXPECT_TRUE(Contains(d.texts(2), "2"));  // record number of Bia
  // Every continuation page starts right under the page header.
  for (size_t p = 1; p < 3; ++p) EXPECT_NEAR(d.pages[p].items[1].y, 6.35 + 10, 1e-6) << p;
}

// A master row of four lines over two item lists (the customer listing with
// its products and services): wherever a page ends, the row's own lines stay
// on one page, each item line whole; the lists may go on on the next page.
TEST(LayoutSubReports, AMasterRowsOwnLinesStayTogetherItsListsMayGoOn) {
  MemorySource produtos({"CLI", "NOM_ITE"}), servicos({"CLI", "NOM_ITE"});
  for (auto* s : {&produtos, &servicos})
    s->setFilter([](const Row& row, const MemorySource& m) { return row[0] == *m.parameter("COD_CLI"); });
  for (int c = 1; c <= 60; ++c) {
    for (int i = 0; i < c % 4; ++i) produtos.addRow(Row{c, "p" + std::to_string(c) + "-" + std::to_string(i)});
    for (int i = 0; i < c % 3; ++i) servicos.addRow(Row{c, "s" + std::to_string(c) + "-" + std::to_string(i)});
  }
  // Every start of the page body against the rows: headers of 10 to 26 mm.
  for (double cabecalho = 10; cabecalho <= 26; cabecalho += 1.5) {
    SCOPED_TRACE(cabecalho);
    MemorySource clientes({"COD_CLI", "L1", "L2", "L3", "L4"});
    for (int c = 1; c <= 60; ++c) {
      const std::string n = std::to_string(c);
      clientes.addRow(Row{c, "a" + n, "b" + n, "c" + n, "d" + n});
    }
    Report r;
    BasicReport(r, clientes);
    r.pageHeader.height = cabecalho;
    r.detail.items.clear();
    r.detail.autoHeight = true;
    r.detail.height = 26;
    for (int l = 0; l < 4; ++l) r.detail.add<DBText>(Box{0, 0.5 + 4.0 * l, 80, 4}, "L" + std::to_string(l + 1));
    for (auto [src, top] : {std::pair{&produtos, 17.0}, std::pair{&servicos, 21.5}}) {
      auto& sub = r.detail.add<SubReport>(Box{0, top, 190, 4.5});
      sub.masterField = sub.parameter = "COD_CLI";
      sub.child().source = src;
      sub.child().detail.height = 4.5;
      sub.child().detail.add<DBText>(Box{10, 0.3, 80, 4}, "NOM_ITE");
    }
    Document d = LayoutReport(r);
    ASSERT_GT(d.pages.size(), 2u);
    for (int c = 1; c <= 60; ++c) {
      const std::string n = std::to_string(c);
      const int pagina = PageOf(d, "a" + n);
      ASSERT_GE(pagina, 0) << n;
      for (const char* l : {"b", "c", "d"}) EXPECT_EQ(PageOf(d, l + n), pagina) << l << n;
    }
    for (const Page& pg : d.pages)
      for (const BandMark& m : pg.bands) EXPECT_FALSE(m.cutInside) << m.band;
  }
}

// A band that may not break (a customer's card) and is taller than a page
// starts on a page of its own, so only a page's end cuts it.
TEST(LayoutPages, ABandTallerThanAPageThatMayNotBreakStartsOnAFreshPage) {
  MemorySource src({"NOME"}, {Row{"um"}, Row{"dois"}, Row{"tres"}});
  Report r;
  BasicReport(r, src);
  r.detail.keepTogether = true;
  // The second row's card: 40 lines of 10 mm, a place to cut under each.
  auto& cartao = r.detail.add<Region>(Box{0, 5, 40, 400});
  for (int y = 0; y < 400; y += 10) cartao.add<Label>(Box{0, double(y), 40, 5}, "L" + std::to_string(y));
  r.detail.beforePrint = [&] { cartao.visible = src.value(0).asString() == "dois"; };
  Document d = LayoutReport(r);
  ASSERT_EQ(PageOf(d, "um"), 0);
  EXPECT_EQ(PageOf(d, "dois"), 1);
  const DrawItem* dois = FindText(d, 1, "dois");
  ASSERT_TRUE(dois);
  EXPECT_NEAR(dois->y, d.pages[1].bodyTop + 10, 1e-6);  // right under the page header
}

// Captions over each newspaper column: where the columns begin under the
// title, and at the top of the columns of every later page.
TEST(LayoutColumns, TheColumnHeaderStandsOverEveryColumnOnEveryPage) {
  MemorySource src({"NOME"});
  for (int i = 0; i < 300; ++i) src.addRow(Row{"n" + std::to_string(i)});
  Report r;
  BasicReport(r, src);
  r.title.height = 20;
  r.title.add<Label>(Box{0, 0, 50, 5}, "TITULO");
  r.columns.count = 3;
  r.columns.gap = 3;
  r.columns.header.height = 6;
  r.columns.header.add<Label>(Box{0, 0, 30, 5}, "Nome");
  r.detail.items.clear();
  r.detail.add<DBText>(Box{0, 0, 50, 5}, "NOME");
  Document d = LayoutReport(r);
  ASSERT_GE(d.pages.size(), 2u);
  const double largura = (210 - 2 * 6.35 - 2 * 3) / 3;
  for (size_t p = 0; p < d.pages.size(); ++p) {
    SCOPED_TRACE(p);
    std::vector<const DrawItem*> nomes;
    double primeira = 1e9;
    for (const DrawItem& it : d.pages[p].items) {
      if (it.text == "Nome") nomes.push_back(&it);
      if (it.text.rfind("n", 0) == 0 && it.text != "Nome") primeira = std::min(primeira, it.y);
    }
    ASSERT_EQ(nomes.size(), 3u);
    const double topo = p == 0 ? 6.35 + 10 + 20 : 6.35 + 10;  // under the title on the first page
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(nomes[k]->x, 6.35 + double(k) * (largura + 3), 1e-6);
      EXPECT_NEAR(nomes[k]->y, topo, 1e-6);
    }
    EXPECT_NEAR(primeira, topo + 6, 1e-6);
  }
}

// A sub-report in four columns: its column captions over each column, its rows
// across a line and the lines down; a list that goes over the page break
// takes the captions again, and no line is cut.
TEST(LayoutSubReports, ColumnsInsideASubReportWithTheirCaptionsOverEachColumn) {
  MemorySource tabelas({"COD", "NOME"}, {Row{0, "T0"}, Row{1, "T1"}, Row{9, "T9"}, Row{200, "T200"}});
  MemorySource valores({"COD", "V"});
  for (int n : {1, 9, 200})
    for (int i = 0; i < n; ++i) valores.addRow(Row{n, "v" + std::to_string(n) + "-" + std::to_string(i)});
  valores.setFilter([](const Row& row, const MemorySource& s) { return row[0] == *s.parameter("COD"); });
  Report r;
  BasicReport(r, tabelas);
  r.detail.items.clear();
  r.detail.height = 6;
  r.detail.add<DBText>(Box{0, 0, 50, 5}, "NOME");
  auto& sub = r.detail.add<SubReport>(Box{2, 5, 170, 1});
  sub.masterField = "COD";
  sub.parameter = "COD";
  Report& c = sub.child();
  c.source = &valores;
  c.columns.count = 4;
  c.columns.width = 40;
  c.columns.gap = 2;
  c.columns.header.height = 5;
  c.columns.header.add<Label>(Box{0, 0, 20, 4}, "Umidade");
  c.detail.height = 6;
  c.detail.add<DBText>(Box{0, 1, 38, 4}, "V");
  Document d = LayoutReport(r);

  auto itens = [&d](const std::string& prefixo) {
    std::vector<std::pair<int, DrawItem>> out;
    for (size_t p = 0; p < d.pages.size(); ++p)
      for (const DrawItem& it : d.pages[p].items)
        if (it.kind == ItemKind::Text && it.text.rfind(prefixo, 0) == 0) out.push_back({int(p), it});
    return out;
  };
  const double x0 = 6.35 + 2;
  // Four captions, side by side, on the line under each table's name: an
  // empty table keeps its block of captions.
  const auto captions = itens("Umidade");
  for (const char* nome : {"T0", "T1", "T9"}) {
    SCOPED_TRACE(nome);
    const DrawItem* t = FindText(d, 0, nome);
    ASSERT_NE(t, nullptr);
    int achados = 0;
    for (const auto& [pg, it] : captions)
      if (pg == 0 && std::abs(it.y - (t->y + 5)) < 1e-6) {
        EXPECT_NEAR(it.x, x0 + 42 * achados, 1e-6);
        ++achados;
      }
    EXPECT_EQ(achados, 4);
  }
  // Across, then down.
  const auto nove = itens("v9-");
  ASSERT_EQ(nove.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(nove[i].second.x, x0 + 42 * double(i % 4), 1e-6) << i;
    EXPECT_NEAR(nove[i].second.y, nove[0].second.y + 6 * double(i / 4), 1e-6) << i;
  }
  EXPECT_EQ(itens("v1-").size(), 1u);
  // 200 rows in 50 lines of 6 mm over the page break, each line whole on its page,
  // the captions again at the top of the continuation.
  const auto todos = itens("v200-");
  ASSERT_EQ(todos.size(), 200u);
  for (size_t i = 0; i < 200; ++i) {
    EXPECT_EQ(todos[i].second.text, "v200-" + std::to_string(i));
    EXPECT_EQ(todos[i].first, todos[i - i % 4].first) << i;
    EXPECT_NEAR(todos[i].second.y, todos[i - i % 4].second.y, 1e-6) << i;
  }
  const int ultima = todos.back().first;
  ASSERT_GT(ultima, todos.front().first);
  for (int pg = todos.front().first + 1; pg <= ultima; ++pg) {
    SCOPED_TRACE(pg);
    double primeira = 1e9;
    for (const auto& [p, it] : todos)
      if (p == pg) primeira = std::min(primeira, it.y);
    int acima = 0;
    for (const auto& [p, it] : captions)
      if (p == pg && std::abs(it.y + 5 - primeira) < 1e-6) ++acima;
    EXPECT_EQ(acima, 4);
    EXPECT_NEAR(primeira, 6.35 + 10 + 5, 1e-6);  // right under the page header and the captions
  }
}

TEST(LayoutRegions, HiddenRegionsCollapseUnlessSomethingVisibleSharesTheirSpace) {
  struct Case {
    bool showFirst, showSecond, besideSecond;
    double wantLabelY;  // from the band's top
    double wantBandHeight;
  };
  const Case cases[] = {
      {true, true, false, 20, 25},  {true, false, false, 10, 15}, {false, false, false, 0, 5},
      {false, true, false, 10, 15}, {true, false, true, 20, 25},  // a visible label beside the hidden region keeps the
                                                                  // row
  };
  for (const Case& c : cases) {
    MemorySource src({"NOME"}, {Row{"x"}, Row{"y"}});
    Report r;
    r.source = &src;
    r.detail.height = 25;
    r.detail.autoHeight = true;
    auto& first = r.detail.add<Region>(Box{0, 0, 90, 10});
    first.add<Label>(Box{0, 0, 40, 5}, "um");
    auto& second = r.detail.add<Region>(Box{0, 10, 90, 10});
    second.add<Label>(Box{0, 0, 40, 5}, "dois");
    if (c.besideSecond) r.detail.add<Label>(Box{100, 10, 40, 10}, "ao lado");
    r.detail.add<DBText>(Box{0, 20, 40, 5}, "NOME");
    first.visible = c.showFirst;
    second.visible = c.showSecond;
    Document d = LayoutReport(r);
    double y0 = FindText(d, 0, "x")->y, y1 = FindText(d, 0, "y")->y;
    double bandTop = 6.35;
    EXPECT_NEAR(y0 - bandTop, c.wantLabelY, 1e-9) << c.showFirst << c.showSecond << c.besideSecond;
    EXPECT_NEAR(y1 - y0, c.wantBandHeight, 1e-9) << c.showFirst << c.showSecond << c.besideSecond;
    EXPECT_EQ(FindText(d, 0, "dois") != nullptr, c.showSecond);
  }
}

TEST(LayoutRegions, AFixedBandKeepsItsHeightButStillGrows) {
  MemorySource src({"NOME", "OBS"}, {Row{"x", "a\nb\nc\nd"}, Row{"y", ""}});
  Report r;
  r.source = &src;
  r.detail.height = 12;
  auto& hid = r.detail.add<Label>(Box{0, 0, 40, 5}, "oculto");
  hid.visible = false;
  r.detail.add<Memo>(Box{0, 5, 40, 5}, "OBS");
  r.detail.add<DBText>(Box{50, 5, 40, 5}, "NOME");
  Document d = LayoutReport(r);
  double step = FindText(d, 0, "y")->y - FindText(d, 0, "x")->y;
  const DrawItem* lineD = FindText(d, 0, "d");
  ASSERT_NE(lineD, nullptr);
  EXPECT_GT(step, 12);  // four memo lines need more than the band's 12 mm
  EXPECT_NEAR(step, lineD->y + lineD->h - FindText(d, 0, "x")->y + 2, 1e-6);
  EXPECT_NEAR(FindText(d, 0, "a")->y, FindText(d, 0, "x")->y, 1e-9);  // moved up into the hidden label's place
}

TEST(LayoutColumns, RowsFillAColumnDownThenTheNextAcross) {
  MemorySource src({"NOME"});
  for (int i = 0; i < 120; ++i) src.addRow(Row{"r" + std::to_string(i)});
  Report r;
  BasicReport(r, src);
  r.columns.count = 2;
  r.columns.gap = 4;
  r.detail.items.clear();
  r.detail.add<DBText>(Box{0, 0, 60, 5}, "NOME");
  r.summary.height = 5;
  r.summary.add<Label>(Box{0, 0, 40, 5}, "fim");
  Document d = LayoutReport(r);
  // 54 rows per column on a page: 108 on page 1, the rest on page 2.
  ASSERT_EQ(d.pages.size(), 2u);
  double colW = (210 - 12.7 - 4) / 2;
  EXPECT_NEAR(FindText(d, 0, "r0")->x, 6.35, 1e-9);
  EXPECT_NEAR(FindText(d, 0, "r54")->x, 6.35 + colW + 4, 1e-9);
  EXPECT_NEAR(FindText(d, 0, "r54")->y, FindText(d, 0, "r0")->y, 1e-9);
  EXPECT_EQ(PageOf(d, "r107"), 0);
  EXPECT_EQ(PageOf(d, "r108"), 1);
  EXPECT_NEAR(FindText(d, 1, "r108")->x, 6.35, 1e-9);
  // The summary takes the whole width under the longer column.
  EXPECT_NEAR(FindText(d, 1, "fim")->x, 6.35, 1e-9);
  EXPECT_NEAR(FindText(d, 1, "fim")->y, FindText(d, 1, "r119")->y + 5, 1e-9);
}

TEST(LayoutElements, FormatsVariablesCheckBoxesImagesAndShading) {
  MemorySource src({"VALOR", "DATA", "ACE", "LOGO", "FLAG"});
  QImage logo(8, 4, QImage::Format_RGB32);
  logo.fill(Qt::red);
  QByteArray png;
  {
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
  }
  src.addRow(Row{1234.5, Value::Date(rtl::EncodeDate(2025, 12, 31)), "sNs", BlobValue{png.toStdString()}, "s"});
  src.addRow(Row{-0.004, Value::Date(rtl::EncodeDate(2026, 1, 2)), "", Value{}, "N"});
  Report r;
  r.source = &src;
  r.detail.height = 10;
  auto& v = r.detail.add<DBText>(Box{0, 0, 30, 5}, "VALOR");
  v.displayFormat = "#,0.00;-#,0.00";
  r.detail.add<DBText>(Box{30, 0, 30, 5}, "DATA").displayFormat = "dd/mm/yyyy";
  std::vector<Variable*> flags;
  for (int k = 0; k < 4; ++k) flags.push_back(&r.detail.add<Variable>(Box{60.0 + 10 * k, 0, 10, 5}));
  r.detail.beforePrint = [&] {
    std::string ace = src.field("ACE").asString();
    for (size_t k = 0; k < 4; ++k)
      flags[k]->value = (k < ace.size() && (ace[k] == 'S' || ace[k] == 's')) ? "Sim" : "Não";
  };
  r.detail.add<Image>(Box{110, 0, 20, 10}).field = "LOGO";
  r.detail.add<CheckBox>(Box{140, 0, 4, 4}, "FLAG");
  auto& shade = r.detail.add<Shape>(Box{150, 0, 20, 5});
  shade.fill = 0xFFDDDDDD;
  shade.penWidth = 0;
  Document d = LayoutReport(r);
  EXPECT_EQ(d.texts(0), (std::vector<std::string>{"1.234,50", "31/12/2025", "Sim", "Não", "Sim", "Não", "0,00",
                                                  "02/01/2026", "Não", "Não", "Não", "Não"}));
  std::vector<const DrawItem*> boxes, images, shapes;
  for (const DrawItem& it : d.pages[0].items) {
    if (it.kind == ItemKind::CheckBox) boxes.push_back(&it);
    if (it.kind == ItemKind::Image) images.push_back(&it);
    if (it.kind == ItemKind::Rect) shapes.push_back(&it);
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0]->checked);
  EXPECT_FALSE(boxes[1]->checked);
  ASSERT_EQ(images.size(), 1u);  // the second row has no picture
  EXPECT_EQ(images[0]->image->pixel(0, 0), QColor(Qt::red).rgb());
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0]->fill, 0xFFDDDDDDu);
}

// A number wider than its column prints whole, in a smaller size, inside its
// box: cut at the box, 2.400.000,00 would read 400.000,00; one that does not
// fit even at 6 pt shows marks, never another number. A text keeps its size
// and ends at the last whole letter that fits its box, never half a letter.
TEST(LayoutElements, ANumberWiderThanItsColumnPrintsWholeATextEndsAtAWholeLetter) {
  const std::string agua = "A\xcc\x81GUA MINERAL COM GA\xcc\x81S BOA COLHEITA";  // accents apart from their letters
  MemorySource src({"VALOR", "MOEDA", "QTD", "NOME", "AGUA", "ACENTOS"},
                   {Row{2400000.0, rtl::Currency::FromScaled(1234567891234), int64_t(1234567890),
                        "FORNECEDOR DE NOME COMPRIDO", agua, "ÁÉÍÓÚÇÃÕÂÊÔÀÜ ÁÉÍÓÚÇÃÕÂÊÔÀÜ"}});
  Report r;
  r.source = &src;
  r.detail.height = 5;
  r.summary.height = 5;
  enum class Como { Menor, Marcas, Cortado };
  struct Caso {
    TextElement* e;
    std::string texto;
    Como como;
  };
  auto campo = [&](double x, double w, const char* nome, const char* formato, Align a) {
    auto& t = r.detail.add<DBText>(Box{x, 0, w, 4}, nome);
    t.displayFormat = formato;
    t.align = a;
    return &t;
  };
  auto& var = r.detail.add<Variable>(Box{40, 0, 14, 4});
  var.value = -2400000.0;
  var.displayFormat = "#,0.00;-#,0.00";
  auto& soma = r.summary.add<Calc>(Box{0, 0, 14, 4}, CalcKind::Sum, "VALOR");
  soma.displayFormat = "#,0.00";
  soma.align = Align::Right;
  const Caso casos[] = {
      {campo(0, 14, "VALOR", "#,0.00;-#,0.00", Align::Right), "2.400.000,00", Como::Menor},
      {campo(15, 16, "MOEDA", "#,0.00", Align::Left), "123.456.789,12", Como::Menor},
      {campo(32, 7, "QTD", "#,0", Align::Center), "1.234.567.890", Como::Marcas},
      {&var, "-2.400.000,00", Como::Menor},
      {&soma, "2.400.000,00", Como::Menor},
      {campo(55, 9, "NOME", "", Align::Left), "FORNECEDOR DE NOME COMPRIDO", Como::Cortado},
      {campo(65, 30, "AGUA", "", Align::Left), agua, Como::Cortado},
      {campo(96, 11, "ACENTOS", "", Align::Right), "ÁÉÍÓÚÇÃÕÂÊÔÀÜ ÁÉÍÓÚÇÃÕÂÊÔÀÜ", Como::Cortado},
  };
  Document d = LayoutReport(r);
  TextMetrics tm;
  std::vector<const DrawItem*> textos;
  for (size_t p = 0; p < d.pages.size(); ++p)
    for (const DrawItem& it : d.pages[p].items)
      if (it.kind == ItemKind::Text) textos.push_back(&it);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    ASSERT_GT(tm.width(c.e->font, c.texto), c.e->box.width);
    // Its item stands in its own column.
    auto dele = std::find_if(textos.begin(), textos.end(), [&](const DrawItem* it) {
      return std::abs(it->x - d.pages[0].bodyLeft - c.e->box.left) < 1e-6 && std::abs(it->w - c.e->box.width) < 1e-6;
    });
    ASSERT_NE(dele, textos.end());
    const DrawItem* it = *dele;
    const double largura = tm.width(it->font, it->text);
    EXPECT_GT(largura, 0);
    EXPECT_LE(largura, it->w + 1e-6);
    EXPECT_FALSE(it->clip);
    EXPECT_GE(it->font.size, 6);
    switch (c.como) {
      case Como::Menor:
        EXPECT_EQ(it->text, c.texto);
        EXPECT_LT(it->font.size, c.e->font.size);
        break;
      case Como::Marcas:
        EXPECT_EQ(it->text, std::string(it->text.size(), '#'));
        break;
      case Como::Cortado: {
        EXPECT_EQ(it->font.size, c.e->font.size);
        ASSERT_LT(it->text.size(), c.texto.size());
        EXPECT_EQ(c.texto.substr(0, it->text.size()), it->text);
        // A whole letter: the next one starts right after the cut, and would not fit.
        const QString inteiro = QString::fromStdString(c.texto);
        const QString cortado = QString::fromStdString(it->text);
        EXPECT_EQ(cortado.toStdString(), it->text);  // valid UTF-8
        const QChar seguinte = inteiro[cortado.size()];
        EXPECT_FALSE(seguinte.isMark()) << "the accent of the last letter was cut off";
        EXPECT_GT(tm.width(it->font, it->text + QString(seguinte).toStdString()), it->w);
        break;
      }
    }
  }
}

// A caption wider than its column (a listing's "Código de Barras" over a 22 mm
// column) prints whole, smaller, but never below 6 pt: one too wide even then
// goes on to a second line of its band (at blanks), and what stands under it
// moves down.
// One that fits keeps its font.
TEST(LayoutElements, ACaptionWiderThanItsColumnPrintsWholeNotBelowSixPointsOrOnMoreLines) {
  Report r;
  r.pageHeader.height = 9;
  FontSpec negrito;
  negrito.bold = true;
  TextMetrics tm;
  struct Caso {
    const char* texto;
    double largura;
    int linhas;
  };
  // Wide enough for its first three words at 8 pt, not for the whole at 6.
  const double conta = tm.width(negrito, "Conta histórico para") + 0.5;
  FontSpec seis = negrito;
  seis.size = 6;
  ASSERT_GT(tm.width(seis, "Conta histórico para comissões"), conta);
  const Caso casos[] = {{"Código de Barras", 22, 1},
                        {"Unidade", 10, 1},
                        {"Clas.Fiscal", 12, 1},
                        {"Nome", 20, 1},
                        {"Conta histórico para comissões", conta, 2}};
  double x = 0;
  for (const Caso& c : casos) {
    r.pageHeader.add<Label>(Box{x, 0, c.largura, 4}, c.texto).font = negrito;
    r.pageHeader.add<Label>(Box{x, 4, c.largura, 4}, "x");
    x += c.largura + 2;
  }
  Document d = LayoutReport(r);
  const Page& pg = d.pages[0];
  x = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    std::vector<const DrawItem*> partes;
    const DrawItem* abaixo = nullptr;
    for (const DrawItem& it : pg.items)
      if (it.kind == ItemKind::Text && std::abs(it.x - pg.bodyLeft - x) < 1e-6)
        (it.text == "x" ? abaixo : partes.emplace_back()) = &it;
    x += c.largura + 2;
    ASSERT_EQ(partes.size(), size_t(c.linhas));
    ASSERT_TRUE(abaixo);
    std::string junto;
    for (const DrawItem* it : partes) {
      junto += (junto.empty() ? "" : " ") + it->text;
      EXPECT_LE(tm.width(it->font, it->text), c.largura + 1e-6);
      EXPECT_GE(it->font.size, 6);
      EXPECT_TRUE(it->font.bold);
      EXPECT_LE(it->y + it->h, abaixo->y + 1e-6);  // above what stands under it
    }
    EXPECT_EQ(junto, c.texto);
    if (tm.width(negrito, c.texto) <= c.largura) {
      EXPECT_EQ(partes[0]->font.size, negrito.size);
    } else if (c.linhas == 1) {
      EXPECT_LT(partes[0]->font.size, negrito.size);
    }
  }
}

TEST(LayoutErrors, HeaderAndFooterLeavingNoBodyAreRefused) {
  MemorySource src({"NOME"}, {Row{"x"}});
  Report r;
  BasicReport(r, src);
  r.pageHeader.height = 200;
  r.pageFooter.height = 90;
  EXPECT_THROW(LayoutReport(r), EReportError);
}

}  // namespace
}  // namespace reports
