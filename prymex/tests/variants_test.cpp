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

TEST_F(Variants, BematechGarbledReplyFile) {
  Start("BEMATECH_II", "MP20FI32");
  ecfsim::test::SetIdentity(printer_, "BE0123456789", "0042");
  ecfsim::test::CorruptReplies(printer_, 1);
  EXPECT_STREQ(obtemNumeroCupom(), "");
  EXPECT_EQ(codigoUltimoErro(), 0);
  ecfsim::test::CorruptReplies(printer_, 1);
  EXPECT_STREQ(obtemNumeroImpressora(), "Erro ao obter numero");
  EXPECT_EQ(codigoUltimoErro(), 0);
  EXPECT_STREQ(obtemNumeroImpressora(), "0042");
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
