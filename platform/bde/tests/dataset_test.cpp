// The dataset state machine and cursor, through the in-memory dataset.
#include "platform/bde/dataset.h"

#include <gtest/gtest.h>

#include "platform/bde/client_dataset.h"
#include "platform/bde/errors.h"
#include "sample_dataset.h"

namespace bde {
namespace {

using testing::Codes;
using testing::DefaultItems;
using testing::FillItems;

// Each test gets a fresh TClientDataSet filled with DefaultItems; with no index set, rows keep
// insertion order, codes 3, 1, 2, 5, 4.
class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override { FillItems(ds, DefaultItems()); }
  TClientDataSet ds;
};

TEST_F(DataSetTest, NavigatesBothWaysWithBofEofAndRecNo) {
  EXPECT_EQ(Codes(ds), (std::vector<int>{3, 1, 2, 5, 4}));
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 5);
  std::vector<int> back;
  // The row is read before Prior, and Bof becomes true only after Prior from the first row, so all
  // five rows are collected.
  for (; !ds.Bof(); ds.Prior()) back.push_back(static_cast<int>(ds.FieldByName("cod_ite")->AsInteger()));
  EXPECT_EQ(back, (std::vector<int>{4, 5, 2, 1, 3}));
  ds.First();
  // MoveBy returns the rows actually moved: from row 1, three moves reach row 4; from there a
  // request for 10 moves only 1.
  EXPECT_EQ(ds.MoveBy(3), 3);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(ds.MoveBy(10), 1);  // stops on the last row
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_FALSE(ds.IsEmpty());
}

TEST_F(DataSetTest, OrderChangeKeepsTheRecordAndTiesKeepInsertionOrder) {
  ds.Locate("COD_ITE", int64_t{2});
  // Code 2 stays current; the three type-"1" rows keep insertion order (3, 1, 5), so code 2
  // becomes row 4.
  ds.SetIndexFieldNames("tip_ite");  // "1" x3 in the order they were added
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 2);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(Codes(ds), (std::vector<int>{3, 1, 5, 2, 4}));
  ds.SetIndexFieldNames("NOM_ITE");  // Portuguese order: Água before Arruela
  EXPECT_EQ(Codes(ds), (std::vector<int>{4, 1, 2, 3, 5}));
  // An unknown field raises EFieldNotFound rather than a plain EDatabaseError.
  EXPECT_THROW(ds.SetIndexFieldNames("NAO_EXISTE"), EFieldNotFound);
}

TEST_F(DataSetTest, BookmarksSurviveOrderChangesAndDeletes) {
  ds.Locate("COD_ITE", int64_t{5});
  TBookmark b = ds.GetBookmark();
  ds.SetIndexFieldNames("COD_ITE");
  ds.First();
  ds.Delete();  // code 1
  // After deleting code 1 in code order, the rows are 2, 3, 4, 5, so the bookmark of code 5 now
  // leads to row 4.
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 5);
  EXPECT_EQ(ds.RecNo(), 4);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
}

TEST_F(DataSetTest, DeleteLeavesTheCursorOnTheNextRow) {
  ds.SetIndexFieldNames("COD_ITE");
  ds.First();
  // Delete the odd codes without Next after a delete, as the system's loops do.
  while (!ds.Eof()) {
    if (ds.FieldByName("COD_ITE")->AsInteger() % 2)
      ds.Delete();
    else
      ds.Next();
  }
  EXPECT_EQ(Codes(ds), (std::vector<int>{2, 4}));
  ds.Last();
  ds.Delete();  // the last row: the cursor goes to the new last row
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 2);
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, LocateIsCaseSensitiveByDefaultWithOptionsAndConversions) {
  EXPECT_FALSE(ds.Locate("nom_ite", std::string("porca")));
  EXPECT_TRUE(ds.Locate("nom_ite", std::string("porca"), loCaseInsensitive));
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 5);
  EXPECT_TRUE(ds.Locate("NOM_ITE", std::string("Ins"), loPartialKey));
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 2);
  // Several fields; a text for an integer field is converted.
  EXPECT_TRUE(ds.Locate("TIP_ITE;COD_ITE", {std::string("1"), std::string("5")}));
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Porca");
  // A text that is no integer finds nothing and leaves the cursor.
  EXPECT_FALSE(ds.Locate("COD_ITE", std::string("abc")));
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Porca");
  EXPECT_EQ(ds.Lookup("COD_ITE", {int64_t{1}}, "NOM_ITE;TIP_ITE"),
            (std::vector<Variant>{std::string("Arruela"), std::string("1")}));
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Porca");  // Lookup does not move
}

TEST_F(DataSetTest, KeyedSearchWithPartialKeys) {
  ds.SetIndexFieldNames("TIP_ITE;NOM_ITE");
  // One value on a two-field index matches on the leading field only.
  EXPECT_TRUE(ds.FindKey({std::string("1")}));  // first row of type 1 in index order
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Arruela");
  EXPECT_TRUE(ds.FindKey({std::string("1"), std::string("Porca")}));
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 5);
  EXPECT_FALSE(ds.FindKey({std::string("9")}));
  // No row is exactly ("2", "A"), so FindNearest takes the first row at or after it in index
  // order.
  ds.FindNearest({std::string("2"), std::string("A")});
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Instalação");
  ds.SetKey();
  ds.FieldByName("TIP_ITE")->SetAsString("3");
  // Limits GotoKey to the first index field; it is reset below so later searches use every key
  // field.
  ds.KeyFieldCount = 1;
  EXPECT_TRUE(ds.GotoKey());
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 4);
  ds.KeyFieldCount = 0;
  ds.SetIndexFieldNames("");
  // An empty IndexFieldNames leaves no index, so keyed searches raise.
  EXPECT_THROW(ds.FindKey({int64_t{1}}), EDatabaseError);  // no index
}

