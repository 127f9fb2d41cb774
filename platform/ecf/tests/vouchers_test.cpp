// Non-fiscal and linked vouchers, the drawer and cheques as the makers'
// stand-ins take them.
#include <gtest/gtest.h>

#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

class Vouchers : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    // Each printer used below gets the clock, one T rate at position 1 and payment name 1 set to
    // DINHEIRO.
    for (const char* p : {"ECFDLL32", "MP20FI32", "DLL32PHI"}) {
      test::SetClock(p, "2026-03-10 09:00:00");
      test::PreloadRates(p, {{'T', 1700}});
      test::Modify(p, [](State& s) { s.payment_names[1] = "DINHEIRO"; });
    }
  }
};

TEST_F(Vouchers, NcrSupplyThenCouponThenLinkedVoucher) {
  auto send = Resolve<decltype(IF_SendCmd)>("ecfdll32", ECF_SYM_IF_SendCmd);
  char r[1008];
  // Each command is a two-digit code followed by fields separated by backslashes, and the reply
  // buffer's size goes with it.
  auto cmd = [&](const std::string& c) { return send(c.c_str(), r, 1008); };
  ASSERT_EQ(cmd("04SUPRIMENTO"), 0);
  ASSERT_EQ(cmd("08Valor...\\1250"), 0);
  ASSERT_EQ(cmd("25DINHEIRO\\1250"), 0);
  ASSERT_EQ(cmd("190"), 0);
  EXPECT_EQ(cmd("04X0"), 89);  // a linked voucher needs a coupon just before
  ASSERT_EQ(cmd("10"), 0);
  ASSERT_EQ(cmd("110000000000789\\ARROZ\\1000\\1000\\0\\T1"), 0);
  ASSERT_EQ(cmd("25DINHEIRO\\1000"), 0);
  ASSERT_EQ(cmd("190"), 0);
  ASSERT_EQ(cmd("04X0"), 0);
  ASSERT_EQ(cmd("08UTILIZE addLinhaCNFVinculado"), 0);
  ASSERT_EQ(cmd("08DINHEIRO"), 0);
  ASSERT_EQ(cmd("190"), 0);
  State s = test::ReadState("ECFDLL32");
  EXPECT_EQ(s.today.non_fiscal["SUPRIMENTO"], 1250);
  EXPECT_EQ(s.grand_total, 1000);  // vouchers stay out of the grand total
  // The supply voucher, the coupon and the linked voucher each took a COO, hence 3.
  EXPECT_EQ(s.coo, 3);
  EXPECT_NE(test::ReadRoll("ECFDLL32").find("UTILIZE addLinhaCNFVinculado"), std::string::npos);
  ASSERT_EQ(cmd("21"), 0);
  EXPECT_TRUE(test::ReadState("ECFDLL32").drawer_open);
  // A cheque with a six-digit date is printed, and its text reaches the roll.
  ASSERT_EQ(cmd("2070\\67\\123456\\um mil duzentos e trinta e quatro reais e cinq\xFC"
                "enta e seis \\centavos\\JOSE\\251203\\"),
            0);
  EXPECT_NE(test::ReadRoll("ECFDLL32").find("centavos"), std::string::npos);
  EXPECT_EQ(cmd("2070\\67\\123456\\JOSE\\2512\\"), 36);  // the date has six digits
}

TEST_F(Vouchers, BematechVoucherAndStepwiseLinkedVoucher) {
  auto tx = Resolve<decltype(FormataTX)>("mp20fi32", "FormataTX");
  const std::string ESC = "\x1B";
  // Each command is framed by ESC and | on both sides; a refusal returns 100 plus the Err value.
  auto frame = [&](const std::string& inner) { return tx((ESC + "|" + inner + "|" + ESC).c_str()); };
  ASSERT_EQ(frame("25|SANGRIA|00000000001250|PROMO"), 0);
  ASSERT_EQ(frame("21"), 0);
  // With no coupon closed just before, the linked voucher is refused.
  EXPECT_EQ(frame("66|" + PadRight("DINHEIRO", 16)), 100 + static_cast<int>(Err::NotAllowedInState));
  ASSERT_EQ(frame("00"), 0);
  ASSERT_EQ(frame("09|0000000000789|" + PadRight("ARROZ", 29) + "|01|0001|00001000|0000"), 0);
  ASSERT_EQ(frame("32|d|000"), 0);
  ASSERT_EQ(frame("33|" + PadRight("DINHEIRO", 22) + "|00000000001000"), 0);
  ASSERT_EQ(frame("34|        "), 0);
  // Now the coupon closed just before allows the linked voucher.
  ASSERT_EQ(frame("66|" + PadRight("DINHEIRO", 16)), 0);
  ASSERT_EQ(frame("67|LINHA 1"), 0);
  ASSERT_EQ(frame("21"), 0);
  // 21 closed the linked voucher, so another line finds no document.
  EXPECT_EQ(frame("67|LINHA 2"), 100 + static_cast<int>(Err::NoDocument));
  ASSERT_EQ(frame("22|100"), 0);
  EXPECT_EQ(test::ReadState("MP20FI32").today.non_fiscal["SANGRIA"], 1250);
}

TEST_F(Vouchers, SchalterNonFiscalVoucherThroughTheCouponHeader) {
  auto head = ECF_FN("dll32phi", ecfImpCab);
  auto nf = ECF_FN("dll32phi", ecfInicCupomNFiscal);
  auto line = ECF_FN("dll32phi", ecfVendaItem);
  auto pay = ECF_FN("dll32phi", ecfPagamento);
  auto text = ECF_FN("dll32phi", ecfImpLinha);
  auto end = ECF_FN("dll32phi", ecfFimTrans);
  auto prog = ECF_FN("dll32phi", ecfProgNFComprov);
  // Voucher 02 is programmed as SANGRIA; the non-fiscal line below passes 2.
  ASSERT_EQ(prog(Sh("02"), Sh("SANGRIA"), Sh("N"), Sh("N"), Sh("N"), Sh("S"), Sh("N"), Sh("0")), 0);
  ASSERT_EQ(head(31), 0);
  ASSERT_EQ(nf(1), 0);
  ASSERT_EQ(line(Sh(PadRight("Opera\xE7\xE3o n\xE3o fiscal....", 60)), Sh("000001250"), 2), 0);
  ASSERT_EQ(pay(0, Sh("01"), Sh("0000001250"), 0), 0);
  ASSERT_EQ(text(Sh("VOLTE SEMPRE")), 0);
  ASSERT_EQ(end(Sh("")), 0);
  State s = test::ReadState("DLL32PHI");
  // The 12,50 line ends up in the SANGRIA total, and ecfFimTrans leaves no document open.
  EXPECT_EQ(s.today.non_fiscal["SANGRIA"], 1250);
  EXPECT_EQ(s.doc, Doc::None);
  EXPECT_NE(test::ReadRoll("DLL32PHI").find("VOLTE SEMPRE"), std::string::npos);
}

}  // namespace
