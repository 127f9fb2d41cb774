// Every model of the table reaches its family's table, and each family's table
// offers the operations a printer of it must answer. A field a family forgets
// is a null pointer the exports skip in silence: these rules catch it.
#include <gtest/gtest.h>

#include "prymex/driver.h"
#include "prymex/prymex.h"

using namespace prymex;

namespace {

const char* FirstModelOf(const Driver* d) {
  for (const auto& m : kModels)
    if (m.driver == d) return m.name;
  return "no model";
}

TEST(ModelTable, EveryModelReachesItsFamilysTable) {
  const int last = static_cast<int>(kModels.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    const Model& m = kModels[i];
    SCOPED_TRACE(m.name);
    ASSERT_NE(m.driver, nullptr);
    // The selection finds this row by its name: no row before it has the same name.
    EXPECT_EQ(localizaNome(m.name, ModelNames(), last), i);
    EXPECT_EQ(&DriverOf(m.name), m.driver);
    // Every family reads its rates and prints the X reading.
    EXPECT_TRUE(m.driver->lerTributos);
    EXPECT_TRUE(m.driver->leituraX);
    // A family whose model names a maker library takes its functions from it and opens
    // its port; a family that runs a command program has neither.
    const bool library = *m.dll != 0;
    EXPECT_EQ(m.driver->resolveFuncoes != nullptr, library);
    EXPECT_EQ(m.driver->definePorta != nullptr, library);
  }
  EXPECT_EQ(&DriverOf("NAO_EXISTE"), &DriverOf(""));
  EXPECT_FALSE(DriverOf("NAO_EXISTE").leituraX);
}

TEST(FamilyTables, OperationsComeWithWhatTheyNeed) {
  ASSERT_FALSE(Families().empty());
  for (const Driver* d : Families()) {
    SCOPED_TRACE(std::string("family of ") + FirstModelOf(d));
    // A coupon the family opens, it can cancel.
    EXPECT_TRUE(!d->abreCupom || d->cancela);
    // An item is sold in a coupon the family opens and closes, and one it sells it can cancel.
    EXPECT_TRUE(!d->insereItem || (d->abreCupom && d->fechaCupom));
    EXPECT_TRUE(!d->cancelaItem || d->insereItem);
    // The step-wise linked voucher is whole or absent.
    EXPECT_EQ(d->abreVinculado != nullptr, d->linhaVinculado != nullptr);
    EXPECT_EQ(d->abreVinculado != nullptr, d->fechaVinculado != nullptr);
    // A rate is registered, read again or parsed only by a family that reads the table.
    EXPECT_TRUE(!(d->cadastraTributo || d->parseTributos) || d->lerTributos);
    EXPECT_TRUE(!d->recadastraAliquota || d->cadastraTributo);
  }
}

}  // namespace
