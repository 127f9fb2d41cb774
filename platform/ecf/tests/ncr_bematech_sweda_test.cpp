// The command-language makers: frames parsed, answered in the maker's reply
// format, malformed frames rejected without touching the printer.
#include <gtest/gtest.h>

#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

// The escape byte that frames the Bematech and Sweda commands below.
const std::string ESC = "\x1B";

class NcrTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("ECFDLL32", "2026-03-10 09:00:00");
    send_ = Resolve<decltype(IF_SendCmd)>("ecfdll32", ECF_SYM_IF_SendCmd);
    ASSERT_NE(send_, nullptr);
  }
  // Refills the reply with 'x' before each command, so Reply shows only what this command wrote up
  // to its NUL.
  int Send(const std::string& cmd) {
    reply_.assign(1008, 'x');
    return send_(cmd.c_str(), reply_.data(), 1008);
  }
  std::string Reply() const { return reply_.c_str(); }
  decltype(&IF_SendCmd) send_ = nullptr;
  std::string reply_;
};

TEST_F(NcrTest, FullCouponThroughCommandTexts) {
  auto port = Resolve<decltype(IF_SetCommPort)>("ecfdll32", ECF_SYM_IF_SetCommPort);
  EXPECT_EQ(port(2), 0);
  // Starts the day with the operator named after the backslash; the bad-command test shows the
  // prefix before it must be exactly this.
  ASSERT_EQ(Send("010\\MARIA"), 0);
  // The table command takes nine backslash-separated rates; the T0000 entries stay unprogrammed,
  // since "40" reads back only T1700 and S0500.
  ASSERT_EQ(Send("94T1700\\S0500\\T0000\\T0000\\T0000\\T0000\\T0000\\T0000\\T0000"), 0);
  ASSERT_EQ(Send("98" + std::string(11, '1') + std::string(7, '0') + "0000000001110000"), 0);
  ASSERT_EQ(Send("40"), 0);
  EXPECT_EQ(Reply(), "T1700\\S0500");
  ASSERT_EQ(Send("10"), 0);
  // Fields: code, description, quantity, price, a zero field and rate; quantity and price come
  // either as whole thousandths and cents (1500, 250) or with a comma (3,000, 1,00). The rate
  // names a kind and its occurrence: T1 is the first T rate, and F takes no number.
  ASSERT_EQ(Send("110000000000789\\ARROZ\\1500\\250\\0\\T1"), 0);    // NCR_I: 3,75
  ASSERT_EQ(Send("110000000000790\\FEIJAO\\3,000\\1,00\\0\\F"), 0);  // NCR_II: 3,00
  ASSERT_EQ(Send("110000000000791\\SERVICO\\250\\8000\\0\\S1"), 0);  // 20,00
  EXPECT_EQ(Send("110000000000792\\X\\1000\\100\\0\\T2"), 48);       // no second T rate
  // After this command the third item, the 20,00 service, is marked cancelled, as checked below.
  ASSERT_EQ(Send("152000"), 0);
  // The 1,00 discount and the 5,75 total follow; 575 is 375 + 300 − 100.
  ASSERT_EQ(Send("13100"), 0);
  ASSERT_EQ(Send("14575"), 0);
  ASSERT_EQ(Send("25DINHEIRO\\575"), 0);
  ASSERT_EQ(Send("190\\" + PadRight("OBRIGADO", 40)), 0);
  ASSERT_EQ(Send("30"), 0);
  EXPECT_EQ(Reply().substr(1, 6), "000001");

  State s = test::ReadState("ECFDLL32");
  EXPECT_EQ(s.coo, 1);
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[1], 375);
  EXPECT_EQ(s.today.per_position[kPosF], 300);
  EXPECT_TRUE(s.last_coupon.items[2].cancelled);
  EXPECT_EQ(s.operator_name, "MARIA");
  auto journal = test::ReadJournal("ECFDLL32");
  ASSERT_FALSE(journal.empty());
  // The journal records each call under its stdcall-decorated name (three 4-byte arguments, hence
  // @12), with the command text as its first argument.
  EXPECT_EQ(journal[1].function, "_IF_SendCmd@12");
  EXPECT_EQ(journal[1].args[0], "010\\MARIA");
}

