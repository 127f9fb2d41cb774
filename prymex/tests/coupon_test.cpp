// A whole coupon through the exports on each family that sells, checked on the
// simulated printer and, frame by frame, on its call journal. The expected
// frames are written from the frame tables of the library's documentation.
#include "prymex/core.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

const std::string k40(40, ' ');

struct FamilyCase {
  const char* model;
  const char* printer;
  // The journal's name of the call that carries the frames; empty for the
  // makers with one function per operation (and Zanthus' one function), whose
  // every call is listed as "name(arg|arg...)".
  const char* function;
  std::vector<std::string> frames;
  // The library programs the two rates; otherwise they are in the printer already.
  bool programs = true;
  // The rates as the library reads them back.
  const char* rates = "T1700S0500";
  // False where the reading gives every rate as ICMS: the service item is then
  // refused by the library.
  bool iss = true;
  // The family cancels only a given item: the water, by its number.
  bool cancelGiven = false;
  // The coupon number after closing: the closed coupon's (0), or none at all
  // (-1).
  int number = 0;
};

std::string P(int n, char c = ' ') { return std::string(static_cast<size_t>(n), c); }

const FamilyCase kCases[] = {
    {"NCR_II",
     "ECFDLL32",
     "_IF_SendCmd@12",
     {"10", "110000078912345\\ARROZ TIPO 1\\1,500\\2,50\\0\\T1", "110000000000123\\AGUA MINERAL\\3,000\\1,00\\0\\F",
      "110000000000456\\SERVICO\\0,250\\4,00\\0\\S1", "15100", "13050", "14625", "2501\\1000", "190\\" + P(40), "30"}},
    {"BEMATECH_II",
     "MP20FI32",
     "FormataTX",
     {Esc("^|00|^"), Esc("^|09|0000078912345|ARROZ TIPO 1                 |01|0001500|00000250|0000|^"),
      Esc("^|09|0000000000123|AGUA MINERAL                 |FF|0003|00000100|0000|^"),
      Esc("^|09|0000000000456|SERVICO                      |02|0000250|00000400|0000|^"), Esc("^|13|^"),
      Esc("^|32|d|050|^"), Esc("^|33|DINHEIRO              |00000000001000|^"), Esc("^|34|        |^"), Esc("^|30|^")}},
    {"SWEDA",
     "SERSWEDA",
     "EnviaComando",
     {Esc("^.17}"), Esc("^.271}"), Esc("^.0100000789123450001500000002500000000000000~ARROZ TIPO 1           T01}"),
      Esc("^.0100000000001230003000000001000000000000000~AGUA MINERAL           F }"),
      Esc("^.0100000000004560000250000004000000000000000~SERVICO                S02}"), Esc("^.04}"),
      Esc("^.03          000000000050S}"), Esc("^.10}"), Esc("^.1001000000001000}"), Esc("^.12SN}"), Esc("^.271}")}},
    {"SCHALTER_3.0",
     "DLL32PHI",
     "",
     {"ecfImpCab(31)", "ecfVenda_Item(78912345|ARROZ TIPO 1" + P(50) + "|001|500|250|0)",
      "ecfVenda_Item(123|AGUA MINERAL" + P(50) + "|003|000|100|16)",
      "ecfVenda_Item(456|SERVICO" + P(55) + "|000|250|400|1)", "ecfCancItemDef(0003| )",
      "ecfCancAcresDescSubTotal(0|0|Desconto|0000000050)", "ecfSubTotal()", "ecfPagamento(0|01|0000001000|0)",
      "ecfFimTrans()", "ecfStatusCupom(0)", "ecfStatusImp()"},
     true,
     "T1700S0500",
     true,
     false,
     0},
    {"ELGIN",
     "ECF32M",
     "",
     {"AbreCupomFiscal()", "VendaItem(0|001500|00000000250|T01|0|0000|UN|0000078912345|0|ARROZ TIPO 1" + P(8) + "|)",
      "VendaItem(0|003000|00000000100|F00|0|0000|UN|0000000000123|0|AGUA MINERAL" + P(8) + "|)",
      "CancelamentoItem(002)", "TotalizarCupom(0|38|000000000000050|)", "Pagamento(01|000000000001000|49)",
      "FechaCupomFiscal(S000|)"},
     false,
     "T1700T0500T0000T0000T0000T0000T0000T0000T0000T0000T0000T0000T0000T0000T0000",
     false,
     true,
     -1},
    {"ZANTHUS_IZ-10",
     "ZAPIF",
     "",
     {"ZAPIF(10|\\\\|0)", "ZAPIF(12|\\00078912345\\|0)", "ZAPIF(13|\\ARROZ TIPO 1\\|0)",
      "ZAPIF(11|\\2,50\\1500\\UN\\0\\T1700\\\\|0)", "ZAPIF(12|\\00000000123\\|0)", "ZAPIF(13|\\AGUA MINERAL\\|0)",
      "ZAPIF(11|\\1,00\\3000\\UN\\0\\F\\\\|0)", "ZAPIF(12|\\00000000456\\|0)", "ZAPIF(13|\\SERVICO\\|0)",
      "ZAPIF(11|\\4,00\\250\\UN\\0\\S0500\\\\|0)", "ZAPIF(18|\\\\100\\S0500\\|0)", "ZAPIF(16|\\Desconto\\050\\\\\\|0)",
      "ZAPIF(17|\\\\625\\|0)", "ZAPIF(24|\\01\\\\1000\\|0)", "ZAPIF(21|\\0" + P(9, '\\') + "|0)", "ZAPIF(57||64)"}},
    {"URANO",
     "DLLLOG32",
     "",
     {"ecf_ImprimeCabecalho()", "ecf_VendaItem(0000078912345|ARROZ TIPO 1|001,500|250|00|UN|0)",
      "ecf_VendaItem(0000000000123|AGUA MINERAL|0000003|100|07|UN|0)", "ecf_CancelaItem()",
      "ecf_DescontoSubtotal(Desconto|050)", "ecf_Pagamento(01||1000|0)", "ecf_FechaCupom()", "ecf_LeRegistrador(18)"},
     true,
     "T1700T0500",
     false},
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.model; }

