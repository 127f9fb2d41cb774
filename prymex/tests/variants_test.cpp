// Model variants inside a family, frame by frame.
#include <fstream>

#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

class Variants : public SimFixture {};

TEST_F(Variants, NcrIDayStartAndItemInUnits) {
  Start("NCR_I", "ECFDLL32");
  ecfsim::test::PreloadRates(printer_, {{'T', 1200}, {'T', 1700}});
  ecfsim::test::ClearJournal(printer_);
  iniciaDia("  MARIA  ");
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  abreCupomFiscal();
  insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1.5, 2.50, 0);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const auto sent = Sent("_IF_SendCmd@12");
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0], "40");  // the rates, read first
  EXPECT_EQ(sent[1], "85SUPRIMENTO\\SANGRIA\\PAGAMENTOS\\RECEBIMENTOS\\\\\\\\\\\\");
  EXPECT_EQ(sent[2], "010\\MARIA");
  EXPECT_EQ(sent.back(), "110000000000001\\ARROZ\\1500\\250\\0\\T2");
  // NCR_I takes ICMS rates only.
  cadastraTributo("S0500");
  EXPECT_EQ(boxes_.back(), "Erro ao cadastrar tributo. Aliquota não suportada pela impressora.");
}

TEST_F(Variants, BematechIFlagsItsIssRatesApart) {
  Start("BEMATECH_I", "MP20FI32");
  ecfsim::test::ClearJournal(printer_);
  cadastraTributo("S0500");
  truncarArredondar(1);
  const std::vector<std::string> want = {Esc("^|35|29|^"), Esc("^|26|^"), Esc("^|07|0500|^"),
                                         Esc("^|38|1000000000000000|^"), Esc("^|39|1|^")};
  EXPECT_EQ(Sent("FormataTX"), want);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  ASSERT_EQ(ecfsim::test::ReadState(printer_).rates.size(), 1u);
  EXPECT_EQ(ecfsim::test::ReadState(printer_).rates[0].kind, 'S');
}

TEST_F(Variants, BematechDaylightSavingSwitchedOnlyWhenItDiffers) {
  Start("BEMATECH_II", "MP20FI32");
  horarioDeVerao(1);
  iniciaDia("MARIA");
  EXPECT_TRUE(ecfsim::test::ReadState(printer_).daylight_saving);
  ecfsim::test::ClearJournal(printer_);
  iniciaDia("MARIA");
  for (const auto& f : Sent("FormataTX")) EXPECT_NE(f, Esc("^|18|^"));
}

// Schalter's first rate slot is 0: on an empty printer the first rate goes there, never to slot 1
// (which the next rate would then be sent to as well), and an item under it sells at once.
TEST_F(Variants, SchalterFirstRateTakesSlotZero) {
  struct Case {
    const char *model, *function;
    std::vector<std::string> slots;
  } cases[] = {{"SCHALTER_3.0", "ecfCargaAliqSelect", {"00", "01"}}, {"SCHALTER_2.4", "ecfCargaTabAliq", {"0", "1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Start(c.model, "DLL32PHI");
    ecfsim::test::ClearJournal(printer_);
    cadastraTributo("T1700");
    EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
    abreCupomFiscal();
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
    cadastraTributo("T1200");
    EXPECT_EQ(Sent(c.function), c.slots);
    const auto s = ecfsim::test::ReadState(printer_);
    ASSERT_EQ(s.rates.size(), 2u);
    EXPECT_EQ(s.rates[0].hundredths, 1700);
    ASSERT_EQ(s.coupon.items.size(), 1u);
    EXPECT_EQ(s.coupon.items[0].position, 1);
  }
}

// SCHALTER_2.4 reads the item's quantity and price from "qty x price" in the line, the quantity
// in hundredths and the pair in 16 characters: a quantity with thousandths, or a pair that does
// not fit, would be sold as another amount. Such an item is refused before anything is sent.
TEST_F(Variants, Schalter24SellsOnlyTheQuantityItIsGiven) {
  struct Case {
    double qty, price;
    int64_t sold;  // thousandths the printer took; -1 refused
  } cases[] = {
      // Weighed items: 0,335 kg would be charged as 0,34.
      {0.335, 12.99, -1},
      {12.345, 4.00, -1},
      {0.001, 9.90, -1},
      // "1500,00x100000,00" is 17 characters; the one after it, 16.
      {1500, 100000.00, -1},
      {1000, 10000.00, 1000000},
      {0.25, 12.99, 250},
      {1.5, 2.50, 1500},
  };
  Start("SCHALTER_2.4", "DLL32PHI");
  ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
  avaliarTributos();
  abreCupomFiscal();
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.qty << " x " << c.price);
    ecfsim::test::ClearJournal(printer_);
    const size_t before = ecfsim::test::ReadState(printer_).coupon.items.size();
    insereItemVenda("1", "ARROZ", "T1700", "KG", 1, c.qty, c.price, 0);
    const auto items = ecfsim::test::ReadState(printer_).coupon.items;
    if (c.sold < 0) {
      EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument);
      EXPECT_TRUE(Calls().empty()) << testing::PrintToString(Calls());
      EXPECT_EQ(items.size(), before);
    } else {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      ASSERT_EQ(items.size(), before + 1);
      EXPECT_EQ(items.back().qty_milli, c.sold);
    }
  }
}

