// Look-up and calculated fields: values taken from another dataset by key or
// set by OnCalcFields, read-only to the program, never written to the table.
#include <gtest/gtest.h>

#include "platform/bde/client_dataset.h"
#include "platform/bde/errors.h"
#include "table_fixture.h"

namespace bde {
namespace {

using paradox::FieldType;
using testing::MakeTable;

class VirtualFieldsTest : public ::testing::Test {
 protected:
  // Builds four on-disk orders and two in-memory sellers (10 Ana, 20 Bruno). Order 2 points at a
  // seller code that is absent, and order 4 has no seller key at all, so both must give a blank
  // name.
  void SetUp() override {
    MakeTable(dir.path() + "/TbPed.db",
              {{"NUM_PED", FieldType::Long, 4}, {"VEN_PED", FieldType::Long, 4}, {"VAL_PED", FieldType::Number, 8}}, 1);
    orders.DatabaseName = dir.path();
    orders.TableName = "TbPed";
    orders.Open();
    AddOrder(1, 10, 5.5);
    AddOrder(2, 30, 7);  // seller 30 does not exist
    AddOrder(3, 20, 2.25);
    AddOrder(4, 0, 1);  // no seller

    sellers.FieldDefs.Add("COD_VEN", TFieldType::ftInteger);
    sellers.FieldDefs.Add("NOM_VEN", TFieldType::ftString, 20);
    sellers.CreateDataSet();
    for (auto [code, name] : {std::pair{10, "Ana"}, std::pair{20, "Bruno"}}) {
      sellers.Append();
      sellers.FieldByName("COD_VEN")->SetAsInteger(code);
      sellers.FieldByName("NOM_VEN")->SetAsString(name);
      sellers.Post();
    }
    // Leaves the sellers on code 20, the value the tests check afterwards to show a look-up has
    // not moved this cursor.
    sellers.Last();  // the look-ups must not move the sellers' cursor
  }

  void AddOrder(int num, int seller, double value) {
    orders.Append();
    orders.FieldByName("NUM_PED")->SetAsInteger(num);
    // A zero seller means the key is never set, so order 4 holds no key rather than the key 0.
    if (seller) orders.FieldByName("VEN_PED")->SetAsInteger(seller);
    orders.FieldByName("VAL_PED")->SetAsFloat(value);
    orders.Post();
  }

  // Walks every order from the first to Eof and reads the look-up text, so it leaves the cursor at
  // Eof. It needs the NOM_VEN look-up field to exist already.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (orders.First(); !orders.Eof(); orders.Next()) out.push_back(orders.FieldByName("NOM_VEN")->AsString());
    return out;
  }

  rtl_test::TempDir dir;
  TTable orders;
  TClientDataSet sellers;
};

TEST_F(VirtualFieldsTest, LookupReadsTheSellerNameAndIsBlankWhenTheKeyIsMissing) {
  TField* f = orders.AddLookupField("NOM_VEN", "VEN_PED", &sellers, "COD_VEN", "NOM_VEN");
  EXPECT_EQ(f->FieldKind(), TFieldKind::fkLookup);
  EXPECT_EQ(f->DataType(), TFieldType::ftString);
  // The look-up comes after the table's three stored fields, at index 3.
  EXPECT_EQ(orders.FieldCount(), 4);
  EXPECT_EQ(orders.Fields(3), f);
  // Order 2 (key 30, no such seller) and order 4 (no key) both read as "".
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "", "Bruno", ""}));
  orders.First();
  orders.Next();
  EXPECT_TRUE(orders.FieldByName("NOM_VEN")->IsNull());
  // Still 20, the record SetUp moved to last, even though the scan above resolved four keys.
  EXPECT_EQ(sellers.FieldByName("COD_VEN")->AsInteger(), 20);

  // The grid model reads the same values without moving the cursor.
  Row row;
  // GetRow counts from zero, so row 2 is order 3 (seller 20, Bruno), while RecNo counts from one.
  ASSERT_TRUE(orders.GetRow(2, row));
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(std::get<std::string>(row[3]), "Bruno");
  ASSERT_TRUE(orders.GetRow(3, row));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(row[3]));
  // The cursor stays on order 2, where First and Next left it; the two GetRow calls did not move
  // it.
  EXPECT_EQ(orders.RecNo(), 2);

  // A new seller is found at once; a filter and a locate can use the field.
  sellers.Append();
  sellers.FieldByName("COD_VEN")->SetAsInteger(30);
  sellers.FieldByName("NOM_VEN")->SetAsString("Carla");
  sellers.Post();
  // After Refresh the cursor is still on order 2, and key 30 now finds the seller just added.
  orders.Refresh();
  EXPECT_EQ(orders.FieldByName("NOM_VEN")->AsString(), "Carla");
  EXPECT_TRUE(orders.Locate("NOM_VEN", std::string("Bruno")));
  EXPECT_EQ(orders.FieldByName("NUM_PED")->AsInteger(), 3);
  // A filter on the look-up field keeps only order 1 and moves the cursor onto it.
  orders.SetFilter("NOM_VEN = 'Ana'");
  orders.SetFiltered(true);
  EXPECT_EQ(orders.RecordCount(), 1);
  EXPECT_EQ(orders.FieldByName("NUM_PED")->AsInteger(), 1);
}

