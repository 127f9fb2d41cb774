// TTable over the engine: orders, search, writes, locks, other processes.
#include "platform/bde/table.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/bde/errors.h"
#include "platform/bde/session.h"
#include "platform/rtl/datetime.h"
#include "table_fixture.h"

namespace bde {
namespace {

using testing::AddCustomer;
using testing::Ints;

// Each test gets a fresh folder holding TbCli and an open cursor t with five rows appended out of
// key order (3, 1, 2, 5, 4); codes 2, 3 and 4 are all named Bola, and only codes 1 to 3 have a
// seller.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeCustomers(dir.path());
    t.DatabaseName = dir.path();
    t.TableName = "TBCLI";
    t.Open();
    AddCustomer(t, 3, "Bola", "Santos", 1);
    AddCustomer(t, 1, "Abacate", "Campinas", 2);
    AddCustomer(t, 2, "Bola", "Campinas", 1);
    AddCustomer(t, 5, "Água", "Santos");
    AddCustomer(t, 4, "Bola", "Santos");
  }
  // Declared before t, so the folder outlives the cursor, since members are destroyed in reverse
  // order.
  rtl_test::TempDir dir;
  TTable t;
};

TEST_F(TableTest, OpensByNameInAnyCaseWithOrWithoutExtensionOrByFullPath) {
  for (const std::string& name : std::vector<std::string>{"tbcli.DB", "TbCli", dir.path() + "/TBCLI.db"}) {
    TTable other;
    // With a full path in TableName, DatabaseName is pointed elsewhere and the table is still
    // found.
    other.DatabaseName = name.front() == '/' ? "/nada" : dir.path();
    other.TableName = name;
    other.Open();
    EXPECT_EQ(other.RecordCount(), 5) << name;
    // TableName keeps the text exactly as it was given.
    EXPECT_EQ(other.TableName, name);
  }
  TTable ordered;  // an order chosen before opening
  ordered.DatabaseName = dir.path();
  ordered.TableName = "TbCli";
  ordered.SetIndexFieldNames("NOM_CLI");
  ordered.Open();
  // Opening with an order already chosen lands on the first row of that order, Abacate.
  EXPECT_EQ(ordered.FieldByName("NOM_CLI")->AsString(), "Abacate");
  ordered.Close();
  ordered.SetIndexFieldNames("VEN_CLI");
  // No index covers VEN_CLI, so Open fails and the table stays closed.
  EXPECT_THROW(ordered.Open(), EDatabaseError);
  EXPECT_FALSE(ordered.Active());
  TTable missing;
  missing.DatabaseName = dir.path();
  missing.TableName = "TbNada";
  EXPECT_THROW(missing.Open(), EDatabaseError);
  EXPECT_FALSE(missing.Active());
}