TEST_F(DataSetTest, EditThenAppendPostsAModifiedEditAndCancelsAnUnmodifiedOne) {
  ds.Locate("COD_ITE", int64_t{1});
  ds.Edit();
  ds.FieldByName("NOM_ITE")->SetAsString("Arruela lisa");
  // A modified edit is posted before the insert starts; the count of 6 below is the 5 rows plus
  // code 6.
  ds.Append();  // posts the edit first
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  ds.FieldByName("COD_ITE")->SetAsInteger(6);
  ds.Post();
  EXPECT_TRUE(ds.Locate("COD_ITE", int64_t{1}));
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Arruela lisa");
  ds.Edit();
  ds.Append();  // nothing changed: the edit is cancelled
  ds.Cancel();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 6);
  // Navigation posts too.
  ds.Edit();
  ds.FieldByName("TIP_ITE")->SetAsString("9");
  // Moving while editing posts the change, so the new type can be found afterwards.
  ds.Next();
  EXPECT_TRUE(ds.Locate("TIP_ITE", std::string("9")));
}

TEST_F(DataSetTest, CancelRestoresAndStateRules) {
  ds.Locate("COD_ITE", int64_t{2});
  ds.Edit();
  ds.FieldByName("NOM_ITE")->SetAsString("Outro");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NOM_ITE")->AsString(), "Instalação");
  EXPECT_THROW(ds.FieldByName("NOM_ITE")->SetAsString("x"), EDatabaseError);  // browse
  ds.Append();
  ds.Cancel();
  // Cancelling an append returns to the row that was current before it.
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 2);  // back on the row before Append
  ds.FieldByName("COD_ITE")->Required = true;
  ds.Append();
  // With the required code left null, Post raises and the dataset stays in insert state, so Cancel
  // is still needed.
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);  // a failed post keeps the state
  ds.Cancel();
  // Edit of an empty dataset appends.
  ds.EmptyDataSet();
  ds.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
}

TEST_F(DataSetTest, EventsAndObservers) {
  std::vector<std::string> log;
  ds.BeforePost = [&](TDataSet& d) { log.push_back("before:" + d.FieldByName("NOM_ITE")->AsString()); };
  ds.AfterPost = [&](TDataSet&) { log.push_back("after"); };
  int scrolls = 0, changes = 0;
  int id = ds.AddObserver([&](TDataSet&, TDataEvent e) {
    if (e == TDataEvent::deScroll) ++scrolls;
    if (e == TDataEvent::deDataSetChange) ++changes;
  });
  ds.Next();
  EXPECT_EQ(scrolls, 1);
  ds.DisableControls();
  // Between DisableControls and EnableControls, neither scrolls nor the post notify observers;
  // EnableControls then sends one deDataSetChange.
  for (ds.First(); !ds.Eof(); ds.Next()) {
  }
  ds.Edit();
  ds.FieldByName("NOM_ITE")->SetAsString("X");
  ds.Post();
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"before:X", "after"}));
  ds.RemoveObserver(id);
  ds.Next();
  EXPECT_EQ(scrolls, 1);

  bool opened = false;
  TClientDataSet other;
  // AfterOpen runs inside FillItems, so the display format is set before the value is shown; the
  // expected text groups thousands with a dot and decimals with a comma.
  other.AfterOpen = [&](TDataSet& d) {
    opened = true;
    d.FieldByName("PRE_ITE")->DisplayFormat = "#,0.00;-#,0.00";
  };
  FillItems(other, {{1, "A", "1", 1234.5}});
  EXPECT_TRUE(opened);
  EXPECT_EQ(other.FieldByName("PRE_ITE")->DisplayText(), "1.234,50");
}

TEST_F(DataSetTest, GetRowReadsWithoutMoving) {
  ds.SetIndexFieldNames("COD_ITE");
  ds.Locate("COD_ITE", int64_t{3});
  Row row;
  // Positions are counted from 0 in the current order: position 4 is code 5 and position 5 is past
  // the end.
  ASSERT_TRUE(ds.GetRow(4, row));
  EXPECT_EQ(std::get<int64_t>(row[0]), 5);
  EXPECT_FALSE(ds.GetRow(5, row));
  EXPECT_EQ(ds.FieldByName("COD_ITE")->AsInteger(), 3);
  ds.Edit();
  ds.FieldByName("NOM_ITE")->SetAsString("Editado");
  // Position 2 is the row being edited, so GetRow returns the unposted value.
  ASSERT_TRUE(ds.GetRow(2, row));
  EXPECT_EQ(std::get<std::string>(row[1]), "Editado");
}

TEST(ClientDataSet, CopyFromTakesTheVisibleRows) {
  TClientDataSet src, copy;
  FillItems(src, DefaultItems());
  src.SetFilter("TIP_ITE = '1'");
  src.SetFiltered(true);
  // Only rows passing the filter are copied, and field definitions such as the name size of 20 go
  // with them.
  copy.CopyFrom(src);
  EXPECT_EQ(Codes(copy), (std::vector<int>{3, 1, 5}));
  EXPECT_EQ(copy.FieldByName("NOM_ITE")->Size(), 20);
  TClientDataSet none;
  // CreateDataSet on a dataset with no fields defined raises.
  EXPECT_THROW(none.CreateDataSet(), EDatabaseError);
}

}  // namespace
}  // namespace bde