TEST_F(VirtualFieldsTest, WritingALookupFieldIsRefusedAndEditingTheKeyFollows) {
  orders.AddLookupField("NOM_VEN", "VEN_PED", &sellers, "COD_VEN", "NOM_VEN");
  orders.First();
  orders.Edit();
  // The look-up field refuses writes even in edit state, and Clear is refused the same way.
  EXPECT_THROW(orders.FieldByName("NOM_VEN")->SetAsString("Zeca"), EDatabaseError);
  EXPECT_THROW(orders.FieldByName("NOM_VEN")->Clear(), EDatabaseError);
  EXPECT_EQ(orders.FieldByName("NOM_VEN")->AsString(), "Ana");
  // Changing the key inside the edit buffer resolves the name again at once, before Post.
  orders.FieldByName("VEN_PED")->SetAsInteger(20);
  EXPECT_EQ(orders.FieldByName("NOM_VEN")->AsString(), "Bruno");  // while editing
  orders.Post();                                                  // the table keeps only its own fields
  EXPECT_EQ(orders.FieldByName("NOM_VEN")->AsString(), "Bruno");

  // A second, separate table on the same file shows only the three stored fields plus the posted
  // key 20.
  TTable other;
  other.DatabaseName = dir.path();
  other.TableName = "TbPed";
  other.Open();
  EXPECT_EQ(other.FieldCount(), 3);
  EXPECT_EQ(other.FieldByName("VEN_PED")->AsInteger(), 20);

  // A closed look-up source gives blanks rather than failing a grid.
  sellers.Close();
  orders.First();
  EXPECT_TRUE(orders.FieldByName("NOM_VEN")->IsNull());
  // A name that differs from the existing NOM_VEN only in letter case is refused.
  EXPECT_THROW(orders.AddCalculatedField("nom_ven", TFieldType::ftString, 5), EDatabaseError);
}

TEST_F(VirtualFieldsTest, CalculatedFieldFollowsScrollAndSurvivesReopen) {
  orders.Close();
  // The field is added while the table is closed, so Open builds it at index 3, after the stored
  // fields.
  TField* total = orders.AddCalculatedField("TOTAL", TFieldType::ftFloat);
  // Origin is only kept as text (checked below); the values come from OnCalcFields.
  total->Origin = "VAL_PED * 2";
  int calls = 0;
  orders.OnCalcFields = [&](TDataSet& ds) {
    ++calls;
    ds.FieldByName("TOTAL")->SetAsFloat(ds.FieldByName("VAL_PED")->AsFloat() * 2);
    EXPECT_THROW(ds.FieldByName("VAL_PED")->SetAsFloat(0), EDatabaseError);  // only calculated fields
  };
  orders.Open();
  ASSERT_EQ(orders.FieldByName("TOTAL"), total);
  EXPECT_EQ(total->Index(), 3);
  EXPECT_EQ(total->Origin, "VAL_PED * 2");
  std::vector<double> seen;
  for (orders.First(); !orders.Eof(); orders.Next()) seen.push_back(total->AsFloat());
  // The four values 5.5, 7, 2.25 and 1, each doubled.
  EXPECT_EQ(seen, (std::vector<double>{11, 14, 4.5, 2}));
  EXPECT_GT(calls, 0);

  orders.First();
  orders.Edit();
  orders.FieldByName("VAL_PED")->SetAsFloat(10);
  // Setting VAL_PED in the edit buffer runs the calculation again: 10 * 2 = 20.
  EXPECT_DOUBLE_EQ(total->AsFloat(), 20);
  EXPECT_THROW(total->SetAsFloat(1), EDatabaseError);  // outside OnCalcFields
  orders.Cancel();
  // Cancel brings back VAL_PED 5.5, so the total is 11 again.
  EXPECT_DOUBLE_EQ(total->AsFloat(), 11);

  // Rows read for a view are calculated too, and the current row is left alone.
  orders.Last();
  Row row;
  ASSERT_TRUE(orders.GetRow(0, row));
  EXPECT_DOUBLE_EQ(std::get<double>(row[3]), 11);
  // Reading row 0 for the view computed 11 for it, yet the current row (order 4) keeps its total
  // of 2.
  EXPECT_DOUBLE_EQ(total->AsFloat(), 2);
  EXPECT_EQ(orders.FieldByName("NUM_PED")->AsInteger(), 4);
}

TEST_F(VirtualFieldsTest, FieldsAddedToAnOpenMemoryDataSetAndCopiedAsData) {
  // The calculated field is added to a dataset that is already open and filled.
  sellers.AddCalculatedField("INICIAL", TFieldType::ftString, 1);
  sellers.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("INICIAL")->SetAsString(ds.FieldByName("NOM_VEN")->AsString().substr(0, 1));
  };
  sellers.First();  // the event is set after adding: the next read runs it
  EXPECT_EQ(sellers.FieldByName("INICIAL")->AsString(), "A");
  sellers.Append();
  sellers.FieldByName("COD_VEN")->SetAsInteger(40);
  sellers.FieldByName("NOM_VEN")->SetAsString("Dora");
  // During Append the handler runs as NOM_VEN is set, so the initial shows before Post.
  EXPECT_EQ(sellers.FieldByName("INICIAL")->AsString(), "D");
  sellers.Post();
  EXPECT_EQ(sellers.FieldByName("INICIAL")->AsString(), "D");

  TClientDataSet copy;
  // The copy keeps the computed values as ordinary stored data, with no handler.
  copy.CopyFrom(sellers);
  EXPECT_EQ(copy.FieldByName("INICIAL")->FieldKind(), TFieldKind::fkData);
  copy.Last();
  EXPECT_EQ(copy.FieldByName("INICIAL")->AsString(), "D");
}

}  // namespace
}  // namespace bde
