// The direct library's stand-in: its return codes for each fault, the texts
// it reads as VOZ writes them, the writable texts it fills, and Retorno.txt.
#include <stdlib.h>

#include <cstring>
#include <fstream>

#include "interfaces/bemafi32.h"
#include "platform/ecf/tests/ecf_fixture.h"

namespace {

const char kPrinter[] = "BEMAFI32";

class Bemafi32 : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    setenv("VOZ_PASTA_PROGRAMA", dir_.c_str(), 1);
    std::ofstream(File("BEMAFI32.ini")) << "[Sistema]\nPorta=COM1\nPath=" << dir_ << "\n";
    ecfsim::test::SetClock(kPrinter, "2026-03-10 10:00:00");
    ecfsim::test::PreloadRates(kPrinter, {{'T', 1700}, {'S', 500}});
  }
  void TearDown() override {
    unsetenv("VOZ_PASTA_PROGRAMA");
    EcfFolder::TearDown();
  }
  static int Item(const char* aliquota, const char* quantidade = "1", const char* preco = "10,00",
                  const char* desconto = "0,00") {
    return Bematech_FI_VendeItem("000001", "ARROZ", aliquota, "I", quantidade, 2, preco, "$", desconto);
  }
  ecfsim::State Estado() { return ecfsim::test::ReadState(kPrinter); }
};

TEST_F(Bemafi32, ReturnCodesFollowThePrintersState) {
  ASSERT_EQ(Bematech_FI_AbreCupomMFD("", "", ""), 1);
  EXPECT_EQ(Bematech_FI_AbreCupomMFD("", "", ""), -1);  // a coupon already open
  EXPECT_EQ(Item("17,00"), 1);
  EXPECT_EQ(Item("12,00"), -3);       // a rate the printer lacks
  EXPECT_EQ(Item("17.00"), -2);       // unreadable code
  EXPECT_EQ(Item("17,00", "x"), -2);  // unreadable quantity
  ecfsim::test::RefuseItems(kPrinter, 1);
  EXPECT_EQ(Item("17,00"), -1);
  ecfsim::test::SetOffline(kPrinter, true);
  EXPECT_EQ(Item("17,00"), -6);
  ecfsim::test::SetOffline(kPrinter, false);
  ecfsim::test::NoAnswer(kPrinter, 1);
  EXPECT_EQ(Item("17,00"), 0);
  ecfsim::test::SetPaper(kPrinter, ecfsim::Paper::Out);
  EXPECT_EQ(Item("17,00"), -1);
  ecfsim::test::SetPaper(kPrinter, ecfsim::Paper::Ok);
  EXPECT_EQ(Bematech_FI_CancelaItemGenerico("9"), -1);  // no such item
  std::filesystem::remove(File("BEMAFI32.ini"));
  EXPECT_EQ(Bematech_FI_FechaCupomMFD(), -4);
  EXPECT_EQ(Estado().coupon.items.size(), 1u);
}

// What VOZ sends is read as it is written: prices with thousands points or no
// integer digits, four decimals of quantity, "SN" as non-incidence, and the
// line rounded; the discount and the total are one step.
TEST_F(Bemafi32, ACouponIsSoldTotalledPaidAndClosed) {
  ASSERT_EQ(Bematech_FI_AbreCupomMFD("123.456.789-09", "CLIENTE", "RUA A 10"), 1);
  EXPECT_EQ(Item("17,00", "1,5", "2,35"), 1);
  EXPECT_EQ(Item("S0500", "2", "1.234,50", "1,00"), 1);
  EXPECT_EQ(Item("SN", "1,2345", ",50"), 1);
  EXPECT_EQ(Item("FF"), 1);
  EXPECT_EQ(Bematech_FI_CancelaItemGenerico("4"), 1);
  ecfsim::State s = Estado();
  ASSERT_EQ(s.coupon.items.size(), 4u);
  EXPECT_EQ(s.coupon.items[0].total_cents, 353);  // rounded, not truncated
  EXPECT_EQ(s.coupon.items[1].total_cents, 246900 - 100);
  EXPECT_EQ(s.coupon.items[2].position, ecfsim::kPosN);
  EXPECT_EQ(s.coupon.items[2].qty_milli, 1235);
  // A discount the coupon cannot take leaves nothing behind.
  EXPECT_EQ(Bematech_FI_TotalizaCupomMFD("9999,00", "0,00"), -1);
  EXPECT_EQ(Estado().coupon.discount_cents, 0);
  ASSERT_EQ(Bematech_FI_TotalizaCupomMFD("0,53", "0,00"), 1);
  ASSERT_EQ(Bematech_FI_PagamentoCupomMFD("DINHEIRO", "3000,00"), 1);
  ASSERT_EQ(Bematech_FI_FechaCupomMFD(), 1);
  s = Estado();
  EXPECT_TRUE(s.last_coupon.closed);
  EXPECT_EQ(s.last_coupon.Net(), 353 + 246800 + 62 - 53);
  EXPECT_EQ(s.grand_total, s.last_coupon.Net());
  // With none open, the cancel takes the last coupon closed.
  EXPECT_EQ(Bematech_FI_CancelaCupomMFD("", "", ""), 1);
  EXPECT_TRUE(Estado().last_coupon.cancelled);
  EXPECT_EQ(Bematech_FI_CancelaCupomMFD("", "", ""), -1);
}