// A garbled answer to a query is an error, never an empty or raw success; the next
// clean answer reads again.
TEST_F(Variants, GarbledQueryRepliesAreErrors) {
  using Query = const char* (*)();
  struct Case {
    const char* model;
    const char* printer;
    const char* query;
    Query fn;
    int16_t code;        // the error of the garbled answer
    const char* result;  // the query's text then
    const char* clean;   // what a clean answer gives
    bool clears = true;  // a clean answer sets the error to 0 (else leaves it as it was)
  } cases[] = {
      {"BEMATECH_II", "MP20FI32", "cupom", obtemNumeroCupom, prymex::kUnreadableReply, "", "000000"},
      {"BEMATECH_II", "MP20FI32", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "Erro ao obter numero",
       "0042"},
      {"BEMATECH_II", "MP20FI32", "serie", obtemNumeroSerie, prymex::kUnreadableReply, "", "SN0123456789"},
      {"NCR_II", "ECFDLL32", "cupom", obtemNumeroCupom, prymex::kUnreadableReply, "", "000000"},
      {"NCR_II", "ECFDLL32", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "", "0042"},
      {"SWEDA", "SERSWEDA", "cupom", obtemNumeroCupom, -1, "", "0000"},
      {"SWEDA", "SERSWEDA", "serie", obtemNumeroSerie, -1, "", "SN0123456789"},
      {"SCHALTER_3.0", "DLL32PHI", "cupom", obtemNumeroCupom, prymex::kUnreadableReply, "", "000000", false},
      {"SCHALTER_3.0", "DLL32PHI", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "", "000000042",
       false},
      {"ZANTHUS_IZ-10", "ZAPIF", "cupom", obtemNumeroCupom, prymex::kUnreadableReply, "", "000000", false},
      {"ZANTHUS_IZ-10", "ZAPIF", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "", "00000042", false},
      {"URANO", "DLLLOG32", "cupom", obtemNumeroCupom, prymex::kUnreadableReply, "", "000000"},
      {"URANO", "DLLLOG32", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "", "0042"},
      {"YANCO", "Y8000", "serie", obtemNumeroSerie, 3, "", "SN0123456789"},
      {"ITAUTEC", "ECF4000", "impressora", obtemNumeroImpressora, prymex::kUnreadableReply, "", "0042"},
      {"ITAUTEC", "ECF4000", "serie", obtemNumeroSerie, prymex::kUnreadableReply, "", "SN0123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.query);
    Start(c.model, c.printer);
    ecfsim::test::SetIdentity(printer_, "SN0123456789", "0042");
    ecfsim::test::CorruptReplies(printer_, 1);
    EXPECT_STREQ(c.fn(), c.result);
    EXPECT_EQ(codigoUltimoErro(), c.code) << ErrorText();
    EXPECT_STREQ(c.fn(), c.clean);
    if (c.clears) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
    }
  }
}

// Schalter's counter names the next coupon while none is open: the number read is the open
// coupon's, else the last one's (closed or cancelled), as every family's. The linked voucher still
// names the coupon before the counter.
TEST_F(Variants, SchalterNamesTheOpenOrTheLastCoupon) {
  for (const char* model : {"SCHALTER_2.4", "SCHALTER_3.0"}) {
    SCOPED_TRACE(model);
    Start(model, "DLL32PHI");
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    ecfsim::test::Modify(printer_, [](ecfsim::State& s) { s.coo = 40; });
    EXPECT_STREQ(obtemNumeroCupom(), "000040");
    abreCupomFiscal();
    EXPECT_STREQ(obtemNumeroCupom(), "000041");
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    EXPECT_STREQ(obtemNumeroCupom(), "000041");
    totalizaCupomFiscal(2.50);
    defineCondicaoPagamento(1, 2.50);
    EXPECT_STREQ(obtemNumeroCupom(), "000041");  // in payment
    fechaCupomFiscal();
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    EXPECT_EQ(ecfsim::test::ReadState(printer_).coo, 41);
    EXPECT_STREQ(obtemNumeroCupom(), "000041");
    abreCupomFiscal();
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    abortaCupomFiscal();
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    EXPECT_TRUE(ecfsim::test::ReadState(printer_).last_coupon.cancelled);
    EXPECT_STREQ(obtemNumeroCupom(), "000042");
    // The voucher linked to the last coupon names it, as before.
    ecfsim::test::ClearJournal(printer_);
    emiteCNFVinculado(1);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back().rfind("ecfInicCNFVinculado(42|01|", 0), 0u) << Calls().back();
  }
}

TEST_F(Variants, ZanthusSuffixAndLargePortAtOpening) {
  Start("ZANTHUS_2e", "ZAPIF");
  ecfsim::test::ClearJournal(printer_);
  definePortaSerial(12);
  const auto j = ecfsim::test::ReadJournal(printer_);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].args[1], "\\12\\2e\\S\\");
}

TEST_F(Variants, SigtronLogAndCoriscoPortZero) {
  Start("SIGTRON", "FS345_32");
  std::ifstream log(folder_ + "/sigtron.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "COM2:9600,n,8,1" + std::to_string(codigoUltimoErro()));
  Start("CORISCO", "ECFCOM32");
  ecfsim::test::ClearJournal(printer_);
  definePortaSerial(0);
  EXPECT_EQ(prymex::St().port, 5);
  EXPECT_EQ(Calls(), std::vector<std::string>{"eAbrePorta(4|3|0)"});
}

}  // namespace
