// Text from data never changes a frame's shape: control characters are
// dropped and each family's delimiters become blanks before the frame is built.
#include <limits>

#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

struct Case {
  const char* model;
  const char* printer;
  const char* description;
  const char* printed;  // what the printer took as the description
};
const Case kCases[] = {
    {"NCR_II", "ECFDLL32", "ARROZ\\10\\KG", "ARROZ 10 KG"},
    {"BEMATECH_II", "MP20FI32", "ARROZ|10|\x1bKG", "ARROZ 10 KG"},
    {"SWEDA", "SERSWEDA", "ARROZ}10\r\nKG", "ARROZ 10KG"},
    {"ZANTHUS_IZ-10", "ZAPIF", "ARROZ\\10\\KG\\\\", "ARROZ 10 KG"},
    {"SCHALTER_3.0", "DLL32PHI", "ARROZ\t10\x7fKG", "ARROZ10KG"},
    {"URANO", "DLLLOG32", "ARROZ\r\n10 KG", "ARROZ10 KG"},
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.model; }

class Injection : public SimFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Injection, DescriptionKeepsTheFrameShape) {
  const Case& c = GetParam();
  Start(c.model, c.printer);
  cadastraTributo("T1700");
  avaliarTributos();
  abreCupomFiscal();
  insereItemVenda("1", c.description, "T1700", "UN", 1, 2, 1.25, 0);
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const auto s = ecfsim::test::ReadState(c.printer);
  ASSERT_EQ(s.coupon.items.size(), 1u);
  EXPECT_NE(s.coupon.items[0].description.find(c.printed), std::string::npos) << s.coupon.items[0].description;
  EXPECT_EQ(s.coupon.items[0].qty_milli, 2000);
  EXPECT_EQ(s.coupon.items[0].total_cents, 250);
}

INSTANTIATE_TEST_SUITE_P(Families, Injection, ::testing::ValuesIn(kCases));

// Amounts at the edge of the 64-bit range, or not numbers at all, are refused with the export's
// error: never computed into a frame, never a crash.
struct AmountCase {
  const char* model;
  const char* printer;
};
const AmountCase kAmountCases[] = {
    {"NCR_II", "ECFDLL32"}, {"URANO", "DLLLOG32"},       {"ZANTHUS_IZ-10", "ZAPIF"},
    {"ITAUTEC", "ECF4000"}, {"BEMATECH_II", "MP20FI32"}, {"SWEDA", "SERSWEDA"},
};
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.model; }

class OutOfRange : public SimFixture, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(OutOfRange, AmountsNoFieldCanHoldAreRefused) {
  const AmountCase& c = GetParam();
  Start(c.model, c.printer);
  cadastraTributo("T1700");
  avaliarTributos();
  abreCupomFiscal();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double qty, price, discount;
  } items[] = {{-1e15, 1, 0}, {1e19, 1, 0}, {1, -1e18, 0}, {1, 1, -1e18}, {1, -9.3e18, 0}, {nan, 1, 0}};
  for (const auto& it : items) {
    ecfsim::test::ClearJournal(c.printer);
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, it.qty, it.price, it.discount);
    EXPECT_NE(codigoUltimoErro(), 0) << it.qty << " " << it.price << " " << it.discount;
    EXPECT_TRUE(Calls().empty()) << it.qty << " " << it.price << " " << it.discount;
  }
  insereDesconto(-1e18);
  EXPECT_NE(codigoUltimoErro(), 0);
  EXPECT_TRUE(ecfsim::test::ReadState(c.printer).coupon.items.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, OutOfRange, ::testing::ValuesIn(kAmountCases));

// A cheque is never of a negative amount: refused before any family writes its fields or its words.
TEST_F(SimFixture, ANegativeChequeIsRefused) {
  const AmountCase cases[] = {
      {"NCR_I", "ECFDLL32"}, {"BEMATECH_II", "MP20FI32"}, {"SWEDA", "SERSWEDA"}, {"ZANTHUS_IZ-10", "ZAPIF"}};
  for (const auto& c : cases) {
    Start(c.model, c.printer);
    for (double amount : {-1234.56, -0.01}) {
      ecfsim::test::ClearJournal(c.printer);
      imprimeCheque(1, amount, "FULANO", "SAO PAULO", "10032026");
      EXPECT_NE(codigoUltimoErro(), 0) << c.model << " " << amount;
      EXPECT_TRUE(Calls().empty()) << c.model << " " << amount << " " << testing::PrintToString(Calls());
    }
    finalizaImpressora();
  }
}

}  // namespace
