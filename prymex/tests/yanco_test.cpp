// The command-program maker: its coupon through Y8000.CMD and Y8000WIN, and the
// bounded wait for the program.
#include <unistd.h>

#include <fstream>

#include "prymex/tests/sim_fixture.h"

using namespace prymextest;
using ecfsim::Err;

namespace {

class Yanco : public SimFixture {
 protected:
  void TearDown() override {
    prymex::SetCommandLimits(std::chrono::minutes(10), std::chrono::minutes(1));
    SimFixture::TearDown();
  }
  void WriteSts(const std::string& text) { std::ofstream(folder_ + "/Y8000.STS", std::ios::binary) << text; }
};

TEST_F(Yanco, CouponThroughTheCommandProgram) {
  Start("YANCO", "Y8000");
  cadastraTributo("T1700");
  cadastraTributo("S0500");
  EXPECT_STREQ(consultarTributosStr(), "T1700S0500");
  const auto before = ecfsim::test::ReadState(printer_);
  ecfsim::test::ClearJournal(printer_);
  abreCupomFiscal();
  insereItemVenda("78912345", "ARROZ TIPO 1", "T1700", "UN", 1, 1.5, 2.50, 0);
  insereItemVenda("123", "AGUA MINERAL", "F", "UN", 1, 3, 1.00, 0);
  insereItemVenda("456", "SERVICO", "S0500", "UN", 1, 0.25, 4.00, 0);
  cancelaItemVenda(1.00);
  insereDesconto(0.50);
  totalizaCupomFiscal(6.25);
  defineCondicaoPagamento(1, 10.00);
  fechaCupomFiscal();
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::string numero = obtemNumeroCupom();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();

  // Port, code and parameters of each command the program answered.
  const std::vector<std::string> want = {
      "2|13|0",
      "2|14|0000078912345ARROZ TIPO 1" + std::string(18, ' ') + "0000025000001500000000000000011",
      "2|14|0000000000123AGUA MINERAL" + std::string(18, ' ') + "0000010000003000000000000000141",
      "2|14|0000000000456SERVICO" + std::string(23, ' ') + "0000040000000250000000000000021",
      "2|1A|",
      "2|1B|000000000050000000",
      "2|15|010000000010000",
      "2|16|00" + std::string(168, ' '),
      "2|2E|",
  };
  std::vector<std::string> sent;
  for (const auto& e : ecfsim::test::ReadJournal(printer_))
    if (e.function == "Y8000WIN" && e.args.size() >= 3) sent.push_back(e.args[0] + "|" + e.args[1] + "|" + e.args[2]);
  EXPECT_EQ(sent, want);
  // The last command file: five commands went before the coupon (two rate
  // readings, two programmings, one reading), so the query was the 14th.
  std::ifstream last(folder_ + "/Y8000.CMD", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(last)), std::istreambuf_iterator<char>()),
            "0014\r\n2E\r\n\r\n");
  const auto after = ecfsim::test::ReadState(printer_);
  EXPECT_EQ(after.coo, before.coo + 1);
  EXPECT_EQ(std::stoi(numero), after.coo);
  EXPECT_EQ(after.grand_total, before.grand_total + 625);
  EXPECT_EQ(after.last_coupon.Net(), 625);
  ASSERT_EQ(after.last_coupon.items.size(), 3u);
  EXPECT_TRUE(after.last_coupon.items[2].cancelled);
}

// A line break in data would shift the command file's lines.
TEST_F(Yanco, LineBreaksInDataAreDropped) {
  Start("YANCO", "Y8000");
  cadastraTributo("T1700");
  abreCupomFiscal();
  insereItemVenda("1", "ARROZ\r\n10\r\nKG", "T1700", "UN", 1, 2, 1.25, 0);
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const auto s = ecfsim::test::ReadState(printer_);
  ASSERT_EQ(s.coupon.items.size(), 1u);
  EXPECT_EQ(s.coupon.items[0].description, "ARROZ10KG");
}

TEST_F(Yanco, StatusTexts) {
  Start("YANCO", "Y8000");
  EXPECT_STREQ(lerStatus(), "Status OK");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  ecfsim::test::SetCoverOpen(printer_, true);
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()), "Falha física da impressora | Gaveta aberta | Impressora sem papel");
  ecfsim::test::SetOffline(printer_, true);
  // No status line: the text of the last error instead of a list.
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()), "Impressora não responde");
  EXPECT_EQ(codigoUltimoErro(), 3);
}

TEST_F(Yanco, StatusFileCodes) {
  Start("YANCO", "Y8000");
  ecfsim::test::NoAnswer(printer_, 1);
  abreCupomFiscal();
  EXPECT_EQ(codigoUltimoErro(), 3);
  EXPECT_EQ(ErrorText(), "Impressora não responde");
  ecfsim::test::FailNext(printer_, 1, Err::ZPending);
  abreCupomFiscal();
  EXPECT_EQ(codigoUltimoErro(), 50);
  EXPECT_EQ(ErrorText(), "Necessita Redução Z");
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  abreCupomFiscal();
  EXPECT_EQ(codigoUltimoErro(), 10);
  EXPECT_EQ(ErrorText(), "Fim do Papel");
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Ok);
  ecfsim::test::FailNext(printer_, 1, Err::NotAllowedInState);
  abreCupomFiscal();
  EXPECT_EQ(codigoUltimoErro(), 54);
  EXPECT_EQ(ErrorText(), "Função não permitida no presente estado do Módulo Fiscal");
  // The reply of an earlier command is never read as this one's.
  WriteSts("0\r\n\r\n");
  ecfsim::test::NoAnswer(printer_, 1);
  abreGaveta();
  EXPECT_EQ(codigoUltimoErro(), 3);
  // A command file carries the sequence, the code's first two characters and the parameters.
  std::ifstream cmd(folder_ + "/Y8000.CMD", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(text.find("\r\n")), "\r\n26\r\n\r\n");
}

// With the printer refusing and its answer garbled, nothing counts as done.
TEST_F(Yanco, AGarbledAnswerIsAnError) {
  Start("YANCO", "Y8000");
  cadastraTributo("T1700");
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  for (int i = 0; i < 3; ++i) {
    ecfsim::test::CorruptReplies(printer_, 1);
    if (i == 0) abreCupomFiscal();
    if (i == 1) insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2, 0);
    if (i == 2) fechaCupomFiscal();
    EXPECT_EQ(codigoUltimoErro(), 3) << i;
  }
}

TEST_F(Yanco, ProgramPastItsLimitIsKilled) {
  Start("YANCO", "Y8000");
  prymex::SetCommandLimits(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
  ecfsim::test::SetDelay(printer_, 5000);
  const auto t0 = std::chrono::steady_clock::now();
  abreCupomFiscal();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_EQ(codigoUltimoErro(), 3);
  EXPECT_EQ(ErrorText(), "Impressora não responde");
  EXPECT_NE(access((folder_ + "/Y8000.STS").c_str(), F_OK), 0);
}

}  // namespace
