// The function-per-operation makers (Schalter, Elgin, Urano, Itautec,
// Sigtron) and Zanthus' numbered functions.
#include <gtest/gtest.h>

#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

// Fixes the Schalter printer's clock so that dates and the day's Z come out the same on every run.
class SchalterTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("DLL32PHI", "2026-03-10 09:00:00");
  }
};

TEST_F(SchalterTest, VersionThreeCouponWithItemCounterCancel) {
  auto select = ECF_FN("dll32phi", ecfCargaAliqSelect);
  auto rates = ECF_FN("dll32phi", ecfStatusAliquotas);
  auto head = ECF_FN("dll32phi", ecfImpCab);
  auto sell = ECF_FN("dll32phi", ecfVenda_Item);
  auto cancel = ECF_FN("dll32phi", ecfCancItemDef);
  auto adjust = ECF_FN("dll32phi", ecfCancAcresDescSubTotal);
  auto subtotal = ECF_FN("dll32phi", ecfSubTotal);
  auto names = ECF_FN("dll32phi", ecfPayPatterns);
  auto pay = ECF_FN("dll32phi", ecfPagamento);
  auto close = ECF_FN("dll32phi", ecfFimTrans);
  auto coupon = ECF_FN("dll32phi", ecfStatusCupom);
  auto port = ECF_FN("dll32phi", ChangePort);
  // ChangePort answers 1 here, while the other Schalter calls answer 0 for success.
  EXPECT_EQ(port(1), 1);
  ASSERT_EQ(select(Sh("00"), Sh("T"), Sh("1700")), 0);
  ASSERT_EQ(select(Sh("01"), Sh("S"), Sh("0500")), 0);
  // Reprogramming position 00 is refused with 70 and leaves T1700 in place, as the reading below
  // shows.
  EXPECT_EQ(select(Sh("00"), Sh("T"), Sh("1200")), 70);  // a programmed position is permanent
  std::string r0 = rates(0);
  // Indexes 1 to 3 and 5 to 6 of the reply together read "T1700"; the character at index 4 is
  // skipped.
  EXPECT_EQ(r0.substr(1, 3) + r0.substr(5, 2), "T1700");
  ASSERT_EQ(names(Sh("01"), "DINHEIRO"), 0);
  ASSERT_EQ(head(31), 0);
  EXPECT_EQ(std::string(coupon(0)).substr(5, 6), "000001");
  // Quantity comes as integer and decimal parts ("001" and "500" are 1,500), and the description
  // must be exactly 62 wide; the last argument picks the rate by index, and 16 is the F position,
  // as the 300 asserted below shows.
  ASSERT_EQ(sell("789", PadRight("ARROZ", 62).c_str(), "001", "500", "250", 0), 0);
  ASSERT_EQ(sell("790", PadRight("FEIJAO", 62).c_str(), "003", "000", "100", 16), 0);
  ASSERT_EQ(sell("791", PadRight("SERVICO", 62).c_str(), "000", "250", "8000", 1), 0);
  EXPECT_EQ(sell("792", PadRight("X", 61).c_str(), "001", "000", "100", 0), 70);
  EXPECT_EQ(sell("792", PadRight("X", 62).c_str(), "001", "000", "100", 5), 94);
  // Cancels the third item sold, the 20,00 service, by its item counter.
  ASSERT_EQ(cancel("0003", " "), 0);
  ASSERT_EQ(adjust(0, 0, Sh("Desconto"), Sh("0000000100")), 0);
  ASSERT_EQ(subtotal(), 0);
  // 575 is 3,75 + 3,00 less the 1,00 subtotal discount; the cancelled service no longer counts.
  ASSERT_EQ(pay(0, Sh("01"), Sh("0000000575"), 0), 0);
  ASSERT_EQ(close(Sh("")), 0);
  State s = test::ReadState("DLL32PHI");
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[kPosF], 300);
  EXPECT_EQ(std::string(coupon(0)).substr(5, 6), "000002");  // the next one
}

