// ChamaRoredez: loads the library once from its folder and calls the export
// that matches the dataset's class.
#include "roredez/binding/ChamaRoredez.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "fixture.h"
#include "platform/bde/client_dataset.h"
#include "platform/bde/query.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace roredez {
namespace {

// A dataset of none of the known classes.
class OtherDataSet : public bde::TDataSet {
 protected:
  // The single integer field gives Call a Fields(0) to pass as the key field.
  void InternalOpen() override { AddField("COD", bde::TFieldType::ftInteger); }
  void InternalClose() override {}
  int64_t InternalRecordCount() override { return 0; }
  void InternalReadRow(int64_t, bde::Row&) override {}
  bde::TBookmark InternalBookmark(int64_t pos, const bde::Row&) override { return std::to_string(pos); }
  int64_t InternalFindBookmark(const bde::TBookmark&) override { return -1; }
  int64_t InternalInsert(bde::Row&) override { return 0; }
  int64_t InternalUpdate(int64_t pos, const bde::Row&, bde::Row&) override { return pos; }
  void InternalDelete(int64_t, const bde::Row&) override {}
};

// Forgetting the loaded library in every SetUp makes each test start unloaded, so LoadCount
// differences are per test.
class BindingTest : public testing::SellersTest {
 protected:
  void SetUp() override {
    SellersTest::SetUp();
    binding::ForgetLibraryForTests();
  }
  void TearDown() override { binding::SetLibraryFolder(""); }
  // The list comes back as CommaText, so the fake's two entries read as
  // "name,highest/highest:first field".
  std::string Call(bde::TDataSet* ds, std::vector<std::string> names = {"COD_VEN", "NOM_VEN"},
                   std::vector<std::string> titles = {"Código", "Nome"}) {
    rtl::TStringList* p = &list;
    ChamaRoredez("Pesquisa", ds, names, titles, false, p, ds->Fields(0));
    return list.CommaText();
  }

  rtl::TStringList list;
};

// The message is expected before each attempt: a failed load is retried and reported every time,
// and LoadCount stays unchanged.
TEST_F(BindingTest, MissingLibraryGivesTheMessageOnEveryAttempt) {
  binding::SetLibraryFolder(dir.path());
  vcl::testing::ScriptedDialogs dlg;
  const int loads = binding::LoadCount();
  list.Add("antigo");
  for (int attempt = 0; attempt < 2; ++attempt) {
    dlg.expect("Erro na carga da biblioteca de seleção!", vcl::ModalResult::OK);
    EXPECT_EQ(Call(&t), "antigo") << attempt;  // the list is left as it was
  }
  EXPECT_EQ(binding::LoadCount(), loads);
  // A library elsewhere on the search path is never taken.
  EXPECT_EQ(binding::LibraryPath(), dir.path() + "/libroredez.so");
}

TEST_F(BindingTest, DispatchesByTheDataSetsClassAndLoadsOnce) {
  binding::SetLibraryFolder(ROREDEZ_FAKE_DIR);
  const int loads = binding::LoadCount();
  bde::TQuery q;
  q.DatabaseName = dir.path();
  q.SQL.Add("SELECT * FROM TbVen");
  q.Open();
  bde::TClientDataSet c;
  c.CopyFrom(t);
  OtherDataSet other;
  other.Open();
  struct Case {
    bde::TDataSet* ds;
    const char* called;
  } cases[] = {
      {&t, "Roredez_Table"}, {&q, "Roredez_Query"}, {&c, "Roredez_ClientDataSet"}, {&other, "Roredez_DataSet"}};
  for (const Case& k : cases) {
    list.Clear();
    // Two names and two titles give a highest index of 1 each, and COD_VEN is the first name.
    EXPECT_EQ(Call(k.ds), std::string(k.called) + ",1/1:COD_VEN");
  }
  list.Clear();
  EXPECT_EQ(Call(&t, {}, {}), "Roredez_Table,-1/-1");  // empty arrays: highest index -1
  // Five calls across four dataset classes load the library only once.
  EXPECT_EQ(binding::LoadCount(), loads + 1);
}

TEST_F(BindingTest, TheRealLibraryShowsThePickList) {
  binding::SetLibraryFolder(VOZ_BIN_DIR);
  testing::OnNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Pesquisa");
    QWidget* grid = w->findChild<QWidget*>("Grade");
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  // Down then Return picks the second row; with codes 1, 2, 3 and 12 in key order, that row is
  // code 2.
  EXPECT_EQ(Call(&t), "2");
}

}  // namespace
}  // namespace roredez