// A coupon is opened first so that item frames get past the no-coupon check and are refused only
// for their shape.
TEST_F(NcrTest, MalformedCommandsAreRejectedAndChangeNothing) {
  ASSERT_EQ(Send("10"), 0);
  test::PreloadRates("ECFDLL32", {{'T', 1700}});
  const char* bad[] = {"1",
                       "XX",
                       "10x",
                       "99",
                       "110000000000789\\ARROZ\\1500\\250\\0",             // five fields
                       "110000000000789\\ARROZ\\1500\\250\\0\\T1\\extra",  // seven
                       "110000000000789\\ARROZ\\15a0\\250\\0\\T1",         // quantity
                       "110000000000789\\ARROZ\\1500\\2,5,0\\0\\T1",       // price
                       "110000000000789\\ARROZ\\1500\\250\\0\\X1",         // rate
                       "1310",
                       "25DINHEIRO\\5,75",
                       "01\\MARIA",
                       "0124\\MARIA",
                       "4612",
                       "98101"};
  // The whole state is serialized before and after, so any change made by a refused command fails
  // the comparison.
  std::string before = SaveState(test::ReadState("ECFDLL32"));
  for (const char* cmd : bad) EXPECT_EQ(Send(cmd), 36) << cmd;
  EXPECT_EQ(SaveState(test::ReadState("ECFDLL32")), before);
}

TEST_F(NcrTest, FaultsAndTheDayCycle) {
  test::SetPaper("ECFDLL32", Paper::Out);
  EXPECT_EQ(Send("10"), 34);
  test::SetPaper("ECFDLL32", Paper::Ok);
  test::SetOffline("ECFDLL32", true);
  EXPECT_EQ(Send("10"), -1);
  EXPECT_EQ(Reply(), "");
  test::SetOffline("ECFDLL32", false);
  // The one injected refusal is spent on the first item, which answers 36 like a malformed
  // command; the same item then sells.
  test::RefuseItems("ECFDLL32", 1);
  test::PreloadRates("ECFDLL32", {{'T', 1700}});
  ASSERT_EQ(Send("10"), 0);
  EXPECT_EQ(Send("110000000000789\\ARROZ\\1000\\1000\\0\\T1"), 36);
  ASSERT_EQ(Send("110000000000789\\ARROZ\\1000\\1000\\0\\T1"), 0);
  ASSERT_EQ(Send("25DINHEIRO\\1000"), 0);
  ASSERT_EQ(Send("190"), 0);
  // Kept to show that the readings and the Z below leave the grand total unchanged.
  std::string gt_before = std::to_string(test::ReadState("ECFDLL32").grand_total);
  ASSERT_EQ(Send("70"), 0);
  ASSERT_EQ(Send("09"), 0);
  // After the day's end, repeating "09", opening a coupon and starting a day all answer 57, the
  // NCR code the error table gives ZAlreadyDone.
  EXPECT_EQ(Send("09"), 57);
  EXPECT_EQ(Send("10"), 57);
  EXPECT_EQ(Send("010\\JOAO"), 57);
  // "46" reads the fiscal memory for one reduction number: CRZ 0001 carries the 1000 grand total,
  // while 0002 does not exist and answers 42.
  ASSERT_EQ(Send("460001"), 0);
  EXPECT_NE(Reply().find("GT 000000000000001000"), std::string::npos);
  EXPECT_EQ(Send("460002"), 42);
  EXPECT_EQ(static_cast<unsigned char>(reply_[0]), 0xFF);
  State s = test::ReadState("ECFDLL32");
  EXPECT_EQ(std::to_string(s.grand_total), gt_before);
  EXPECT_EQ(s.crz, 1);
}