TEST_F(SchalterTest, VersionTwoFourLineAndStatus) {
  test::PreloadRates("DLL32EMU", {{'T', 1700}});
  auto head = ECF_FN("dll32emu", ecfImpCab);
  auto sell = ECF_FN("dll32emu", ecfVendaItem);
  auto status = ECF_FN("dll32emu", ecfStatusImp);
  ASSERT_EQ(head(31), 0);
  // The version two item is one text: code, six spaces, quantity x price, then the description.
  std::string line = "789 " + std::string(6, ' ') + "1,50x2,50" + "ARROZ";
  ASSERT_EQ(sell(Sh(line), Sh("010"), 0), 0);
  EXPECT_EQ(sell(Sh("789 sem valores ARROZ"), Sh("000"), 0), 70);
  EXPECT_EQ(sell(Sh(line), Sh("000"), 9), 94);   // a position not programmed
  EXPECT_EQ(sell(Sh(line), Sh("000"), 20), 70);  // no such rate number
  State s = test::ReadState("DLL32EMU");
  ASSERT_EQ(s.coupon.items.size(), 1u);
  EXPECT_EQ(s.coupon.items[0].total_cents, 365);
  EXPECT_EQ(std::string(status()).substr(2, 3), "065");
  test::SetDrawerOpen("DLL32EMU", true);
  EXPECT_EQ(std::string(status())[7], '0');
}

TEST_F(EcfFolder, ElginCouponAndPortFile) {
  test::PreloadRates("ECF32M", {{'T', 1700}});
  auto open_cif = ECF_FN("ecf32m", OpenCif);
  auto open = ECF_FN("ecf32m", AbreCupomFiscal);
  auto sell = ECF_FN("ecf32m", VendaItem);
  auto names = ECF_FN("ecf32m", ProgramaLegenda);
  auto total = ECF_FN("ecf32m", TotalizarCupom);
  auto pay = ECF_FN("ecf32m", Pagamento);
  auto close = ECF_FN("ecf32m", FechaCupomFiscal);
  auto par = ECF_FN("ecf32m", EcfPar);
  auto ret = ECF_FN("ecf32m", ObtemRetorno);
  EXPECT_NE(open_cif(), 0);  // no cif.ini yet
  // The port is read from cif.ini in the work folder; a blank line after the section and spaces
  // around '=' are both accepted.
  WriteFile(File("cif.ini"), "[PORT]\r\n\r\nCOM = 2\r\n");
  EXPECT_EQ(open_cif(), 0);
  ASSERT_EQ(par("16"), 0);
  char buf[1008];
  ret(buf);
  // EcfPar("16") followed by ObtemRetorno yields the value of the preloaded T1700 rate.
  EXPECT_STREQ(buf, "1700");
  ASSERT_EQ(names("01", "DINHEIRO"), 0);
  ASSERT_EQ(open(), 0);
  std::string desc = PadRight("ARROZ", 20);
  // Fixed widths: a six-digit quantity in thousandths (001500 is 1,5), an eleven-digit price, a
  // rate such as "T01" or "F00", and a description whose width follows the flag before it: 20 with
  // '0', 38 with '1'.
  ASSERT_EQ(sell(0, "001500", "00000000250", "T01", 0, "0000", "KG", "0000000000789", '0', desc.c_str(), ""), 0);
  std::string long_desc = PadRight("FEIJAO CARIOCA TIPO 1 PACOTE", 38);
  ASSERT_EQ(sell(0, "003000", "00000000100", "F00", 0, "0000", "UN", "0000000000790", '1', long_desc.c_str(), ""), 0);
  EXPECT_NE(sell(0, "003000", "00000000100", "F00", 0, "0000", "UN", "0000000000790", '1', desc.c_str(), ""), 0);
  EXPECT_NE(sell(0, "3000", "00000000100", "F00", 0, "0000", "UN", "0000000000790", '0', desc.c_str(), ""), 0);
  ASSERT_EQ(total(0, 38, "000000000000100", ""), 0);
  ASSERT_EQ(pay("01", "000000000000575", 49), 0);
  EXPECT_NE(close("S005", "OBRIGADO"), 0);  // the length does not match
  // The number after S must equal the length of the text: "OBRIGADO" has 8 characters, so S005 is
  // refused and S008 accepted.
  ASSERT_EQ(close("S008", "OBRIGADO"), 0);
  EXPECT_EQ(test::ReadState("ECF32M").grand_total, 575);
}

