// A whole coupon through the exports on each family that sells, checked on the
// simulated printer and, frame by frame, on its call journal. The expected
// frames are written from the frame tables of the library's documentation.
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

const std::string k40(40, ' ');

struct FamilyCase {
  const char* model;
  const char* printer;
  const char* function;  // the journal's name of the call that carries the frames
  bool withSecond;       // the frame is the first two arguments
  std::vector<std::string> frames;
};

const FamilyCase kCases[] = {
    {"NCR_II", "ECFDLL32", "_IF_SendCmd@12", false,
     {"10", "117891234567895\\ARROZ TIPO 1\\1,500\\2,50\\0\\T1", "110000000000123\\AGUA MINERAL\\3,000\\1,00\\0\\F",
      "110000000000456\\SERVICO\\0,250\\4,00\\0\\S1", "15100", "13050", "14625", "2501\\1000", "190\\" + k40,
      "30"}},
    {"BEMATECH_II", "MP20FI32", "FormataTX", false,
     {Esc("^|00|^"), Esc("^|09|7891234567895|ARROZ TIPO 1                 |01|0001500|00000250|0000|^"),
      Esc("^|09|0000000000123|AGUA MINERAL                 |FF|0003|00000100|0000|^"),
      Esc("^|09|0000000000456|SERVICO                      |02|0000250|00000400|0000|^"), Esc("^|13|^"),
      Esc("^|32|d|050|^"), Esc("^|33|DINHEIRO              |00000000001000|^"), Esc("^|34|        |^"),
      Esc("^|30|^")}},
    {"SWEDA", "SERSWEDA", "EnviaComando", false,
     {Esc("^.17}"), Esc("^.271}"),
      Esc("^.0178912345678950001500000002500000000000000~ARROZ TIPO 1           T01}"),
      Esc("^.0100000000001230003000000001000000000000000~AGUA MINERAL           F }"),
      Esc("^.0100000000004560000250000004000000000000000~SERVICO                S02}"), Esc("^.04}"),
      Esc("^.03          000000000050S}"), Esc("^.10}"), Esc("^.1001000000001000}"), Esc("^.12SN}"),
      Esc("^.271}")}},
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.model; }

class Coupon : public SimFixture, public ::testing::WithParamInterface<FamilyCase> {};

#define EXPECT_OK(step)                                                        \
  do {                                                                         \
    step;                                                                      \
    EXPECT_EQ(codigoUltimoErro(), 0) << #step << ": " << ErrorText();          \
  } while (0)

TEST_P(Coupon, SoldPaidAndClosed) {
  const FamilyCase& c = GetParam();
  Start(c.model, c.printer);
  EXPECT_OK(cadastraTributo("T1700"));
  EXPECT_OK(cadastraTributo("S0500"));
  avaliarTributos();
  EXPECT_STREQ(consultarTributosStr(), "T1700S0500");
  const ecfsim::State before = ecfsim::test::ReadState(c.printer);
  ecfsim::test::ClearJournal(c.printer);

  EXPECT_OK(abreCupomFiscal());
  EXPECT_OK(insereItemVenda("7891234567895", "ARROZ TIPO 1", "T1700", "UN", 1, 1.5, 2.50, 0));
  EXPECT_OK(insereItemVenda("123", "AGUA MINERAL", "F", "UN", 1, 3, 1.00, 0));
  EXPECT_OK(insereItemVenda("456", "SERVICO", "S0500", "UN", 1, 0.25, 4.00, 0));
  EXPECT_OK(cancelaItemVenda(1.00));
  EXPECT_OK(insereDesconto(0.50));
  EXPECT_OK(totalizaCupomFiscal(6.25));
  EXPECT_OK(defineCondicaoPagamento(1, 10.00));
  EXPECT_OK(fechaCupomFiscal());
  const std::string numero = obtemNumeroCupom();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();

  EXPECT_EQ(Sent(c.function, c.withSecond), c.frames);

  const ecfsim::State after = ecfsim::test::ReadState(c.printer);
  EXPECT_EQ(after.coo, before.coo + 1);
  EXPECT_EQ(std::stoi(numero), after.coo);
  EXPECT_EQ(after.grand_total, before.grand_total + 625);
  const auto& cp = after.last_coupon;
  EXPECT_TRUE(cp.closed);
  ASSERT_EQ(cp.items.size(), 3u);
  EXPECT_EQ(cp.items[0].qty_milli, 1500);
  EXPECT_EQ(cp.items[0].total_cents, 375);
  EXPECT_EQ(cp.items[1].position, ecfsim::kPosF);
  EXPECT_TRUE(cp.items[2].cancelled);
  EXPECT_EQ(cp.discount_cents, 50);
  EXPECT_EQ(cp.Net(), 625);
  ASSERT_EQ(cp.payments.size(), 1u);
  EXPECT_EQ(cp.payments[0].cents, 1000);
  EXPECT_EQ(after.today.per_position[1] - before.today.per_position[1], 375);
  EXPECT_EQ(after.today.per_position[ecfsim::kPosF] - before.today.per_position[ecfsim::kPosF], 300);
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, Coupon, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.model;
                           for (auto& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
