/*
 * Exercises TField through a one-row TClientDataSet that each test starts in edit mode: lookup by
 * name, text conversions with the decimal comma, cuts to the field size, blanks against IsNull,
 * dates and display formats, and the wording of a bad-date error. SetUp fills the row and then
 * calls Edit, so setters in a test body write to the current record without an Edit of their own.
 * The one test that rebuilds the layout cancels that edit first.
 */
#include "platform/bde/field.h"

#include <gtest/gtest.h>

#include "platform/bde/errors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "sample_dataset.h"

namespace bde {
namespace {

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample row's price reads back below as 1234.5. DAT_ITE is given no value here, so it
    // starts null.
    testing::FillItems(ds, {{1, "Arruela", "1", 1234.5}});
    // Edit is called once here, so every SetAs* in the tests lands on this row without a Post.
    ds.Edit();
  }
  // Goes through FieldByName, so a misspelled name fails the test with EFieldNotFound instead of
  // handing back a null pointer.
  TField* f(const char* name) { return ds.FieldByName(name); }
  TClientDataSet ds;
};

TEST_F(FieldTest, NamesAreCaseInsensitiveAndUnknownNamesRaise) {
  // Mixed case still finds the second column (index 1).
  EXPECT_EQ(f("Nom_Ite"), ds.Fields(1));
  EXPECT_EQ(ds.FindField("nada"), nullptr);
  // FieldByName raises for a name the layout lacks, while FindField on the line above answers
  // null.
  EXPECT_THROW(ds.FieldByName("NM" + std::to_string(4) + "_EMP"), EFieldNotFound);
  // An index past the layout's fields raises the general EDatabaseError, not the not-found error.
  EXPECT_THROW(ds.Fields(9), EDatabaseError);
}

// Names are looked up through a map: it must follow fields added, replaced
// and calculated later, and fold accented letters like the platform.
TEST_F(FieldTest, LookupFollowsTheFieldsAsTheyChange) {
  // Leaves edit mode before Close, then replaces the definitions, so CreateDataSet builds a new
  // two-field layout.
  ds.Cancel();
  ds.Close();
  ds.FieldDefs.Clear();
  ds.FieldDefs.Add("DESCRIÇÃO", TFieldType::ftString, 10);
  ds.FieldDefs.Add("COD_ITE", TFieldType::ftInteger);
  ds.CreateDataSet();
  // A lower-case name with accented letters must still match the upper-case definition.
  EXPECT_EQ(ds.FindField("descrição"), ds.Fields(0));
  EXPECT_EQ(ds.FindField("cod_ite"), ds.Fields(1));
  EXPECT_EQ(ds.FindField("NOM_ITE"), nullptr);  // a field of the former layout
  EXPECT_EQ(ds.FindField("TOTAL"), nullptr);
  ds.Close();
  // Added while the dataset is closed, so the Open that follows has to put it in the lookup map.
  TField* total = ds.AddCalculatedField("Total", TFieldType::ftFloat);
  ds.Open();
  EXPECT_EQ(ds.FindField("TOTAL"), total);
  // Folding covers letter case only: the unaccented spelling finds nothing.
  EXPECT_EQ(ds.FindField("descricao"), nullptr);
}

TEST_F(FieldTest, NumbersAsTextUseTheDecimalComma) {
  // Float text uses the comma and drops trailing zeros.
  EXPECT_EQ(f("PRE_ITE")->AsString(), "1234,5");
  // Currency is held scaled by 10,000, so 1234.5 becomes 12345000.
  EXPECT_EQ(f("PRE_ITE")->AsCurrency(), rtl::Currency::FromScaled(12345000));
  f("PRE_ITE")->SetAsString("0,35");
  EXPECT_DOUBLE_EQ(f("PRE_ITE")->AsFloat(), 0.35);
  // Scaled by 10,000, 10050 is 1.005, which shows as "1,005".
  f("PRE_ITE")->SetAsCurrency(rtl::Currency::FromScaled(10050));  // 1,005
  EXPECT_EQ(f("PRE_ITE")->AsString(), "1,005");
  f("COD_ITE")->SetAsString("42");
  EXPECT_EQ(f("COD_ITE")->AsInteger(), 42);
  EXPECT_EQ(f("COD_ITE")->AsString(), "42");
  // Text that is not a number raises the rtl conversion error, not a database error.
  EXPECT_THROW(f("COD_ITE")->SetAsString("4x"), rtl::EConvertError);
  // A text field holding digits can also be read as an integer.
  f("NOM_ITE")->SetAsString("123");
  EXPECT_EQ(f("NOM_ITE")->AsInteger(), 123);
}

