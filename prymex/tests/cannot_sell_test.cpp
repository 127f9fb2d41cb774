// The families that sell nothing through the library send no item, and a
// coupon step they cannot send fails (a step that did nothing must not pass
// for done), without a crash or a box.
#include "prymex/core.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

struct Case {
  const char* model;
  const char* printer;
  const char* openCall;  // what opening the coupon sends, "" for nothing
};
const Case kCases[] = {
    {"CORISCO", "ECFCOM32",
     "eEnviaString(\x1b"
     "0V)"},
    {"SIGTRON", "FS345_32", ""},
    {"ITAUTEC", "ECF4000", "E4IniCup(2)"},
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.model; }

class CannotSell : public SimFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(CannotSell, ItemsAreNeverSent) {
  const Case& c = GetParam();
  Start(c.model, c.printer);
  cadastraTributo("T1700");
  EXPECT_STREQ(consultarTributosStr(), "");
  ecfsim::test::ClearJournal(c.printer);
  abreCupomFiscal();
  const std::vector<std::string> open = Calls();
  if (*c.openCall) {
    EXPECT_EQ(open.front(), c.openCall);
  } else {
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(codigoUltimoErro(), prymex::kCouponStepMissing);
  }
  ecfsim::test::ClearJournal(c.printer);
  // No rate in the library's table: refused with the position-11 code.
  insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2, 0);
  EXPECT_EQ(codigoUltimoErro(), prymex::kRateMissing);
  // A fixed entry is in the table, but the family has nothing to send: the item fails, and
  // so does the payment.
  prymex::St().lastError = 0;
  insereItemVenda("2", "AGUA", "F", "UN", 1, 1, 2, 0);
  EXPECT_EQ(codigoUltimoErro(), prymex::kCouponStepMissing);
  EXPECT_STREQ(obtemErro(), "Este modelo de impressora n\xe3o emite cupom fiscal por esta biblioteca");
  prymex::St().lastError = 0;
  defineCondicaoPagamento(1, 2);
  EXPECT_EQ(codigoUltimoErro(), prymex::kCouponStepMissing);
  cancelaItemVenda(2);
  totalizaCupomFiscal(2);
  EXPECT_TRUE(Calls().empty());
  EXPECT_STREQ(obtemNumeroCupom(), "");
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, CannotSell, ::testing::ValuesIn(kCases));

}  // namespace