TEST_F(EcfFolder, UranoCouponRegistersAndDayClosedCode) {
  test::SetClock("DLLLOG32", "2026-03-10 09:00:00");
  auto load = ECF_FN("dlllog32", ecf_CargaAliquota);
  auto reg = ECF_FN("dlllog32", ecf_LeRegistrador);
  auto head = ECF_FN("dlllog32", ecf_ImprimeCabecalho);
  auto sell = ECF_FN("dlllog32", ecf_VendaItem);
  auto disc = ECF_FN("dlllog32", ecf_DescontoSubtotal);
  auto names = ECF_FN("dlllog32", ecf_FormaPagamento);
  auto pay = ECF_FN("dlllog32", ecf_Pagamento);
  auto close = ECF_FN("dlllog32", ecf_FechaCupom);
  auto xz = ECF_FN("dlllog32", ecf_Relatorio_XZ);
  auto state = ECF_FN("dlllog32", ecf_EstadoImpressora);
  ASSERT_EQ(load(Sh("00"), Sh("1700")), 0);
  ASSERT_EQ(load(Sh("01"), Sh("")), 0);  // an empty position stays empty
  char buf[1008];
  EXPECT_EQ(reg(Sh("34"), buf), 33);
  EXPECT_STREQ(buf, "1700");
  EXPECT_EQ(reg(Sh("35"), buf), 36);
  ASSERT_EQ(names(Sh("01"), Sh("DINHEIRO")), 0);
  ASSERT_EQ(head(), 0);
  // Quantity may carry a comma ("001,500") or be seven whole digits ("0000003"); a bare "3" is
  // refused with 112, and selling at the empty position 01 with 36.
  ASSERT_EQ(sell(Sh("0000000000789"), Sh("ARROZ"), Sh("001,500"), Sh("250"), Sh("00"), Sh("KG"), Sh("0")), 0);
  ASSERT_EQ(sell(Sh("0000000000790"), Sh("FEIJAO"), Sh("0000003"), Sh("100"), Sh("07"), Sh("UN"), Sh("0")), 0);
  EXPECT_EQ(sell(Sh("0000000000790"), Sh("FEIJAO"), Sh("0000003"), Sh("100"), Sh("01"), Sh("UN"), Sh("0")), 36);
  EXPECT_EQ(sell(Sh("0000000000790"), Sh("FEIJAO"), Sh("3"), Sh("100"), Sh("00"), Sh("UN"), Sh("0")), 112);
  ASSERT_EQ(disc(Sh("Desconto"), Sh("100")), 0);
  // The state code read mid-coupon (119) differs from the one read after the day's Z (124).
  EXPECT_EQ(state(), 119);
  ASSERT_EQ(pay(Sh("01"), Sh(""), Sh("575"), Sh("0")), 0);
  ASSERT_EQ(close(Sh("")), 0);
  EXPECT_EQ(reg(Sh("18"), buf), 0);
  EXPECT_STREQ(buf, "000001");
  ASSERT_EQ(xz(Sh("1")), 0);
  // A second Z on the same day answers 49, and a new coupon then answers 205, the Urano code the
  // error table gives ZAlreadyDone.
  EXPECT_EQ(xz(Sh("1")), 49);
  EXPECT_EQ(head(), 205);
  EXPECT_EQ(state(), 124);
  EXPECT_EQ(test::ReadState("DLLLOG32").grand_total, 575);
}

// Zanthus exposes one exported function taking a function number, backslash-framed parameters, a
// numeric value and three output areas.
class ZanthusTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("ZAPIF", "2026-03-10 09:00:00");
    zapif_ = ECF_FN("zapif", ZAPIF);
    ASSERT_NE(zapif_, nullptr);
  }
  short Call(int function, const std::string& params, int value = 0) {
    // Filling the areas with 'x' makes any part the library leaves unwritten show; Reply and Error
    // read up to the first NUL.
    reply_.assign(1008, 'x');
    error_.assign(1008, 'x');
    std::string extra(1008, 'x');
    return zapif_(function, params.c_str(), reply_.data(), value, error_.data(), extra.data());
  }
  std::string Reply() const { return reply_.c_str(); }
  std::string Error() const { return error_.c_str(); }
  decltype(&ZAPIF) zapif_ = nullptr;
  std::string reply_, error_;
};