TEST_F(FieldTest, AlphaTextIsCutToTheFieldSize) {
  f("NOM_ITE")->SetAsString("Arruela de pressão inox 8mm");
  // NOM_ITE is 20 characters long, and the cut counts characters, so the multi-byte ã takes up one
  // of them.
  EXPECT_EQ(f("NOM_ITE")->AsString(), "Arruela de pressão i");  // 20 characters, ã counts once
  f("TIP_ITE")->SetAsString("12");
  // TIP_ITE holds a single character, so "12" keeps only "1".
  EXPECT_EQ(f("TIP_ITE")->AsString(), "1");
}

TEST_F(FieldTest, BlankFieldsReadAsZeroAndIsNullTellsThemApart) {
  EXPECT_TRUE(f("DAT_ITE")->IsNull());
  // A null date reads as 0 and as empty text, so only IsNull tells it apart from a stored day
  // zero.
  EXPECT_EQ(f("DAT_ITE")->AsDateTime(), 0);
  EXPECT_EQ(f("DAT_ITE")->AsString(), "");
  f("COD_ITE")->Clear();
  EXPECT_TRUE(f("COD_ITE")->IsNull());
  EXPECT_EQ(f("COD_ITE")->AsInteger(), 0);
  // Writing 0 marks the field as set, even though it reads the same as the cleared value above.
  f("COD_ITE")->SetAsInteger(0);
  EXPECT_FALSE(f("COD_ITE")->IsNull());
  // Empty text stores null, unlike an integer 0.
  f("NOM_ITE")->SetAsString("");
  EXPECT_TRUE(f("NOM_ITE")->IsNull());
}

TEST_F(FieldTest, DatesAndDisplayFormats) {
  rtl::TDateTime d = rtl::EncodeDate(2024, 3, 9);
  // The half day is dropped on store.
  f("DAT_ITE")->SetAsDateTime(d + 0.5);  // a date field keeps the day only
  EXPECT_EQ(f("DAT_ITE")->AsDateTime(), d);
  // By default the day comes first and the year has two digits.
  EXPECT_EQ(f("DAT_ITE")->AsString(), "09/03/24");
  // A four-digit year is accepted on input; 10/03 is one day after d.
  f("DAT_ITE")->SetAsString("10/03/2024");
  EXPECT_EQ(f("DAT_ITE")->AsDateTime(), d + 1);
  f("DAT_ITE")->DisplayFormat = "dd/mm/yyyy";
  // DisplayText applies the format, giving the four-digit year.
  EXPECT_EQ(f("DAT_ITE")->DisplayText(), "10/03/2024");
  f("COD_ITE")->DisplayFormat = "000";
  f("COD_ITE")->SetAsInteger(7);
  EXPECT_EQ(f("COD_ITE")->DisplayText(), "007");
  // The pattern is written with ',' for groups and '.' for decimals, yet the output uses the point
  // for groups and the comma for decimals; -1234567.891 rounds to ",89".
  f("PRE_ITE")->DisplayFormat = "##,###,##0.00";
  f("PRE_ITE")->SetAsFloat(-1234567.891);
  EXPECT_EQ(f("PRE_ITE")->DisplayText(), "-1.234.567,89");
}

TEST_F(FieldTest, ABadDateIsReportedAsADate) {
  try {
    // There is no 31 February, so this must raise.
    f("DAT_ITE")->SetAsString("31/02/2024");
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const rtl::EConvertError& e) {
    // The message is in Portuguese and quotes the input as typed.
    EXPECT_EQ(std::string(e.what()), "'31/02/2024' não é uma data válida");
  }
}

}  // namespace
}  // namespace bde