TEST_F(TableTest, PrimaryOrderAndOrderSwitchKeepingTheRecord) {
  // The rows were appended as 3, 1, 2, 5, 4 but come back in primary-key order.
  EXPECT_EQ(Ints(t, "COD_CLI"), (std::vector<int>{1, 2, 3, 4, 5}));
  t.Locate("COD_CLI", int64_t{4});
  // The field name matches in any case, and the switch keeps code 4 as the current row.
  t.SetIndexFieldNames("nom_cli");
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 4);
  // Non-unique order: ties in primary-key order.
  std::vector<int> byName = Ints(t, "COD_CLI"), bolas;
  // Codes 2 to 4 are the three Bola rows, so keeping only those gives the order of the ties.
  for (int c : byName)
    if (c >= 2 && c <= 4) bolas.push_back(c);
  EXPECT_EQ(byName.front(), 1);
  EXPECT_EQ(bolas, (std::vector<int>{2, 3, 4}));
  t.Locate("COD_CLI", int64_t{5});
  TBookmark five = t.GetBookmark();
  t.SetIndexFieldNames("CID_CLI;NOM_CLI");
  // IndexFieldList holds zero-based field positions: CID_CLI is 2 and NOM_CLI is 1.
  EXPECT_EQ(t.IndexFieldList(), (std::vector<int>{2, 1}));
  t.First();
  t.GotoBookmark(five);  // bookmarks survive an order change
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 5);
  t.SetIndexFieldNames("cid_cli");  // the leading field of CidNom
  // A leading part of a composite index selects the whole index, so both fields are still listed.
  EXPECT_EQ(t.IndexFieldList(), (std::vector<int>{2, 1}));
  EXPECT_THROW(t.SetIndexFieldNames("VEN_CLI"), EDatabaseError);
  // NOM_CLI;CID_CLI is not a leading run of any index's fields, so it is refused.
  EXPECT_THROW(t.SetIndexFieldNames("NOM_CLI;CID_CLI"), EDatabaseError);
  t.SetIndexFieldNames("");
  // An empty list returns to the primary key, field 0.
  EXPECT_EQ(t.IndexFieldList(), (std::vector<int>{0}));
  t.SetIndexName("CidNom");
  EXPECT_EQ(t.IndexFieldList(), (std::vector<int>{2, 1}));
  EXPECT_THROW(t.SetIndexName("Nada"), EDatabaseError);

  t.IndexDefs.Update();
  // The primary index comes first, then the two secondary indexes made by MakeCustomers.
  ASSERT_EQ(t.IndexDefs.Count(), 3);
  EXPECT_EQ(t.IndexDefs[0].Fields, "COD_CLI");
  EXPECT_TRUE(t.IndexDefs[0].Options & ixPrimary);
  // A composite index lists its fields in index order, joined with ';'.
  EXPECT_EQ(t.IndexDefs[2].Fields, "CID_CLI;NOM_CLI");
}

TEST_F(TableTest, SearchWithPartialKeysAndLocateOnUnindexedFields) {
  t.SetIndexFieldNames("CID_CLI;NOM_CLI");
  EXPECT_TRUE(t.FindKey({std::string("Santos")}));  // the first Santos row, after both Campinas
  EXPECT_EQ(t.FieldByName("CID_CLI")->AsString(), "Santos");
  // RecNo counts from 1 in the current order; the two Campinas rows take positions 1 and 2.
  EXPECT_EQ(t.RecNo(), 3);
  t.SetKey();
  t.FieldByName("CID_CLI")->SetAsString("Campinas");
  // GotoKey then matches on CID_CLI alone, whatever NOM_CLI holds in the key buffer.
  t.KeyFieldCount = 1;
  ASSERT_TRUE(t.GotoKey());
  // Within Campinas, Abacate sorts ahead of Bola, so the first match is code 1.
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 1);
  std::vector<int> walk;  // walk while the prefix matches
  while (!t.Eof() && t.FieldByName("CID_CLI")->AsString() == "Campinas") {
    walk.push_back(static_cast<int>(t.FieldByName("COD_CLI")->AsInteger()));
    t.Next();
  }
  EXPECT_EQ(walk, (std::vector<int>{1, 2}));
  t.KeyFieldCount = 0;
  t.FindNearest({std::string("Rio")});
  // No city is Rio, so FindNearest moves to the next key up, Santos.
  EXPECT_EQ(t.FieldByName("CID_CLI")->AsString(), "Santos");
  // FindKey needs an exact match, so the same key returns false.
  EXPECT_FALSE(t.FindKey({std::string("Rio")}));

  // Locate on a field without an index keeps the order.
  EXPECT_TRUE(t.Locate("VEN_CLI", int64_t{2}));
  // Code 1 is the only row whose seller is 2.
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 1);
  EXPECT_EQ(t.IndexFieldList(), (std::vector<int>{2, 1}));
  // loPartialKey matches a prefix, so Ab finds Abacate.
  EXPECT_TRUE(t.Locate("NOM_CLI", std::string("Ab"), loPartialKey));
  // Without loCaseInsensitive the comparison is case-sensitive, so bola does not match Bola.
  EXPECT_FALSE(t.Locate("NOM_CLI", std::string("bola")));
  EXPECT_TRUE(t.Locate("NOM_CLI;CID_CLI", {std::string("bola"), std::string("SANTOS")}, loCaseInsensitive));
  // In the CidNom order the Santos Bola rows come as codes 3 then 4, and the first one is taken.
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 3);
  // Text that is not a number, searched in an integer field, finds nothing; it does not throw.
  EXPECT_FALSE(t.Locate("COD_CLI", std::string("x1")));
}

