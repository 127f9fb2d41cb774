// The fiscal day on the simulated printers: X and Z readings, the refusals
// after a Z, the fiscal memory reading and the status texts.
#include <fstream>
#include <sstream>

#include "prymex/driver.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;
using ecfsim::Err;

namespace {

// One row per family: the model, the simulator's printer name, and what a second Z on the same day
// must answer.
struct DayCase {
  const char* model;
  const char* printer;
  int zDoneCode;           // INT_MIN: the family has no fixed code
  const char* zDoneText;   // nullptr: the family's own text
  bool memoryFile = true;  // reads the fiscal memory into memory.fis
};

const DayCase kDays[] = {
    {"NCR_II", "ECFDLL32", 57, "Não é permitido o Reinicio do Dia após Redução Z"},
    {"BEMATECH_II", "MP20FI32", INT_MIN, "Erro não documentado"},
    {"SWEDA", "SERSWEDA", 2, "Não é permitido o Reinicio do Dia após Redução Z", false},
    // 114 stands twice in the Schalter row; the first place wins.
    {"SCHALTER_3.0", "DLL32PHI", 114, "Inicialização incompleta"},
    // No native code of these families stands for a second Z.
    {"ELGIN", "ECF32M", INT_MIN, nullptr, false},
    {"ZANTHUS_IZ-10", "ZAPIF", INT_MIN, nullptr},
    {"URANO", "DLLLOG32", INT_MIN, nullptr},
};
// Names each instance after its model in gtest's output.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.model; }

class Day : public SimFixture, public ::testing::WithParamInterface<DayCase> {
 protected:
  // Reads a whole work-folder file as bytes. A missing file yields an empty string, so an empty
  // check cannot tell a missing file from an empty one.
  std::string File(const char* name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_P(Day, XThenZThenRefusals) {
  const DayCase& c = GetParam();
  Start(c.model, c.printer);
  SellOne(3.75);
  const auto sold = ecfsim::test::ReadState(c.printer);

  leituraX();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  auto x = ecfsim::test::ReadState(c.printer);
  EXPECT_EQ(x.crz, sold.crz);
  EXPECT_EQ(x.grand_total, sold.grand_total);
  // SellOne(3.75) under the preloaded T1700, which parses to position 1, is 375 cents. The X
  // reading must leave that total and both counters as they were.
  EXPECT_EQ(x.today.per_position[1], 375);

  reducaoZ();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  auto z = ecfsim::test::ReadState(c.printer);
  // The Z advances the reduction counter by one, moves today's 375 into the last reduction, and
  // zeroes the day's totals. The grand total stays as it was.
  EXPECT_EQ(z.crz, sold.crz + 1);
  EXPECT_EQ(z.grand_total, sold.grand_total);
  EXPECT_EQ(z.today.per_position[1], 0);
  ASSERT_FALSE(z.reductions.empty());
  EXPECT_EQ(z.reductions.back().totals.per_position[1], 375);

  reducaoZ();
  if (c.zDoneCode != INT_MIN)
    EXPECT_EQ(codigoUltimoErro(), c.zDoneCode);
  else
    EXPECT_NE(codigoUltimoErro(), 0);
  if (c.zDoneText) {
    EXPECT_EQ(ErrorText(), c.zDoneText);
  }
  // After the Z the day is closed, so a coupon must be refused. An unchanged coo shows that
  // nothing was printed.
  abreCupomFiscal();
  EXPECT_NE(codigoUltimoErro(), 0);
  auto after = ecfsim::test::ReadState(c.printer);
  EXPECT_EQ(after.crz, z.crz);
  EXPECT_EQ(after.coo, z.coo);
}

TEST_P(Day, MemoryReadingByReductions) {
  const DayCase& c = GetParam();
  Start(c.model, c.printer);
  SellOne(3.75);
  reducaoZ();
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  leituraMemoriaFiscal("1", "1");
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  // The empty check follows memoryFile exactly: one kind of family must write the file, the other
  // must not.
  EXPECT_EQ(File("memory.fis").empty(), !c.memoryFile);
}

// An item cancelled on a coupon of the day is in the X reading's cancellation total.
TEST_P(Day, ItemCancelledOnTheDaysCouponIsInTheXReading) {
  const DayCase& c = GetParam();
  Start(c.model, c.printer);
  ecfsim::test::PreloadRates(c.printer, {{'T', 1700}});
  avaliarTributos();
  abreCupomFiscal();
  insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 10.00, 0);
  insereItemVenda("2", "FEIJAO", "T1700", "UN", 1, 1, 2.50, 0);
  // A family without the last-item cancel names the item.
  if (prymex::DriverOf(c.model).cancelaItem)
    cancelaItemVenda(2.50);
  else
    cancelaDeterminadoItem("2", "2", "FEIJAO", "T1700", 1, 2.50);
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  // The coupon totals 12.50 less the cancelled 2.50, which leaves 10.00 to pay in cash.
  totalizaCupomFiscal(10.00);
  defineCondicaoPagamento(1, 10.00);
  fechaCupomFiscal();
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  leituraX();
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::string roll = ecfsim::test::ReadRoll(c.printer);
  // The X reading on the paper roll writes the cancelled amount with a decimal comma.
  EXPECT_NE(roll.find("CANCELAMENTOS 2,50"), std::string::npos) << roll;
}

INSTANTIATE_TEST_SUITE_P(Families, Day, ::testing::ValuesIn(kDays));

class Status : public SimFixture {};

TEST_F(Status, SwedaTexts) {
  Start("SWEDA", "SERSWEDA");
  EXPECT_STREQ(lerStatus(), "Status OK");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  // Active flags are joined by " | ". An open cover replaces them with one error text. Offline
  // replies are in Windows-1252 and are converted before comparison.
  EXPECT_STREQ(lerStatus(), "Gaveta aberta | Impressora sem papel");
  ecfsim::test::SetDrawerOpen(printer_, false);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Ok);
  ecfsim::test::SetCoverOpen(printer_, true);
  EXPECT_STREQ(lerStatus(), "Erro na impressora");
  ecfsim::test::SetCoverOpen(printer_, false);
  ecfsim::test::SetOffline(printer_, true);
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()), "Impressora não responde");
}