TEST_F(ZanthusTest, FullCouponThroughFunctionNumbers) {
  ASSERT_EQ(Call(0, "\\3\\IZ-20\\N\\"), 0);
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Call(0, "\\12\\2e\\N\\"), 1);  // from port 10 on the flag is S
  EXPECT_EQ(Error().substr(0, 6), "E00002");
  // Function 91 programs a rate as kind plus value; function 49 with value 200 reads the table
  // back.
  ASSERT_EQ(Call(91, "\\T1700\\1700\\"), 0);
  ASSERT_EQ(Call(91, "\\S0500\\0500\\"), 0);
  ASSERT_EQ(Call(49, "\\\\", 200), 0);
  EXPECT_EQ(Reply(), "T01 1700\\");
  ASSERT_EQ(Call(92, "\\01\\DINHEIRO\\"), 0);
  ASSERT_EQ(Call(10, "\\\\"), 0);
  // An item takes three calls in order: 12 sets the code, 13 the description, and 11 sells with
  // price, quantity in thousandths, unit, a zero field and rate; 2,500 × 1,500 gives the 375
  // asserted below.
  ASSERT_EQ(Call(12, "\\00000000789\\"), 0);
  ASSERT_EQ(Call(13, "\\ARROZ\\"), 0);
  ASSERT_EQ(Call(11, "\\2,500\\1500\\KG\\0\\T1700\\\\"), 0);
  ASSERT_EQ(Call(12, "\\00000000790\\"), 0);
  ASSERT_EQ(Call(13, "\\FEIJAO\\"), 0);
  ASSERT_EQ(Call(11, "\\1,00\\3000\\UN\\0\\F\\\\"), 0);
  ASSERT_EQ(Call(12, "\\00000000791\\"), 0);
  ASSERT_EQ(Call(13, "\\X\\"), 0);
  EXPECT_EQ(Call(11, "\\1,00\\3000\\UN\\0\\T1800\\\\"), 1);
  EXPECT_EQ(Error().substr(0, 6), "E00031");
  // Then 16 takes the 1,00 discount, 17 totals 575, 24 pays it with slot 01, and 21 closes with
  // the promo text followed by empty fields.
  ASSERT_EQ(Call(16, "\\Desconto\\100\\\\\\"), 0);
  ASSERT_EQ(Call(17, "\\\\575\\"), 0);
  ASSERT_EQ(Call(24, "\\01\\\\575\\"), 0);
  ASSERT_EQ(Call(21, "\\0\\OBRIGADO\\\\\\\\\\\\\\\\"), 0);
  ASSERT_EQ(Call(57, "", 64), 0);  // a direct call: empty parameters
  EXPECT_EQ(Reply(), "\\000001\\");
  State s = test::ReadState("ZAPIF");
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[1], 375);
  EXPECT_EQ(s.payment_names[1], "DINHEIRO");
}