TEST_F(TableTest, FilterAndRange) {
  // The filter is accepted even with no space between the closing quote and or.
  t.SetFilter("CID_CLI = 'Santos'or NOM_CLI = 'Abacate'");
  t.SetFiltered(true);
  // Only code 2 (Bola, Campinas) fails both tests; Abacate passes on its name.
  EXPECT_EQ(Ints(t, "COD_CLI"), (std::vector<int>{1, 3, 4, 5}));
  // Locate skips rows that the filter hides.
  EXPECT_FALSE(t.Locate("COD_CLI", int64_t{2}));
  // A look-up by the key sees only the visible rows and leaves the cursor.
  EXPECT_TRUE(t.Lookup("COD_CLI", {int64_t{2}}, "COD_CLI").empty());
  t.First();
  // Lookup returns the named fields of the match in the order they are listed.
  EXPECT_EQ(t.Lookup("COD_CLI", {int64_t{5}}, "COD_CLI;CID_CLI"),
            (std::vector<Variant>{int64_t{5}, std::string("Santos")}));
  // The cursor stays on code 1, where First put it.
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 1);
  t.SetFiltered(false);
  t.SetIndexFieldNames("CID_CLI;NOM_CLI");
  // Only the leading field is bounded, so both Campinas rows fall inside the range.
  t.SetRange({std::string("Campinas")}, {std::string("Campinas")});
  EXPECT_EQ(Ints(t, "COD_CLI"), (std::vector<int>{1, 2}));
  // RecordCount counts only the rows inside the range.
  EXPECT_EQ(t.RecordCount(), 2);
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST_F(TableTest, WritesPlaceRowsByKeyAndRaiseOnDuplicates) {
  t.Last();
  // Code 0 sorts before every other code, so the new row comes first.
  AddCustomer(t, 0, "Zero", "X");
  EXPECT_EQ(t.RecNo(), 1);  // the posted row is current, in key order
  t.Append();
  t.FieldByName("COD_CLI")->SetAsInteger(3);
  // Code 3 already exists, and the failed Post leaves the row in insert state so it can be changed
  // or cancelled.
  EXPECT_THROW(t.Post(), EKeyViolation);
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  t.Cancel();
  // Edit that changes the key moves the row.
  t.Locate("COD_CLI", int64_t{0});
  t.Edit();
  t.FieldByName("COD_CLI")->SetAsInteger(9);
  t.Post();
  // Changed from 0 to 9, the row moves to the end of six rows.
  EXPECT_EQ(t.RecNo(), 6);
  // Delete leaves the cursor on the next row.
  t.Locate("COD_CLI", int64_t{2});
  t.Delete();
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 3);
  // Code 2 is gone and code 9 sits last.
  EXPECT_EQ(Ints(t, "COD_CLI"), (std::vector<int>{1, 3, 4, 5, 9}));
  // Text longer than the field is cut.
  t.Locate("COD_CLI", int64_t{1});
  t.Edit();
  t.FieldByName("CID_CLI")->SetAsString("Campinas do Sul de Minas Gerais");
  t.Post();
  // CID_CLI is A20, so only the first 20 characters are kept.
  EXPECT_EQ(t.FieldByName("CID_CLI")->AsString(), "Campinas do Sul de M");
  t.Edit();
  t.FieldByName("NOM_CLI")->SetAsString("Ωmega");  // not in the code page
  // A character the table's code page cannot hold makes Post throw.
  EXPECT_THROW(t.Post(), EDatabaseError);
  t.Cancel();
}

