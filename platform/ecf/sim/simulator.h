#pragma once
// The deterministic fiscal printer behind every maker's stand-in. Each call
// of a stand-in opens the printer's state (Simulator), applies one operation,
// and commits; the answer is an Err that the stand-in turns into its maker's
// code or reply.
#include <string>
#include <vector>

#include "platform/ecf/sim/sim_state.h"

namespace ecfsim {

enum class Err {
  None = 0,
  NoPaper,   // paper out
  NoAnswer,  // offline or no answer at all
  CoverOpen,
  InvalidField,  // a malformed frame or argument
  InvalidNumber,
  NoFiscalOp,    // needs an open coupon
  NoDocument,    // needs an open coupon or non-fiscal document
  DocumentOpen,  // not allowed while a document is open
  AfterTotal,    // the coupon is already totalled / paying
  NotTotalled,   // close without enough payment
  RateNotProgrammed,
  RateTableFull,
  RatePermanent,  // an attempt to change a programmed position
  DayAlreadyStarted,
  ZAlreadyDone,  // no new day after today's Z
  ZPending,      // yesterday's movement still needs its Z
  DiscountNotAllowed,
  DiscountTooLarge,
  CancelNotAllowed,
  ZeroValue,     // item of zero value / operation total zero
  NoReductions,  // none in the range asked
  ItemRefused,   // an item refused by fault injection
  NotAllowedInState,
};

const char* ErrName(Err e);
// The common message for the error, as the fiscal library's table words it.
const char* ErrMessage(Err e);

struct ItemIn {
  std::string code, description, unit;
  int position = 0;  // 1..16 numbered, kPosF, kPosI, kPosN
  int64_t qty_milli = 0;
  int64_t price_mills = 0;
  int64_t discount_cents = 0;
};

class Simulator {
 public:
  // Opens (or creates) the printer's state in the fiscal work folder.
  explicit Simulator(const std::string& printer);
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Writes the state back (atomically).
  void Commit();

  State& state() { return s_; }
  const std::string& printer() const { return s_.printer; }

  // The printer's clock.
  int Today() const;        // yyyymmdd
  std::string Now() const;  // "yyyy-mm-dd hh:mm:ss"

  // Faults a test set: waits the configured delay, then answers NoAnswer when
  // offline or a no-answer count is pending, the injected refusal when one is
  // pending, and for a printing operation NoPaper / CoverOpen.
  // `wait` false leaves the delay to the caller (an answer that arrives late).
  Err Gate(bool prints, bool wait = true);
  // The operation let through by Gate is carried out, but its answer is
  // lost: the stand-in answers as for no answer at all.
  bool AnswerLost() const { return answer_lost_; }
  // True (and counted down) when a test asked for a garbled reply file.
  bool TakeCorruptReply();

  // Day: the stored state, or ZPending when movement of an earlier day still
  // waits for its Z (which the stored state cannot know without the clock).
  enum class Day { NotStarted, Open, ZDone, ZPending };
  Day DayNow() const;
  Err StartDay(const std::string& operator_name);
  // Coupon
  Err OpenCoupon();
  Err SellItem(const ItemIn& item);
  Err CancelItem(int seq);  // 0 = the last item sold
  Err AdjustSubtotal(int64_t cents, bool surcharge);
  Err Total();
  Err Pay(int slot, const std::string& name, int64_t cents);
  Err CloseCoupon(const std::vector<std::string>& promo);
  Err AbortCoupon();
  Err CancelLastCoupon();
  // Non-fiscal documents
  Err OpenNonFiscal(const std::string& register_name);
  Err NonFiscalValue(const std::string& register_name, int64_t cents);
  Err NonFiscalPay(int slot, const std::string& name, int64_t cents);
  Err OpenLinked(const std::string& payment_name);
  Err OpenReport(const std::string& title);
  Err PrintLine(const std::string& text);  // inside the open document, or free text
  Err CloseDocument(const std::vector<std::string>& promo);
  // Readings
  Err ReadingX(bool managerial);
  Err ReductionZ(bool managerial);
  // Z records with crz in [from, to]; NoReductions when none.
  Err MemoryByReductions(int from, int to, std::vector<ZRecord>* out);
  Err MemoryByDates(int from_date, int to_date, std::vector<ZRecord>* out);
  Err PrintMemory(const std::vector<ZRecord>& records);
  std::vector<std::string> XReadingLines() const;
  std::string ZRecordLine(const ZRecord& z) const;
  // Rates and names
  Err ProgramRate(char kind, int hundredths);
  Err SetRateAt(int position, char kind, int hundredths);  // next free or unchanged
  Err SetPaymentName(int slot, const std::string& name);
  Err SetVoucherName(int slot, const std::string& name);
  int FindRate(char kind, int hundredths, int occurrence = 1) const;  // position or 0
  int FindPaymentName(const std::string& name) const;                 // slot or 0
  // Flags and peripherals
  Err SetDaylightSaving(bool on);
  Err OpenDrawer();
  Err LineFeed(int lines);
  Err Cheque(int bank, int64_t cents, const std::string& payee, const std::string& city, const std::string& date,
             const std::vector<std::string>& words);

  // Lines printed on the paper roll (UTF-8 file beside the state).
  void Print(const std::vector<std::string>& lines);

 private:
  Err DayForSale();
  Err StartDocument();
  void AddToDay(const Coupon& c);

  State s_;
  std::string path_;
  bool answer_lost_ = false;
};

}  // namespace ecfsim