class Coupon : public SimFixture, public ::testing::WithParamInterface<FamilyCase> {};

#define EXPECT_OK(step)                                               \
  do {                                                                \
    step;                                                             \
    EXPECT_EQ(codigoUltimoErro(), 0) << #step << ": " << ErrorText(); \
  } while (0)

TEST_P(Coupon, SoldPaidAndClosed) {
  const FamilyCase& c = GetParam();
  Start(c.model, c.printer);
  if (c.programs) {
    EXPECT_OK(cadastraTributo("T1700"));
    EXPECT_OK(cadastraTributo("S0500"));
  } else {
    ecfsim::test::PreloadRates(c.printer, {{'T', 1700}, {'S', 500}});
  }
  avaliarTributos();
  EXPECT_STREQ(consultarTributosStr(), c.rates);
  const ecfsim::State before = ecfsim::test::ReadState(c.printer);
  ecfsim::test::ClearJournal(c.printer);

  EXPECT_OK(abreCupomFiscal());
  EXPECT_OK(insereItemVenda("78912345", "ARROZ TIPO 1", "T1700", "UN", 1, 1.5, 2.50, 0));
  EXPECT_OK(insereItemVenda("123", "AGUA MINERAL", "F", "UN", 1, 3, 1.00, 0));
  insereItemVenda("456", "SERVICO", "S0500", "UN", 1, 0.25, 4.00, 0);
  EXPECT_EQ(codigoUltimoErro(), c.iss ? 0 : prymex::RateMissingCode(prymex::St().model)) << ErrorText();
  // The service item when it was sold and can be cancelled as the last one,
  // else the water.
  const bool waterCancelled = c.cancelGiven || !c.iss;
  if (c.cancelGiven)
    EXPECT_OK(cancelaDeterminadoItem("2", "123", "AGUA MINERAL", "F", 1, 3.00));
  else
    EXPECT_OK(cancelaItemVenda(waterCancelled ? 3.00 : 1.00));
  EXPECT_OK(insereDesconto(0.50));
  const int64_t net = 375 + 300 + (c.iss ? 100 : 0) - (waterCancelled ? 300 : 100) - 50;
  EXPECT_OK(totalizaCupomFiscal(net / 100.0));
  EXPECT_OK(defineCondicaoPagamento(1, 10.00));
  EXPECT_OK(fechaCupomFiscal());
  const std::string numero = obtemNumeroCupom();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();

  EXPECT_EQ(*c.function ? Sent(c.function) : Calls(), c.frames);

  const ecfsim::State after = ecfsim::test::ReadState(c.printer);
  EXPECT_EQ(after.coo, before.coo + 1);
  if (c.number < 0)
    EXPECT_EQ(numero, "");
  else
    EXPECT_EQ(std::stoi(numero), after.coo + c.number);
  EXPECT_EQ(after.grand_total, before.grand_total + net);
  const auto& cp = after.last_coupon;
  EXPECT_TRUE(cp.closed);
  ASSERT_EQ(cp.items.size(), c.iss ? 3u : 2u);
  EXPECT_EQ(cp.items[0].qty_milli, 1500);
  EXPECT_EQ(cp.items[0].total_cents, 375);
  EXPECT_EQ(cp.items[1].position, ecfsim::kPosF);
  EXPECT_EQ(cp.items[1].cancelled, waterCancelled);
  EXPECT_EQ(cp.discount_cents, 50);
  EXPECT_EQ(cp.Net(), net);
  ASSERT_EQ(cp.payments.size(), 1u);
  EXPECT_EQ(cp.payments[0].cents, 1000);
  EXPECT_EQ(after.today.per_position[1] - before.today.per_position[1], 375);
  EXPECT_EQ(after.today.per_position[ecfsim::kPosF] - before.today.per_position[ecfsim::kPosF],
            waterCancelled ? 0 : 300);
  EXPECT_TRUE(boxes_.empty());
}

std::string CaseName(const ::testing::TestParamInfo<FamilyCase>& info) {
  std::string n = info.param.model;
  for (auto& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Families, Coupon, ::testing::ValuesIn(kCases), CaseName);

// SCHALTER_2.4 names F, I and N by the rate numbers 12, 13 and 14.
const FamilyCase kSchalter24[] = {
    {"SCHALTER_2.4",
     "DLL32PHI",
     "",
     {"ecfImpCab(31)", "ecfVendaItem(78912345        1,50x2,50ARROZ TIPO 1|000|0)",
      "ecfVendaItem(123        3,00x1,00AGUA MINERAL|000|12)", "ecfCancItem()",
      "ecfCancAcresDescSubTotal(0|0|Desconto|0000000050)", "ecfSubTotal()", "ecfPagCancPag(0|DINHEIRO|0000001000|1|0)",
      "ecfFimTrans()", "ecfStatusCupom(0)", "ecfStatusImp()"},
     true,
     "T1700T0500",
     false,
     false,
     0},
};
INSTANTIATE_TEST_SUITE_P(Schalter24, Coupon, ::testing::ValuesIn(kSchalter24), CaseName);

}  // namespace