// Closing gives up an unposted Append or Edit: nothing of it reaches the file
// (after a rolled-back transaction it would be written outside it).
TEST_F(TableTest, CloseDropsUnpostedChanges) {
  t.Append();
  t.FieldByName("COD_CLI")->SetAsInteger(8);
  t.FieldByName("NOM_CLI")->SetAsString("Oito");
  t.Close();
  t.Open();
  ASSERT_TRUE(t.Locate("COD_CLI", int64_t{1}));
  t.Edit();
  t.FieldByName("NOM_CLI")->SetAsString("Mudado");
  t.Close();
  t.Open();
  // Still five codes, so the appended code 8 never reached the file.
  EXPECT_EQ(Ints(t, "COD_CLI"), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(t.Locate("COD_CLI", int64_t{1}));
  // The edited name was not written either.
  EXPECT_EQ(t.FieldByName("NOM_CLI")->AsString(), "Abacate");
}

TEST_F(TableTest, RecordLocksBetweenTwoCursorsOfOneProcess) {
  TTable other;
  other.DatabaseName = dir.path();
  other.TableName = "TbCli.db";
  other.Open();
  t.Locate("COD_CLI", int64_t{2});
  t.Edit();
  other.Locate("COD_CLI", int64_t{2});
  // t is editing code 2, so a second cursor in the same process cannot lock it, and the failure
  // leaves that cursor browsing.
  EXPECT_THROW(other.Edit(), ERecordLocked);
  EXPECT_EQ(other.State(), TDataSetState::dsBrowse);
  // Delete needs the same record lock and fails the same way.
  EXPECT_THROW(other.Delete(), ERecordLocked);
  other.Locate("COD_CLI", int64_t{3});
  other.Edit();  // another row is free
  other.Cancel();
  // Edit then Append: an unmodified edit is cancelled, which frees the lock.
  t.Append();
  other.Locate("COD_CLI", int64_t{2});
  other.Edit();
  other.FieldByName("NOM_CLI")->SetAsString("Bola 2");
  other.Post();
  t.Cancel();
  // Edit re-reads the row as stored now.
  t.Locate("COD_CLI", int64_t{2});
  other.Edit();
  other.FieldByName("NOM_CLI")->SetAsString("Bola 3");
  other.Post();
  t.Edit();
  EXPECT_EQ(t.FieldByName("NOM_CLI")->AsString(), "Bola 3");
  t.Cancel();
}

TEST_F(TableTest, LocksAndRowsOfAnotherProcess) {
  const std::string folder = dir.path();
  {
    rtl_test::HeldByChild child([&] {
      auto* c = new TTable;  // kept until the child exits
      c->DatabaseName = folder;
      c->TableName = "TbCli";
      c->Open();
      if (!c->Locate("COD_CLI", int64_t{5})) return false;
      c->Edit();
      return true;
    });
    ASSERT_TRUE(child.ready());
    t.Locate("COD_CLI", int64_t{5});
    // The lock is held by another process, and Edit here still sees it and throws.
    EXPECT_THROW(t.Edit(), ERecordLocked);
  }  // the child ends: its lock dies with it
  t.Edit();
  t.Cancel();

  int rc = rtl_test::RunInChild([&] {
    TTable c;
    c.DatabaseName = folder;
    c.TableName = "TbCli";
    c.Open();
    AddCustomer(c, 7, "Outro", "Remoto");
    // The appended row is written to the file before the child returns, so the parent can read it.
    c.FlushBuffers();
    return true;
  });
  ASSERT_EQ(rc, 0);
  // Refresh reads the table again, so the other process's row is counted.
  t.Refresh();
  EXPECT_EQ(t.RecordCount(), 6);
  EXPECT_TRUE(t.Locate("COD_CLI", int64_t{7}));
  EXPECT_EQ(t.FieldByName("CID_CLI")->AsString(), "Remoto");
}

// A row another cursor deletes under this one: Next goes on to the row that
// followed it and Prior back to the one before, wherever the rows moved to.
// Codes kept as text, in the order of their numbers while the numeric order
// is on: walks, searches, bookmarks, writes of this and another cursor, ranges.
TEST(TableNumericOrder, CodesOfDigitsComeInTheOrderOfTheirNumbers) {
  rtl_test::TempDir dir;
  // CDR is field 1, so {{1}, ""} is a one-field index on it.
  testing::MakeTable(dir.path() + "/Codigos.db",
                     {{"COD", testing::FieldType::Long, 4}, {"CDR", testing::FieldType::Alpha, 20}}, 1, {{{1}, ""}});
  TTable t, outra;
  for (TTable* x : {&t, &outra}) {
    x->DatabaseName = dir.path();
    x->TableName = "Codigos";
    x->Open();
  }
  // One counter serves both cursors' inserts, so every row gets a new key.
  int cod = 0;
  auto inclui = [&](TTable& x, const std::string& cdr) {
    x.Append();
    x.FieldByName("COD")->SetAsInteger(++cod);
    // An empty code leaves CDR blank.
    if (!cdr.empty()) x.FieldByName("CDR")->SetAsString(cdr);
    x.Post();
  };
  for (const char* c : {"10", "1", "101", "2", "100", "", "ABC", "007", "7", "20", "3", "A1"}) inclui(t, c);
  auto codigos = [](TTable& x) {
    std::vector<std::string> v;
    for (x.First(); !x.Eof(); x.Next()) v.push_back(x.FieldByName("CDR")->AsString());
    return v;
  };
  auto atual = [&] { return t.FieldByName("CDR")->AsString(); };
  using V = std::vector<std::string>;
  t.SetIndexFieldNames("CDR");
  // In plain text order the blank comes first and codes compare character by character, so 100
  // sorts before 2.
  EXPECT_EQ(codigos(t), (V{"", "007", "1", "10", "100", "101", "2", "20", "3", "7", "A1", "ABC"}));
  ASSERT_TRUE(t.Locate("CDR", std::string("20")));
  t.SetNumericOrder("cdr");
  EXPECT_EQ(atual(), "20");  // the row stays current
  // Codes made only of digits sort by value, with ties by text (007 before 7); the blank stays
  // first, and codes with letters follow in text order.
  const V numerica{"", "1", "2", "3", "007", "7", "10", "20", "100", "101", "A1", "ABC"};
  EXPECT_EQ(codigos(t), numerica);
  V inversa;
  for (t.Last(); !t.Bof(); t.Prior()) inversa.push_back(atual());
  EXPECT_EQ(inversa, V(numerica.rbegin(), numerica.rend()));

  // Searches: (exact key, found, row) and (nearest key, row) and (locate, partial, row).
  for (auto [chave, achou, linha] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"7", true, "7"}, {"007", true, "007"}, {"100", true, "100"}, {"A1", true, "A1"}, {"8", false, ""}}) {
    SCOPED_TRACE(chave);
    // 007 and 7 are separate keys even though they have the same value, and 8 is absent.
    EXPECT_EQ(t.FindKey({chave}), achou);
    if (achou) {
      EXPECT_EQ(atual(), linha);
    }
  }
  for (auto [chave, linha] : std::vector<std::pair<std::string, std::string>>{
           {"8", "10"}, {"05", "007"}, {"11", "20"}, {"101", "101"}, {"999", "A1"}, {"AB", "ABC"}, {"0", "1"}}) {
    SCOPED_TRACE(chave);
    // 8 lands on 10, the next value up; 05 is worth 5 and lands on 007; 999 is past every number
    // and lands on A1; 0 lands on 1.
    t.FindNearest({chave});
    EXPECT_EQ(atual(), linha);
  }
  for (auto [chave, parcial, linha] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"1", true, "1"}, {"10", true, "10"}, {"a", false, ""}, {"0", true, "007"}, {"2", false, "2"}}) {
    SCOPED_TRACE(chave);
    // A partial key matches a text prefix and takes the first such row in numeric order, so 10
    // finds 10 ahead of 100 and 101; a matches nothing because the search is exact and
    // case-sensitive.
    const bool achou = t.Locate("CDR", chave, parcial ? TLocateOptions(loPartialKey) : TLocateOptions(0));
    EXPECT_EQ(achou, !linha.empty());
    if (achou) {
      EXPECT_EQ(atual(), linha);
    }
  }
  ASSERT_TRUE(t.Locate("CDR", std::string("20")));
  const TBookmark b = t.GetBookmark();
  t.First();
  t.GotoBookmark(b);
  EXPECT_EQ(atual(), "20");

  // Writes land the row in its place and keep it current.
  inclui(t, "5");
  EXPECT_EQ(atual(), "5");
  // 5 falls after blank, 1, 2 and 3, so it is fifth.
  EXPECT_EQ(t.RecNo(), 5);
  ASSERT_TRUE(t.Locate("CDR", std::string("101")));
  t.Edit();
  // Changed from 101 to 4, the row moves ahead of 5 and takes fifth place.
  t.FieldByName("CDR")->SetAsString("4");
  t.Post();
  EXPECT_EQ(atual(), "4");
  EXPECT_EQ(t.RecNo(), 5);
  ASSERT_TRUE(t.Locate("CDR", std::string("ABC")));
  t.Delete();
  // The other cursor adds this row, and t finds it in place on its next walk.
  inclui(outra, "6");  // another cursor's row
  EXPECT_EQ(codigos(t), (V{"", "1", "2", "3", "4", "5", "6", "007", "7", "10", "20", "100", "A1"}));

  // A range of the index, in the numeric order within it.
  t.SetRange({std::string("1")}, {std::string("3")});
  // The bounds compare as text, so 10, 20 and 100 fall between 1 and 3, while 007 and 4 to 7 fall
  // outside; inside the range the rows still come in numeric order.
  EXPECT_EQ(codigos(t), (V{"1", "2", "3", "10", "20", "100"}));
  t.CancelRange();
  t.SetNumericOrder("");
  // Once the numeric order is off, plain text order returns.
  EXPECT_EQ(codigos(t), (V{"", "007", "1", "10", "100", "2", "20", "3", "4", "5", "6", "7", "A1"}));
}

