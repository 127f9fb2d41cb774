/*
 * Tests the ecfsim printer simulator directly. Each test drives a Simulator for a named printer
 * through coupons, cancellations, readings and reductions. It then checks the returned Err codes
 * and the in-memory state, and after Commit it checks the state and roll read back from the work
 * folder by the test helpers. The SimulatorTest fixture fixes printer P's clock and preloads two
 * rates, so item positions 1 and 2 are programmed and position 3 is not. Amounts kept in State are
 * in cents, while items carry quantities in thousandths and prices in mills. The last test covers
 * the decimal parsing and rounding helpers of sim_text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ecf/sim/sim_files.h"
#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

class SimulatorTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("P", "2026-03-10 09:00:00");
    // T at 1700 and S at 500 take positions 1 and 2, leaving position 3 empty, so selling on it is
    // refused.
    test::PreloadRates("P", {{'T', 1700}, {'S', 500}});
  }
  // Only position, quantity, price and discount vary, so Item(1, 1500, 2500) is 1,5 x 2,50 = 3,75,
  // or 375 cents.
  ItemIn Item(int position, int64_t qty_milli, int64_t price_mills, int64_t discount = 0) {
    ItemIn i;
    i.code = "789";
    i.description = "ARROZ";
    i.position = position;
    i.qty_milli = qty_milli;
    i.price_mills = price_mills;
    i.discount_cents = discount;
    return i;
  }
};

// A printer is made with its serial: "SIM" + its name, and the `serie=` of
// the work folder's simulador.ini (one per station) after it.
TEST_F(EcfFolder, APrinterTakesTheSerialOfItsFolder) {
  // The empty modification still creates and saves Q's state, which fixes its serial before
  // simulador.ini exists.
  test::Modify("Q", [](State&) {});
  EXPECT_EQ(test::ReadState("Q").serial, "SIMQ");
  // The line starting with # adds nothing to the serial; only the serie= value is appended after
  // the name.
  WriteFile(InWork("simulador.ini"), "# estação 7\nserie=-007\n");
  EXPECT_EQ(test::ReadState("R").serial, "SIMR-007");
  EXPECT_EQ(test::ReadState("Q").serial, "SIMQ") << "a printer made before keeps its own";
}

TEST_F(SimulatorTest, CouponUpdatesCountersGrandTotalAndDailyTotalsPerRate) {
  Simulator sim("P");
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  ASSERT_EQ(sim.SellItem(Item(1, 1500, 2500)), Err::None);      // 3,75 at T17
  ASSERT_EQ(sim.SellItem(Item(kPosF, 3000, 1000)), Err::None);  // 3,00 F
  ASSERT_EQ(sim.SellItem(Item(2, 250, 8000, 10)), Err::None);   // 2,00 - 0,10 at S05
  ASSERT_EQ(sim.CancelItem(0), Err::None);                      // the last one
  // The subtotal is 3,75 + 3,00 = 6,75, since the cancelled 1,90 no longer counts, and the 1,00
  // discount leaves 5,75 to pay.
  ASSERT_EQ(sim.AdjustSubtotal(100, false), Err::None);
  EXPECT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::AfterTotal);  // no items after the subtotal
  ASSERT_EQ(sim.Pay(1, "DINHEIRO", 500), Err::None);
  EXPECT_EQ(sim.CloseCoupon({}), Err::NotTotalled);  // 5,75 due, 5,00 paid
  ASSERT_EQ(sim.Pay(2, "CHEQUE", 75), Err::None);
  ASSERT_EQ(sim.CloseCoupon({"VOLTE SEMPRE"}), Err::None);
  sim.Commit();

  State s = test::ReadState("P");
  EXPECT_EQ(s.coo, 1);
  EXPECT_EQ(s.grand_total, 575);
  // Per-position totals keep the item values before the subtotal discount, which is counted apart
  // in today.discounts.
  EXPECT_EQ(s.today.per_position[1], 375);
  EXPECT_EQ(s.today.per_position[kPosF], 300);
  EXPECT_EQ(s.today.per_position[2], 0);
  EXPECT_EQ(s.today.discounts, 100);
  EXPECT_EQ(s.doc, Doc::None);
  // A cancelled item stays in the coupon, flagged, and keeps its net value of 2,00 - 0,10.
  ASSERT_EQ(s.last_coupon.items.size(), 3u);
  EXPECT_TRUE(s.last_coupon.items[2].cancelled);
  EXPECT_EQ(s.last_coupon.items[2].total_cents, 190);
  EXPECT_NE(test::ReadRoll("P").find("VOLTE SEMPRE"), std::string::npos);
}

TEST_F(SimulatorTest, RefusalsFollowThePrinterState) {
  Simulator sim("P");
  EXPECT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::NoFiscalOp);
  EXPECT_EQ(sim.CancelLastCoupon(), Err::CancelNotAllowed);
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  EXPECT_EQ(sim.OpenCoupon(), Err::DocumentOpen);
  EXPECT_EQ(sim.SellItem(Item(3, 1000, 1000)), Err::RateNotProgrammed);
  EXPECT_EQ(sim.SellItem(Item(1, 0, 1000)), Err::ZeroValue);
  EXPECT_EQ(sim.AdjustSubtotal(100, false), Err::DiscountNotAllowed);  // nothing sold yet
  EXPECT_EQ(sim.CancelItem(1), Err::CancelNotAllowed);
  ASSERT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::None);
  // One item of 1,00 makes a subtotal of 100, and a discount of the whole subtotal is refused.
  EXPECT_EQ(sim.AdjustSubtotal(100, false), Err::DiscountTooLarge);
  EXPECT_EQ(sim.ReductionZ(false), Err::DocumentOpen);
  EXPECT_EQ(sim.ReadingX(false), Err::DocumentOpen);
  ASSERT_EQ(sim.AbortCoupon(), Err::None);
  // Aborting counts the open coupon's 1,00 as cancelled but never adds it to the grand total.
  EXPECT_EQ(sim.state().grand_total, 0);
  EXPECT_EQ(sim.state().today.cancellations, 100);
  EXPECT_EQ(sim.CancelLastCoupon(), Err::CancelNotAllowed);  // an aborted coupon stays aborted
}

TEST_F(SimulatorTest, CancellingTheLastCouponKeepsTheGrandTotal) {
  Simulator sim("P");
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  ASSERT_EQ(sim.SellItem(Item(1, 2000, 1500)), Err::None);
  // 2 x 1,50 = 3,00 is due, and paying 5,00 is enough for the close to succeed.
  ASSERT_EQ(sim.Pay(1, "DINHEIRO", 500), Err::None);
  ASSERT_EQ(sim.CloseCoupon({}), Err::None);
  ASSERT_EQ(sim.CancelLastCoupon(), Err::None);
  EXPECT_EQ(sim.CancelLastCoupon(), Err::CancelNotAllowed);
  // The grand total keeps the cancelled coupon's 3,00, while the day's cancellations take it as
  // well.
  EXPECT_EQ(sim.state().grand_total, 300);
  EXPECT_EQ(sim.state().today.cancellations, 300);
}

// The X reading's cancellation total takes items cancelled on the day's coupons, and the gross
// sale every item sold, so gross - cancellations - discounts is what the closed coupons took.
TEST_F(SimulatorTest, ItemCancellationsReachTheDaysTotals) {
  struct Case {
    const char* name;
    bool cancel_item;    // the second item (5,00) is cancelled
    bool abort;          // the coupon is aborted instead of closed
    bool cancel_coupon;  // the closed coupon is cancelled afterwards
    const char* gross;
    const char* cancellations;
    int64_t grand_total;
  } cases[] = {
      {"closed", false, false, false, "VENDA BRUTA 15,00", "CANCELAMENTOS 0,00", 1500},
      {"item cancelled, closed", true, false, false, "VENDA BRUTA 15,00", "CANCELAMENTOS 5,00", 1000},
      {"item cancelled, aborted", true, true, false, "VENDA BRUTA 15,00", "CANCELAMENTOS 15,00", 0},
      {"aborted", false, true, false, "VENDA BRUTA 15,00", "CANCELAMENTOS 15,00", 0},
      {"item cancelled, closed, cancelled", true, false, true, "VENDA BRUTA 15,00", "CANCELAMENTOS 15,00", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset("P");
    test::SetClock("P", "2026-03-10 09:00:00");
    test::PreloadRates("P", {{'T', 1700}});
    Simulator sim("P");
    ASSERT_EQ(sim.OpenCoupon(), Err::None);
    // The two items of 10,00 and 5,00 give a gross of 15,00 in every case.
    ASSERT_EQ(sim.SellItem(Item(1, 1000, 10000)), Err::None);
    ASSERT_EQ(sim.SellItem(Item(1, 1000, 5000)), Err::None);
    if (c.cancel_item) {
      ASSERT_EQ(sim.CancelItem(2), Err::None);
    }
    // When the coupon is aborted, cancellations reach 15,00 whether or not item 2 was cancelled
    // first, so that item is not counted twice.
    if (c.abort) {
      ASSERT_EQ(sim.AbortCoupon(), Err::None);
    } else {
      // 2000 covers either the full 15,00 or the 10,00 left after the item cancellation.
      ASSERT_EQ(sim.Pay(1, "DINHEIRO", 2000), Err::None);
      ASSERT_EQ(sim.CloseCoupon({}), Err::None);
    }
    if (c.cancel_coupon) {
      // This adds the closed coupon's 10,00 to the 5,00 already cancelled, making 15,00, yet the
      // grand total still keeps 10,00.
      ASSERT_EQ(sim.CancelLastCoupon(), Err::None);
    }
    // The totals are matched as whole formatted lines of the reading, so their text must match
    // exactly.
    const std::vector<std::string> x = sim.XReadingLines();
    EXPECT_NE(std::find(x.begin(), x.end(), c.gross), x.end()) << testing::PrintToString(x);
    EXPECT_NE(std::find(x.begin(), x.end(), c.cancellations), x.end()) << testing::PrintToString(x);
    EXPECT_EQ(sim.state().grand_total, c.grand_total);
  }
}

TEST_F(SimulatorTest, XChangesNothingAndZClosesTheDay) {
  Simulator sim("P");
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  ASSERT_EQ(sim.SellItem(Item(1, 1000, 12340)), Err::None);
  ASSERT_EQ(sim.Pay(1, "DINHEIRO", 1234), Err::None);
  ASSERT_EQ(sim.CloseCoupon({}), Err::None);
  // SaveState serializes the whole state, so an equal text after the X reading shows that the
  // reading changed nothing.
  std::string before = SaveState(sim.state());
  ASSERT_EQ(sim.ReadingX(false), Err::None);
  EXPECT_EQ(SaveState(sim.state()), before);

  // The Z moves the day's totals into a reduction dated by the clock and leaves the grand total as
  // it was.
  ASSERT_EQ(sim.ReductionZ(false), Err::None);
  const State& s = sim.state();
  EXPECT_EQ(s.crz, 1);
  EXPECT_EQ(s.grand_total, 1234);
  EXPECT_FALSE(s.today.Moved());
  ASSERT_EQ(s.reductions.size(), 1u);
  EXPECT_EQ(s.reductions[0].date, 20260310);
  EXPECT_EQ(s.reductions[0].totals.per_position[1], 1234);
  EXPECT_EQ(s.reductions[0].first_coo, 1);
  EXPECT_EQ(s.reductions[0].last_coo, 1);
  EXPECT_EQ(sim.ReductionZ(false), Err::ZAlreadyDone);
  // After the Z, the same day refuses new coupons and day starts until the clock reaches another
  // day.
  EXPECT_EQ(sim.OpenCoupon(), Err::ZAlreadyDone);
  EXPECT_EQ(sim.StartDay("MARIA"), Err::ZAlreadyDone);
  sim.Commit();
  EXPECT_EQ(test::DayNow("P"), Simulator::Day::ZDone);

  // The next day sells again.
  test::SetClock("P", "2026-03-11 08:00:00");
  Simulator next("P");
  EXPECT_EQ(next.OpenCoupon(), Err::None);
}

TEST_F(SimulatorTest, MovementLeftFromAnEarlierDayNeedsItsZ) {
  {
    Simulator sim("P");
    ASSERT_EQ(sim.OpenCoupon(), Err::None);
    ASSERT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::None);
    ASSERT_EQ(sim.Pay(1, "DINHEIRO", 100), Err::None);
    ASSERT_EQ(sim.CloseCoupon({}), Err::None);
    // Commit saves the day's movement, which a later clock then finds still waiting for its Z.
    sim.Commit();
  }
  EXPECT_EQ(test::DayNow("P"), Simulator::Day::Open);
  test::SetClock("P", "2026-03-11 08:00:00");
  EXPECT_EQ(test::DayNow("P"), Simulator::Day::ZPending);
  Simulator sim("P");
  EXPECT_EQ(sim.OpenCoupon(), Err::ZPending);
  ASSERT_EQ(sim.ReductionZ(false), Err::None);
  EXPECT_EQ(sim.state().reductions.back().date, 20260310);  // the movement's day
  EXPECT_EQ(sim.OpenCoupon(), Err::None);                   // and today sells
}

TEST_F(SimulatorTest, RatePositionsArePermanentAndBounded) {
  // A capacity of 3 bounds the rate table of printer R only.
  test::Modify("R", [](State& s) { s.rate_capacity = 3; });
  Simulator sim("R");
  EXPECT_EQ(sim.ProgramRate('T', 1700), Err::None);
  EXPECT_EQ(sim.SetRateAt(1, 'T', 1700), Err::None);  // unchanged: accepted
  EXPECT_EQ(sim.SetRateAt(1, 'T', 1200), Err::RatePermanent);
  EXPECT_EQ(sim.SetRateAt(3, 'T', 1200), Err::InvalidField);  // no holes
  EXPECT_EQ(sim.SetRateAt(2, 'S', 500), Err::None);
  // The 'T' rate at 700 takes the free position 3, which fills the table.
  EXPECT_EQ(sim.ProgramRate('T', 700), Err::None);
  EXPECT_EQ(sim.ProgramRate('T', 1200), Err::RateTableFull);
  // The kind is checked before the capacity: with the table full, 'X' still gets InvalidField.
  EXPECT_EQ(sim.ProgramRate('X', 1200), Err::InvalidField);
  EXPECT_EQ(sim.FindRate('S', 500), 2);
}

TEST_F(SimulatorTest, FaultsRefuseUntilCleared) {
  test::SetPaper("P", Paper::Out);
  {
    Simulator sim("P");
    // With the paper out, Gate(true) is refused while Gate(false) passes.
    EXPECT_EQ(sim.Gate(true), Err::NoPaper);
    EXPECT_EQ(sim.Gate(false), Err::None);  // readings still answer
  }
  test::SetPaper("P", Paper::Ok);
  test::SetOffline("P", true);
  // Offline refuses even Gate(false).
  EXPECT_EQ(Simulator("P").Gate(false), Err::NoAnswer);
  test::SetOffline("P", false);
  // The next two Gate calls return ZPending, and the third passes again.
  test::FailNext("P", 2, Err::ZPending);
  {
    Simulator sim("P");
    EXPECT_EQ(sim.Gate(false), Err::ZPending);
    EXPECT_EQ(sim.Gate(false), Err::ZPending);
    EXPECT_EQ(sim.Gate(false), Err::None);
  }
  // Only the next item sale is refused; OpenCoupon is not affected, and the sale after it passes.
  test::RefuseItems("P", 1);
  Simulator sim("P");
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  EXPECT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::ItemRefused);
  EXPECT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::None);
}

// Started again the same day: a success that prints nothing. A line is
// rounded, except on the Bematech printer left in its truncating mode.
TEST_F(SimulatorTest, RepeatedDayStartIsHarmlessAndLinesRound) {
  {
    Simulator sim("P");
    ASSERT_EQ(sim.StartDay("ANA"), Err::None);
    sim.Commit();
  }
  const std::string rolo = test::ReadRoll("P");
  {
    Simulator sim("P");
    EXPECT_EQ(sim.StartDay("ANA"), Err::None);
    sim.Commit();
  }
  // The second StartDay leaves the roll byte for byte as it was.
  EXPECT_EQ(test::ReadRoll("P"), rolo);
  struct Caso {
    const char* impressora;
    bool trunca;
    int64_t total;
  };
  // For 1,5 x 2,35 = 3,525, rounding gives 353 and truncating gives 352; printer P keeps 353 even
  // with truncate set.
  for (const Caso& c : {Caso{"P", true, 353}, Caso{"MP20FI32", true, 352}, Caso{"MP20FI32", false, 353}}) {
    SCOPED_TRACE(c.impressora);
    test::Reset(c.impressora);
    test::SetClock(c.impressora, "2026-03-10 09:00:00");
    test::PreloadRates(c.impressora, {{'T', 1700}});
    test::Modify(c.impressora, [&](State& st) { st.truncate = c.trunca; });
    Simulator sim(c.impressora);
    ASSERT_EQ(sim.OpenCoupon(), Err::None);
    ASSERT_EQ(sim.SellItem(Item(1, 1500, 2350)), Err::None);  // 1,5 x 2,35 = 3,525
    EXPECT_EQ(sim.state().coupon.items.back().total_cents, c.total);
  }
}

TEST_F(SimulatorTest, StateSurvivesTheFileRoundTrip) {
  Simulator sim("P");
  // The names and descriptions carry separator-like characters (; = | % and backslash), an escape
  // byte and a non-ASCII byte, and all must come back unchanged after Commit and a fresh read.
  sim.state().payment_names[3] = "CART\xC3O;=|%";
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  ItemIn item = Item(1, 1500, 2500, 5);
  item.description = "P\xC3O\x1B|\\;";
  ASSERT_EQ(sim.SellItem(item), Err::None);
  // non_fiscal is set directly on the state, so the check also covers saving that map.
  sim.state().today.non_fiscal["SANGRIA"] = 1250;
  sim.Commit();
  State back = test::ReadState("P");
  EXPECT_EQ(SaveState(back), SaveState(sim.state()));
  EXPECT_EQ(back.coupon.items.at(0).description, item.description);
  EXPECT_EQ(back.payment_names[3], "CART\xC3O;=|%");
}

// Files are rewritten over their old bytes: a shorter text must leave none
// of the longer one behind, whichever write came before.
TEST_F(SimulatorTest, RewrittenFilesHoldOnlyTheLastText) {
  Simulator sim("P");
  ASSERT_EQ(sim.OpenCoupon(), Err::None);
  // Forty items make the saved state long, so any bytes left over under the shorter states written
  // next would show.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(sim.SellItem(Item(1, 1000, 1000)), Err::None);
  sim.Commit();
  ASSERT_EQ(sim.AbortCoupon(), Err::None);
  sim.state().coupon = Coupon{};
  sim.state().last_coupon = Coupon{};
  // Each of three rewrites of the short state must read back equal to what is in memory.
  for (int vez = 0; vez < 3; ++vez) {
    sim.Commit();
    EXPECT_EQ(SaveState(test::ReadState("P")), SaveState(sim.state())) << vez;
  }
  const std::string resposta = InWork("mp20fi.ret");
  // 300 characters, then eight, then nothing are written over the same reply file.
  for (const std::string& texto : {std::string(300, 'x') + "\r\n", std::string("000002\r\n"), std::string()}) {
    WriteFile(resposta, texto);
    std::string lido;
    ASSERT_TRUE(ReadFile(resposta, &lido));
    EXPECT_EQ(lido, texto);
  }
}

TEST(SimText, DecimalParsingRoundsAndRejects) {
  struct Case {
    const char* text;
    int scale;
    int64_t want;
  } cases[] = {{"0,29", 2, 29}, {"1.234,567", 2, 123457}, {"2.50", 3, 2500},
               {"3", 3, 3000},  {"0,125", 2, 13},         {"-1,005", 2, -101}};
  for (const Case& c : cases) {
    auto v = ParseDecimal(c.text, c.scale);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.want) << c.text;
  }
  for (const char* bad : {"", "1,2,3", "1.2.3", "12a", ","}) EXPECT_FALSE(ParseDecimal(bad, 2)) << bad;
  EXPECT_EQ(MulDivRound(29, 100, 100), 29);
  // -5 x 1 / 10 is -0,5, which rounds away from zero to -1.
  EXPECT_EQ(MulDivRound(-5, 1, 10), -1);
}

}  // namespace