TEST_F(Status, SchalterStateAndFlags) {
  Start("SCHALTER_3.0", "DLL32PHI");
  EXPECT_STREQ(lerStatus(), "Impressora livre");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  // Schalter gives the printer's state first and its flags after. An open coupon turns the state
  // into "Em venda".
  EXPECT_STREQ(lerStatus(), "Impressora livre | Impressora sem papel | Gaveta aberta");
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Ok);
  ecfsim::test::SetDrawerOpen(printer_, false);
  abreCupomFiscal();
  EXPECT_STREQ(lerStatus(), "Em venda");
}

TEST_F(Status, ZanthusFlags) {
  Start("ZANTHUS_IZ-10", "ZAPIF");
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()), "Dia não iniciado");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  ecfsim::test::SetCoverOpen(printer_, true);
  // Zanthus lists its flags in a fixed order: drawer, day, paper, error.
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()),
            "Gaveta aberta | Dia não iniciado | Impressora sem papel | Impressora com erro");
  ecfsim::test::SetOffline(printer_, true);
  EXPECT_EQ(rtl::Cp1252ToUtf8(lerStatus()), "Impressora não responde");
}

TEST_F(Status, ElginFlags) {
  Start("ELGIN", "ECF32M");
  EXPECT_STREQ(lerStatus(), "Status OK");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  EXPECT_STREQ(lerStatus(), "Gaveta aberta | Impressora sem papel");
}

TEST_F(Status, UranoKeepsTheLeadingSeparator) {
  Start("URANO", "DLLLOG32");
  ecfsim::test::SetDrawerOpen(printer_, true);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::NearEnd);
  // Urano's text begins with the separator even when no text comes before it.
  EXPECT_STREQ(lerStatus(), " | Impressora com pouco papel | Gaveta aberta");
  ecfsim::test::SetDrawerOpen(printer_, false);
  ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
  EXPECT_STREQ(lerStatus(), " | Impressora sem papel");
}

TEST_F(Status, NcrAndBematechGiveThePrintersReply) {
  Start("NCR_II", "ECFDLL32");
  std::string ncr = lerStatus();
  EXPECT_EQ(codigoUltimoErro(), 0);
  EXPECT_FALSE(ncr.empty());
  EXPECT_NE(ncr.find_first_of("0123456789"), std::string::npos);
  // A second Start switches printer_ and resets the new printer. NoAnswer then makes one reply
  // fail, which turns the status into the access-error text with a nonzero code.
  Start("BEMATECH_II", "MP20FI32");
  EXPECT_STRNE(lerStatus(), "");
  EXPECT_EQ(codigoUltimoErro(), 0);
  ecfsim::test::NoAnswer(printer_, 1);
  EXPECT_STREQ(lerStatus(), "Erro ao acessar impressora");
  EXPECT_NE(codigoUltimoErro(), 0);
}

}  // namespace