TEST_F(TableTest, NextAndPriorFromARowDeletedElsewhere) {
  TTable other;
  other.DatabaseName = dir.path();
  other.TableName = "TbCli";
  other.Open();
  for (int step : {1, -1}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(t.Locate("COD_CLI", int64_t{3}));
    ASSERT_TRUE(other.Locate("COD_CLI", int64_t{3}));
    other.Delete();
    AddCustomer(other, 0, "Antes", "Longe");  // shifts every row by one
    t.MoveBy(step);
    // From the deleted code 3, MoveBy reaches its key neighbour, 4 going forward or 2 going back,
    // even though row 0 now comes before them.
    EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), step > 0 ? 4 : 2);
    EXPECT_FALSE(t.Eof());
    EXPECT_FALSE(t.Bof());
    ASSERT_TRUE(other.Locate("COD_CLI", int64_t{0}));
    other.Delete();
    // This puts the table back as it was before the other direction is tried.
    AddCustomer(other, 3, "Bola", "Santos", 1);
  }
  ASSERT_TRUE(t.Locate("COD_CLI", int64_t{5}));
  ASSERT_TRUE(other.Locate("COD_CLI", int64_t{5}));
  other.Delete();
  t.Next();  // the last row went: nothing follows
  EXPECT_TRUE(t.Eof());
  // At Eof the cursor keeps showing the last row, code 4.
  EXPECT_EQ(t.FieldByName("COD_CLI")->AsInteger(), 4);
  ASSERT_TRUE(t.Locate("COD_CLI", int64_t{2}));
  ASSERT_TRUE(other.Locate("COD_CLI", int64_t{2}));
  other.Delete();
  EXPECT_THROW(t.Edit(), EDatabaseError);  // never the row that took its place
  // Codes 5 and 2 are gone, and code 3 was put back after each pass.
  EXPECT_EQ(Ints(other, "COD_CLI"), (std::vector<int>{1, 3, 4}));
}