// Bematech frames are ESC '|' fields '|' ESC; answers are written to mp20fi.ret in the work
// folder, and Ret keeps only its first line.
class BematechTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("MP20FI32", "2026-03-10 09:00:00");
    tx_ = ECF_FN("mp20fi32", FormataTX);
    vars_ = ECF_FN("mp20fi32", Le_Variaveis);
    ASSERT_NE(tx_, nullptr);
  }
  int Tx(const std::string& inner) { return tx_((ESC + "|" + inner + "|" + ESC).c_str()); }
  std::string Ret() const {
    std::string t = Read("mp20fi.ret");
    return t.substr(0, t.find("\r\n"));
  }
  decltype(&FormataTX) tx_ = nullptr;
  decltype(&Le_Variaveis) vars_ = nullptr;
};

TEST_F(BematechTest, FullCouponAndItsAnswersInTheReplyFile) {
  auto ini = ECF_FN("mp20fi32", IniPortaStr);
  ini("COM2");
  // "07" programs a rate value; a trailing 1 makes it an ISS (S) rate.
  ASSERT_EQ(Tx("07|1700|0"), 0);
  ASSERT_EQ(Tx("07|0500|1"), 0);
  // "35|29" loads the ISS flag word for Le_Variaveis, one bit per position: position 2 sets bit 1
  // of the first byte, giving 0x02.
  ASSERT_EQ(Tx("35|29"), 0);
  char vars[1008];
  vars_(vars);
  EXPECT_EQ(static_cast<unsigned char>(vars[0]), 0x02);  // position 2 is ISS, low byte first
  EXPECT_EQ(static_cast<unsigned char>(vars[1]), 0x00);
  ASSERT_EQ(Tx("26"), 0);
  // "26" lists the rates as four digits each, in position order, after a two-character prefix.
  EXPECT_EQ(Ret(), "0217000500");
  ASSERT_EQ(Tx("00"), 0);
  // Item fields have fixed widths: 13-digit code, 29-character description, rate index ("01", "02"
  // or "FF"), quantity as seven digits in thousandths or four whole units (0003 is 3), eight-digit
  // price in cents, and a four-digit discount.
  ASSERT_EQ(Tx("09|0000000000789|" + PadRight("ARROZ", 29) + "|01|0001500|00000250|0000"), 0);
  ASSERT_EQ(Tx("09|0000000000790|" + PadRight("FEIJAO", 29) + "|FF|0003|00000100|0000"), 0);
  ASSERT_EQ(Tx("09|0000000000791|" + PadRight("SERVICO", 29) + "|02|0000250|00008000|0000"), 0);
  // After "13" the service line no longer counts: the 575 below is 375 + 300 − 100.
  ASSERT_EQ(Tx("13"), 0);
  ASSERT_EQ(Tx("32|d|100"), 0);
  // The payment name is padded to 22 characters and the value has 14 digits; an unpadded name is
  // refused in the malformed-frame test.
  ASSERT_EQ(Tx("33|" + PadRight("DINHEIRO", 22) + "|00000000000575"), 0);
  ASSERT_EQ(Tx("34|OBRIGADO"), 0);
  ASSERT_EQ(Tx("30"), 0);
  EXPECT_EQ(Ret(), "000001");
  State s = test::ReadState("MP20FI32");
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[1], 375);
  EXPECT_EQ(s.today.per_position[kPosF], 300);
  EXPECT_EQ(s.last_coupon.payments.at(0).name, "DINHEIRO");
}