TEST_F(ZanthusTest, MalformedParametersAndFaults) {
  // Parameters must open and close with a backslash and name a known port setting; each failure
  // answers E00002.
  for (const char* bad : {"", "\\", "1\\", "\\1", "\\3\\XX-99\\N\\"}) {
    EXPECT_EQ(Call(0, bad), 1) << bad;
    EXPECT_EQ(Error().substr(0, 6), "E00002") << bad;
  }
  EXPECT_EQ(Call(3, "\\2\\"), 1);  // the drawer takes "2" bare
  EXPECT_EQ(Call(3, "2"), 0);
  test::SetPaper("ZAPIF", Paper::Out);
  EXPECT_EQ(Call(10, "\\\\"), 1);
  EXPECT_EQ(Error().substr(0, 6), "E00011");
  // Function 41 with value 40 returns a status string; the drawer opened by function 3 above shows
  // at index 5.
  EXPECT_EQ(Call(41, "\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\", 40), 0);
  EXPECT_EQ(Reply()[19], '0');  // position 20: no paper
  EXPECT_EQ(Reply()[5], '1');   // position 6: drawer open
  test::SetPaper("ZAPIF", Paper::Ok);
  test::SetOffline("ZAPIF", true);
  EXPECT_EQ(Call(10, "\\\\"), 1);
  EXPECT_EQ(Error().substr(0, 6), "E00012");
}

TEST_F(EcfFolder, ItautecAndSigtronAnswerWhatTheyCan) {
  test::PreloadRates("ECF4000", {{'T', 1700}});
  test::PreloadRates("FS345_32", {{'T', 1700}, {'S', 500}});
  auto open = ECF_FN("ecf4000", E4Open);
  auto info = ECF_FN("ecf4000", E4InfECF);
  auto val = ECF_FN("ecf4000", E4ValAtu);
  auto disc = ECF_FN("ecf4000", E4DesCup);
  auto ini = ECF_FN("ecf4000", E4IniCup);
  auto cancel = ECF_FN("ecf4000", E4CanCup);
  EXPECT_EQ(open(1, 2), 0);
  EXPECT_NE(open(1, 3), 0);
  // Each area is 1008 bytes of 'x', so an answer left unterminated would fail the string checks.
  std::vector<std::string> areas(7, std::string(1008, 'x'));
  ASSERT_EQ(info(areas[0].data(), areas[1].data(), areas[2].data(), areas[3].data(), areas[4].data(), areas[5].data(),
                 areas[6].data(), 0),
            0);
  EXPECT_STREQ(areas[0].c_str(), "SIMECF4000");
  EXPECT_STREQ(areas[6].c_str(), "0001");
  char buf[1008];
  ASSERT_EQ(val(20, buf), 0);
  EXPECT_STREQ(buf, "T1700");
  ASSERT_EQ(ini(2), 0);
  EXPECT_NE(disc(0, "000000001,00", "DESCONTO"), 0);  // nothing sold
  EXPECT_NE(disc(0, "1,00", "DESCONTO"), 0);
  ASSERT_EQ(cancel(), 0);

  auto sig_open = ECF_FN("fs345_32", DAR_AbreSerial);
  auto sig_rates = ECF_FN("fs345_32", DAR_LeAliquotas);
  auto sig_answer = ECF_FN("fs345_32", DAR_Resposta);
  EXPECT_EQ(sig_open("COM2:9600,n,8,1"), 0);
  EXPECT_NE(sig_open("COM2:4800,n,8,1"), 0);
  ASSERT_EQ(sig_rates(0), 0);
  ASSERT_EQ(sig_answer(buf, 8), 0);
  // The length given counts the terminating NUL: 8 leaves room for seven characters of the rate
  // reply.
  EXPECT_STREQ(buf, "T1700S0");  // bounded by the length given
}

}  // namespace

namespace {

// Each day opens and cancels a coupon and then takes the Z, so CRZ 1, 2 and 3 are dated 20260310,
// 20260311 and 20260312.
TEST_F(SchalterTest, FiscalMemoryReadingByReductionsAndByDates) {
  auto head = ECF_FN("dll32phi", ecfImpCab);
  auto cancel = ECF_FN("dll32phi", ecfCancVenda);
  auto z = ECF_FN("dll32phi", ecfReducaoZ);
  auto memory = ECF_FN("dll32phi", ecfLeitMemFisc);
  const unsigned char flags[] = {1, 0};
  for (const char* day : {"2026-03-10 20:00:00", "2026-03-11 20:00:00", "2026-03-12 20:00:00"}) {
    test::SetClock("DLL32PHI", day);
    ASSERT_EQ(head(31), 0);
    ASSERT_EQ(cancel(flags), 0);
    ASSERT_EQ(z(Sh("")), 0);
  }
  // Mode 4 with empty dates selects by reduction number, here 2 to 3, and writes the reading to
  // memory.fis in the work folder.
  ASSERT_EQ(memory(4, Sh(""), Sh(""), 2, 3, Sh("memory.fis")), 0);
  std::string text = Read("memory.fis");
  EXPECT_EQ(text.find("CRZ 0001"), std::string::npos);
  EXPECT_NE(text.find("CRZ 0002 DATA 20260311"), std::string::npos);
  EXPECT_NE(text.find("CRZ 0003 DATA 20260312"), std::string::npos);
  // With reduction numbers 0 the dates select instead: "100326" picks the first day, so CRZ 0001
  // appears.
  ASSERT_EQ(memory(4, Sh("100326"), Sh("100326"), 0, 0, Sh("memory.fis")), 0);
  EXPECT_NE(Read("memory.fis").find("CRZ 0001"), std::string::npos);
  EXPECT_EQ(memory(4, Sh(""), Sh(""), 7, 9, Sh("memory.fis")), 97);     // none in the range
  EXPECT_EQ(memory(4, Sh(""), Sh(""), 1, 1, Sh("../memory.fis")), 70);  // a plain name only
  EXPECT_EQ(memory(3, Sh(""), Sh(""), 1, 1, Sh("memory.fis")), 70);
}

}  // namespace