// Another process adds and deletes rows past ours while this one walks the
// table: each move counts the rows and then reads one, and a delete between
// the two must not fail the move. Rows 1-5 never move, so every walk starts
// with them and the keys it sees always rise.
TEST_F(TableTest, WalksNeverFailWhileAnotherProcessDeletesRows) {
  const std::string folder = dir.path();
  // The pipe only signals the end: once every write end is closed, the read end reports ready.
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(pipeFd[0]);
    int rc = 0;
    try {
      TTable c;
      c.DatabaseName = folder;
      c.TableName = "TbCli";
      c.Open();
      // Codes 100 to 119 all sort after 5, so the parent's rows 1 to 5 keep their places.
      for (int round = 0; round < 150; ++round) {
        for (int k = 100; k < 120; ++k) AddCustomer(c, k, "Passa", "Longe");
        while (c.Locate("CID_CLI", Variant(std::string("Longe")))) c.Delete();
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
      rc = 1;
    }
    ::close(pipeFd[1]);  // the reader stops when this closes
    // _exit leaves the forked child without running atexit handlers or gtest teardown.
    _exit(rc);
  }
  ::close(pipeFd[1]);
  int walks = 0;
  std::string failure;
  for (;;) {
    pollfd p{pipeFd[0], POLLIN, 0};
    // With a zero timeout, poll only checks and never waits.
    if (poll(&p, 1, 0) > 0) break;
    try {
      std::vector<int> seen = Ints(t, "COD_CLI");
      ++walks;
      // The first five codes must be 1 to 5, and the walk must rise strictly: sorted, with no
      // equal neighbours.
      if (seen.size() < 5 || std::vector<int>(seen.begin(), seen.begin() + 5) != std::vector<int>{1, 2, 3, 4, 5} ||
          !std::is_sorted(seen.begin(), seen.end()) || std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
        failure = "walk " + std::to_string(walks) + " saw the rows out of order:";
        for (int k : seen) failure += " " + std::to_string(k);
      }
      t.Last();
      if (!t.Locate("COD_CLI", int64_t{5})) failure = "row 5 not found";
    } catch (const std::exception& e) {
      failure = std::string("walk ") + std::to_string(walks) + ": " + e.what();
    }
    // The first failure ends the loop, so its message is kept.
    if (!failure.empty()) break;
  }
  ::close(pipeFd[0]);
  int status = 0;
  // This collects the writer, which may still be running if a walk failed early.
  waitpid(writer, &status, 0);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(walks, 0);
}