TEST_F(BematechTest, FlagWordOrderOfTheII3AndDaylightSavingBit) {
  test::PreloadRates("MP20FI32", {{'S', 500}, {'T', 1700}});
  test::Modify("MP20FI32", [](State& s) { s.variant = "II3"; });
  ASSERT_EQ(Tx("35|29"), 0);
  char vars[1008];
  vars_(vars);
  // With S at position 1, the II3 order puts the high byte first and reverses the bits, so
  // position 1 becomes 0x80 instead of 0x01.
  EXPECT_EQ(static_cast<unsigned char>(vars[0]), 0x80);  // high byte first, bits reversed
  EXPECT_EQ(static_cast<unsigned char>(vars[1]), 0x00);
  ASSERT_EQ(Tx("35|17"), 0);
  EXPECT_EQ(Read("mp20fi.ret")[0] & 4, 0);
  // "35|17" reports daylight saving in the bit of value 4 of the reply's first character; "18"
  // switches it on.
  ASSERT_EQ(Tx("18"), 0);
  ASSERT_EQ(Tx("35|17"), 0);
  EXPECT_EQ(Read("mp20fi.ret")[0] & 4, 4);
  ASSERT_EQ(Tx("35|0"), 0);
  vars_(vars);
  EXPECT_EQ(std::string(vars), "SIMMP20FI32");
}

TEST_F(BematechTest, MissingAndGarbledReplyFiles) {
  test::NoAnswer("MP20FI32", 1);
  EXPECT_EQ(Tx("30"), -1);
  std::string text;
  EXPECT_FALSE(ReadFile(File("mp20fi.ret"), &text));  // nothing written
  // Only one reply file is garbled and the next is whole again; it reads "000000" because no
  // coupon has been numbered yet.
  test::CorruptReplies("MP20FI32", 1);
  ASSERT_EQ(Tx("30"), 0);
  EXPECT_FALSE(AllDigits(Ret()));
  ASSERT_EQ(Tx("30"), 0);
  EXPECT_EQ(Ret(), "000000");
}

TEST_F(BematechTest, MalformedFramesAreRejected) {
  test::PreloadRates("MP20FI32", {{'T', 1700}});
  ASSERT_EQ(Tx("00"), 0);
  std::string before = SaveState(test::ReadState("MP20FI32"));
  // A valid item; each bad frame below breaks one rule: a missing ESC or bar at either end, a
  // 28-wide description or one holding a bar, an unprogrammed rate index, a five-digit quantity,
  // an unpadded payment name, an unknown discount letter, an unknown command, or an ESC inside.
  const std::string item = "09|0000000000789|" + PadRight("ARROZ", 29) + "|01|0001500|00000250|0000";
  const std::string bad[] = {"|00|" + ESC,
                             ESC + "|00|",
                             ESC + "|" + item + ESC,
                             ESC + "|09|0000000000789|" + PadRight("ARROZ", 28) + "|01|0001500|00000250|0000|" + ESC,
                             ESC + "|09|0000000000789|" + PadRight("AR|ROZ", 29) + "|01|0001500|00000250|0000|" + ESC,
                             ESC + "|09|0000000000789|" + PadRight("ARROZ", 29) + "|17|0001500|00000250|0000|" + ESC,
                             ESC + "|09|0000000000789|" + PadRight("ARROZ", 29) + "|01|00015|00000250|0000|" + ESC,
                             ESC + "|33|DINHEIRO|00000000000575|" + ESC,
                             ESC + "|32|x|100|" + ESC,
                             ESC + "|99|" + ESC,
                             ESC + "|0" + ESC + "0|" + ESC};
  for (const std::string& f : bad) EXPECT_EQ(tx_(f.c_str()), 1) << ecfsim::EscapeLine(f);
  EXPECT_EQ(SaveState(test::ReadState("MP20FI32")), before);
  test::SetOffline("MP20FI32", true);
  EXPECT_EQ(Tx(item.c_str()), -1);
}

class SwedaTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("SERSWEDA", "2026-03-10 09:00:00");
    send_ = ECF_FN("sersweda", EnviaComando);
    ASSERT_NE(send_, nullptr);
  }
  // Sweda frames are ESC '.', the code, the parameters and a closing brace; the reply comes back
  // as a length-prefixed text, which FromShort decodes.
  std::string Send(const std::string& code, const std::string& params) {
    unsigned char reply[256];
    send_((ESC + "." + code + params + "}").c_str(), reply);
    return FromShort(reply);
  }
  decltype(&EnviaComando) send_ = nullptr;
};

