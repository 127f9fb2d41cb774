/*
 * Checks the filter expressions of TClientDataSet: which rows each text keeps, how RecordCount,
 * Locate and navigation honour an active filter, and which texts are refused. Each test starts
 * from the DefaultItems sample. The expected COD_ITE codes follow the dataset's row order, which
 * is why {3, 1, 2, 5} is not sorted.
 */
#include "platform/bde/filter.h"

#include <gtest/gtest.h>

#include "platform/bde/errors.h"
#include "sample_dataset.h"

namespace bde {
namespace {

using testing::Codes;

TEST(Filter, ExpressionsSelectTheirRows) {
  TClientDataSet ds;
  testing::FillItems(ds, testing::DefaultItems());
  // Filtered is switched on before any text, so each SetFilter below takes effect at once.
  ds.SetFiltered(true);
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"tip_ite = '1'or tip_ite = '2'", {3, 1, 2, 5}},
      {"TIP_ITE='1'AND(COD_ITE>2)", {3, 5}},
      {"not (tip_ite = '1')", {2, 4}},
      {"PRE_ITE >= 0.5 and PRE_ITE < 50", {3, 4}},
      {"NOM_ITE = \"Porca\"", {5}},
      {"NOM_ITE = 'porca'", {}},
      {"NOM_ITE = 'P*'", {3, 5}},
      {"COD_ITE <> 3 AND COD_ITE <= 4", {1, 2, 4}},
      {"DAT_ITE IS NULL AND cod_ite = -1 OR cod_ite = 4", {4}},
      {"COD_ITE = 'abc'", {}},
  };
  // Each text replaces the previous one. Note that 'porca' matches nothing (comparison keeps
  // case), 'P*' acts as a prefix, and comparing an integer with 'abc' keeps no row rather than
  // raising.
  for (const auto& [text, codes] : cases) {
    ds.SetFilter(text);
    EXPECT_EQ(Codes(ds), codes) << text;
  }
  // With case folding on, 'porca' now matches "Porca".
  ds.FilterCaseInsensitive = true;
  ds.SetFilter("NOM_ITE = 'porca'");
  EXPECT_EQ(Codes(ds), (std::vector<int>{5}));
}

TEST(Filter, NavigationLocateAndCountsRespectTheFilter) {
  TClientDataSet ds;
  testing::FillItems(ds, testing::DefaultItems());
  ds.SetFilter("TIP_ITE = '1'");
  ds.SetFiltered(true);
  // Three rows have TIP_ITE '1': codes 3, 1 and 5 in that order.
  EXPECT_EQ(ds.RecordCount(), 3);
  // Code 2 exists but the filter hides it, so Locate fails.
  EXPECT_FALSE(ds.Locate("COD_ITE", int64_t{2}));
  EXPECT_TRUE(ds.Locate("COD_ITE", int64_t{5}));
  // RecNo counts visible rows only: code 5 is the third.
  EXPECT_EQ(ds.RecNo(), 3);
  // A row edited out of the filter: the next move continues from where it stood.
  ds.First();
  // The second visible row is code 1.
  ds.Next();  // code 1
  ds.Edit();
  ds.FieldByName("TIP_ITE")->SetAsString("2");
  ds.Post();
  // After the Post, row 1 no longer passes the filter; Next goes on from where it stood to code 5
  // instead of restarting.
  ds.Next();
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 5);
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(Filter, BadTextsAreRefused) {
  // The texts are: a missing right side, a missing left side, an unclosed parenthesis, a dangling
  // or, arithmetic, and an unterminated quote.
  for (const char* bad : {"TIP_ITE =", "= '1'", "(TIP_ITE = '1'", "TIP_ITE = '1' or", "TIP_ITE + 1", "'abc"})
    EXPECT_THROW(FilterExpr::Parse(bad), EDatabaseError) << bad;
  TClientDataSet ds;
  testing::FillItems(ds, testing::DefaultItems());
  // SetFilter accepts an unknown field; the check happens only when the filter is switched on.
  ds.SetFilter("NAO_EXISTE = 1");
  EXPECT_THROW(ds.SetFiltered(true), EFieldNotFound);
}

}  // namespace
}  // namespace bde