// The total takes a surcharge in the place of the discount, never both.
TEST_F(Bemafi32, TheTotalTakesADiscountOrASurcharge) {
  ASSERT_EQ(Bematech_FI_AbreCupomMFD("", "", ""), 1);
  EXPECT_EQ(Item("17,00", "2"), 1);
  EXPECT_EQ(Bematech_FI_TotalizaCupomMFD("1,00", "2,00"), -2);
  EXPECT_EQ(Bematech_FI_TotalizaCupomMFD("0,00", "x"), -2);
  ASSERT_EQ(Bematech_FI_TotalizaCupomMFD("0,00", "2,50"), 1);
  ASSERT_EQ(Bematech_FI_PagamentoCupomMFD("DINHEIRO", "22,50"), 1);
  ASSERT_EQ(Bematech_FI_FechaCupomMFD(), 1);
  const ecfsim::State s = Estado();
  EXPECT_EQ(s.last_coupon.discount_cents, 0);
  EXPECT_EQ(s.last_coupon.surcharge_cents, 250);
  EXPECT_EQ(s.last_coupon.Net(), 2250);
}

TEST_F(Bemafi32, WritableTextsAreFilledWithinTheirLength) {
  ecfsim::test::SetIdentity(kPrinter, "BE0123456789012345678901", "0001");
  char serie[] = "          ";  // 10: the serial is cut, never overrun
  ASSERT_EQ(Bematech_FI_NumeroSerieMFD(serie), 1);
  EXPECT_STREQ(serie, "BE01234567");
  ASSERT_EQ(Bematech_FI_AbreCupomMFD("", "", ""), 1);
  char numero[] = "      ";
  ASSERT_EQ(Bematech_FI_NumeroCupom(numero), 1);
  EXPECT_STREQ(numero, "000001");
  // Sixteen rates fit 80 characters.
  ecfsim::test::Reset(kPrinter);
  std::vector<ecfsim::Rate> r;
  for (int i = 1; i <= 16; ++i) r.push_back({i % 2 ? 'T' : 'S', 100 * i});
  ecfsim::test::PreloadRates(kPrinter, r);
  char lista[81];
  std::memset(lista, ' ', 80);
  lista[80] = '\0';
  ASSERT_EQ(Bematech_FI_RetornoAliquotas(lista), 1);
  EXPECT_EQ(std::string(lista, 10), "0100,0200,");
  EXPECT_EQ(std::string(lista + 75, 5), "1600,");
  EXPECT_EQ(Bematech_FI_ProgramaAliquota("07,00", 0), -1);  // the table is full
  EXPECT_EQ(Bematech_FI_ProgramaAliquota("07,00", 3), -2);
}

TEST_F(Bemafi32, SerialReadingWritesRetornoInThePathFolder) {
  ecfsim::test::Modify(kPrinter, [](ecfsim::State& s) { s.grand_total = 1234567; });
  ASSERT_EQ(Bematech_FI_LeituraXSerial(), 1);
  std::ifstream f(File("Retorno.txt"));
  std::string linha;
  bool achou = false;
  while (std::getline(f, linha))
    if (linha.rfind("TOTALIZADOR GERAL", 0) == 0) achou = linha.find("1234567") != std::string::npos;
  EXPECT_TRUE(achou);
  std::ofstream(File("BEMAFI32.ini")) << "[Sistema]\nPath=" << dir_ << "/nao_existe\n";
  EXPECT_EQ(Bematech_FI_LeituraXSerial(), -8);
}

}  // namespace