TEST_F(SwedaTest, FullCouponAndReplyPositions) {
  auto open = ECF_FN("sersweda", AbrePorta);
  EXPECT_NE(open(2, 5), 0);
  EXPECT_EQ(Send("33", "T011700").substr(0, 2), ".+");
  EXPECT_EQ(Send("33", "S020500").substr(0, 2), ".+");
  std::string r293 = Send("29", "3");
  // The "29" reading with "3" carries the rate table in characters 48 to 75.
  EXPECT_EQ(Trim(r293.substr(48, 28)), "T011700S020500");
  ASSERT_EQ(Send("17", "").substr(0, 2), ".+");
  std::string coupon = Send("27", "1");
  EXPECT_EQ(coupon.substr(13, 4), "0001");
  EXPECT_EQ(coupon.substr(120, 4), "0001");
  // Item fields: 13-digit code, a seven-digit quantity and a nine-digit price both in thousandths,
  // twelve zeros, "~" plus the description padded to 24, and a three-character rate; 1500 × 2500
  // gives 3,75 for ARROZ.
  auto item = [](const std::string& code, int64_t q, int64_t p, const std::string& d, const std::string& r) {
    return code + Zeros(q, 7) + Zeros(p, 9) + Zeros(0, 12) + PadRight("~" + d, 24) + r;
  };
  ASSERT_EQ(Send("01", item("0000000000789", 1500, 2500, "ARROZ", "T01")).substr(0, 2), ".+");
  ASSERT_EQ(Send("01", item("0000000000790", 3000, 1000, "FEIJAO", "F  ")).substr(0, 2), ".+");
  ASSERT_EQ(Send("01", item("0000000000791", 250, 80000, "SERVICO", "S02")).substr(0, 2), ".+");
  // After "04" the service line no longer counts; the 575 asserted below is 375 + 300 less the 100
  // discount sent with "03".
  ASSERT_EQ(Send("04", "").substr(0, 2), ".+");
  ASSERT_EQ(Send("03", std::string(10, ' ') + Zeros(100, 12) + "S").substr(0, 2), ".+");
  ASSERT_EQ(Send("10", "").substr(0, 2), ".+");
  ASSERT_EQ(Send("10", "01" + Zeros(575, 12)).substr(0, 2), ".+");
  ASSERT_EQ(Send("12", "SN0" + PadRight("OBRIGADO", 40)).substr(0, 2), ".+");
  State s = test::ReadState("SERSWEDA");
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[1], 375);
  EXPECT_EQ(Send("27", "3").substr(3, 3), "001");
}

TEST_F(SwedaTest, RefusalsCarryTheirTextFromTheSeventhCharacter) {
  std::string r = Send("01", std::string(68, '0'));  // no coupon open is not reached: rate malformed
  EXPECT_EQ(r.substr(0, 3), ".-E");
  r = Send("10", "01" + Zeros(100, 12));
  EXPECT_EQ(r.substr(6, r.size() - 7), ErrMessage(Err::NoFiscalOp));
  test::SetPaper("SERSWEDA", Paper::Out);
  EXPECT_EQ(Send("17", "").substr(0, 3), ".-P");
  test::SetPaper("SERSWEDA", Paper::Ok);
  unsigned char reply[256];
  send_((ESC + ".17").c_str(), reply);  // no closing brace
  EXPECT_EQ(FromShort(reply).substr(0, 3), ".-E");
  send_((ESC + ".08" + "0AB}CD" + std::string(36, ' ') + "}").c_str(), reply);  // brace inside
  EXPECT_EQ(FromShort(reply).substr(0, 3), ".-E");
  EXPECT_EQ(test::ReadState("SERSWEDA").coo, 0);
  // Character 2 of the "22" reply reflects the drawer: '1' before it is opened, '0' after.
  EXPECT_EQ(Send("22", "").substr(2, 1), "1");
  test::SetDrawerOpen("SERSWEDA", true);
  EXPECT_EQ(Send("22", "").substr(2, 1), "0");
}

}  // namespace
