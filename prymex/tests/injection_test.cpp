// Text from data never changes a frame's shape: control characters are
// dropped and each family's delimiters become blanks before the frame is built.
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

}  // namespace