TEST_F(TableTest, ExclusiveOpenRefusesAndIsRefused) {
  TTable ex;
  ex.DatabaseName = dir.path();
  ex.TableName = "TbCli";
  ex.Exclusive = true;
  EXPECT_THROW(ex.Open(), ETableLocked);  // t has it open
  t.Close();
  ex.Open();
  // While ex holds the table exclusively, no other open succeeds.
  EXPECT_THROW(t.Open(), ETableLocked);
  ex.EmptyTable();
  EXPECT_TRUE(ex.IsEmpty());
  ex.Close();
  t.Open();
  EXPECT_THROW(t.EmptyTable(), EDatabaseError);  // not exclusive
}

TEST(TableTypes, EveryWrittenTypeReadsBack) {
  rtl_test::TempDir dir;
  // COD is the only key field, and the second row sets only COD, so most of its fields stay blank.
  testing::MakeTable(dir.path() + "/TbTipos.db",
                     {{"COD", paradox::FieldType::Short, 2},
                      {"NOME", paradox::FieldType::Alpha, 10},
                      {"VALOR", paradox::FieldType::Money, 8},
                      {"QTD", paradox::FieldType::Number, 8},
                      {"DATA", paradox::FieldType::Date, 4},
                      {"HORA", paradox::FieldType::Time, 4},
                      {"MOMENTO", paradox::FieldType::Timestamp, 8},
                      {"ATIVO", paradox::FieldType::Logical, 1},
                      {"OBS", paradox::FieldType::Memo, 10},
                      {"LOGO", paradox::FieldType::Graphic, 10},
                      {"SEQ", paradox::FieldType::AutoInc, 4}},
                     1);
  TTable t;
  t.DatabaseName = dir.path();
  t.TableName = "TbTipos";
  t.Open();
  // A Money field shows up as ftCurrency, and the field name matches in any case.
  EXPECT_EQ(t.FieldByName("valor")->DataType(), TFieldType::ftCurrency);
  EXPECT_EQ(t.FindAutoIncField(), t.FieldByName("SEQ"));
  rtl::TDateTime when = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 0);
  // The logo string contains NUL bytes, so its length of 11 is passed explicitly; the memo is
  // longer than the field's declared size of 10.
  std::string memo(3000, 'x'), logo("\x89PNG\r\n\x1a\n\0\1\2", 11);
  t.Append();
  t.FieldByName("COD")->SetAsInteger(1);
  t.FieldByName("NOME")->SetAsString("Ação");
  t.FieldByName("VALOR")->SetAsCurrency(rtl::Currency::FromScaled(12345));
  t.FieldByName("QTD")->SetAsFloat(2.5);
  t.FieldByName("DATA")->SetAsDateTime(when);
  // HORA gets only the time part, and DATA, given the full moment, reads back as the date alone.
  t.FieldByName("HORA")->SetAsDateTime(rtl::TimeOf(when));
  t.FieldByName("MOMENTO")->SetAsDateTime(when);
  t.FieldByName("ATIVO")->SetAsBoolean(true);
  t.FieldByName("OBS")->SetAsString(memo);
  t.FieldByName("LOGO")->SetAsString(logo);
  t.Post();
  t.Append();
  t.FieldByName("COD")->SetAsInteger(2);
  t.Post();
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("NOME")->AsString(), "Ação");
  EXPECT_EQ(t.FieldByName("VALOR")->AsCurrency(), rtl::Currency::FromScaled(12345));
  // FromScaled(12345) reads back with four decimal places and a comma separator.
  EXPECT_EQ(t.FieldByName("VALOR")->AsString(), "1,2345");
  EXPECT_DOUBLE_EQ(t.FieldByName("QTD")->AsFloat(), 2.5);
  EXPECT_EQ(t.FieldByName("DATA")->AsDateTime(), rtl::DateOf(when));
  // The time values are compared to within 1e-8 of a day, not exactly.
  EXPECT_NEAR(t.FieldByName("HORA")->AsDateTime(), rtl::TimeOf(when), 1e-8);
  EXPECT_NEAR(t.FieldByName("MOMENTO")->AsDateTime(), when, 1e-8);
  EXPECT_TRUE(t.FieldByName("ATIVO")->AsBoolean());
  EXPECT_EQ(t.FieldByName("OBS")->AsString(), memo);
  EXPECT_EQ(t.FieldByName("LOGO")->AsString(), logo);
  EXPECT_EQ(t.FieldByName("SEQ")->AsInteger(), 1);
  t.Next();
  for (const char* blank : {"NOME", "VALOR", "DATA", "MOMENTO", "OBS", "LOGO"}) {
    // Unset fields read as null and as empty text.
    EXPECT_TRUE(t.FieldByName(blank)->IsNull()) << blank;
    EXPECT_EQ(t.FieldByName(blank)->AsString(), "") << blank;
  }
  // A null money field reads as 0 when taken as a float.
  EXPECT_EQ(t.FieldByName("VALOR")->AsFloat(), 0);
  // The AutoInc field gave the second row 2.
  EXPECT_EQ(t.FieldByName("SEQ")->AsInteger(), 2);
}

}  // namespace
}  // namespace bde
