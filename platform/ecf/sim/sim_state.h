#pragma once
// The simulated printer's state: what survives power-off (identity, fiscal
// memory, rate table, names, flags, day state) and the document in progress,
// plus the peripherals and the faults a test has set. One state file per
// printer, in the fiscal work folder.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ecfsim {

// Positions of the rate table: 1..16 numbered rates, then F, I, N.
constexpr int kPosF = 17, kPosI = 18, kPosN = 19, kPositions = 20;

struct Rate {
  char kind = 'T';     // 'T' ICMS, 'S' ISS
  int hundredths = 0;  // 1700 = 17,00 %
  bool operator==(const Rate&) const = default;
};

enum class DayState { NotStarted, Open, ZDone };
enum class Doc { None, Coupon, NonFiscal, Linked, Report };
enum class Phase { Selling, Subtotal, Paying };
enum class Paper { Ok, NearEnd, Out };

struct Item {
  int seq = 0;
  std::string code, description, unit;
  int position = 0;         // 1..19
  int64_t qty_milli = 0;    // thousandths
  int64_t price_mills = 0;  // unit price in thousandths of a real
  int64_t discount_cents = 0;
  int64_t total_cents = 0;  // gross - discount
  bool cancelled = false;
};

struct Payment {
  int slot = 0;  // 0 = named only
  std::string name;
  int64_t cents = 0;
};

struct Coupon {
  int coo = 0;
  std::vector<Item> items;
  int64_t discount_cents = 0, surcharge_cents = 0;
  std::vector<Payment> payments;
  bool closed = false, cancelled = false;
  int64_t Gross() const;       // items not cancelled
  int64_t Registered() const;  // every item sold, cancelled or not
  int64_t Net() const;         // gross - discount + surcharge
  int64_t Paid() const;
};

struct Totals {  // one fiscal day's accumulators
  std::array<int64_t, kPositions> per_position{};
  int64_t gross = 0, cancellations = 0, discounts = 0, surcharges = 0;
  std::map<std::string, int64_t> non_fiscal;  // register name -> cents
  int first_coo = 0;
  bool Moved() const;
};

struct ZRecord {
  int date = 0;  // yyyymmdd of the day it closed
  int crz = 0, first_coo = 0, last_coo = 0;
  Totals totals;
  int64_t grand_total = 0;
};

// A fault a test aims at one call of the printer, counted by its gate.
enum class Strike {
  None,
  Refuse,      // the call is refused (NotAllowedInState)
  LoseAnswer,  // carried out, its answer lost (a reading gets no answer)
  Offline,     // the printer goes off from this call until a test puts it back
  PaperOut,    // the paper runs out from this call until a test puts it back
  Stop,        // the calling process dies before the printer acts
};

struct Faults {
  bool offline = false, cover_open = false;
  Paper paper = Paper::Ok;
  int no_answer = 0;     // next N calls get no answer
  int fail_next = 0;     // next N operations refused with fail_kind
  int fail_kind = 0;     // an Err value
  int refuse_items = 0;  // next N items refused with refuse_kind
  int refuse_kind = 0;
  int delay_ms = 0;       // each answer waits this long
  int corrupt_reply = 0;  // next N reply files are garbled
  int lose_answer = 0;    // next N operations are carried out, their answer lost
  long calls = 0;         // calls through the gate while `strike_at` is set
  long strike_at = 0;     // the call (as `calls` will count it) struck by `strike`; 0: none, no count
  Strike strike = Strike::None;
};

struct State {
  // identity
  std::string printer;  // maker key, e.g. "ECFDLL32"
  std::string serial = "SIM0000000001";
  std::string number = "0001";
  // Byte order of the Bematech ISS flag word: "" low byte first (BEMATECH_I,
  // BEMATECH_II), "II3" high byte first with the bits in reverse order.
  std::string variant;
  // fiscal memory
  int64_t grand_total = 0;  // cents, never decreases
  int coo = 0, crz = 0, restarts = 0;
  std::vector<ZRecord> reductions;
  std::vector<Rate> rates;  // numbered positions from 1
  int rate_capacity = 16;
  std::array<std::string, 16> payment_names{};  // slots 1..15 at [1..15]
  std::array<std::string, 11> voucher_names{};  // slots 0..10
  bool daylight_saving = false, managerial = false, truncate = true;
  DayState day = DayState::NotStarted;
  int day_date = 0;  // open: the day's date; ZDone: the date of that Z's movement
  int z_date = 0;    // the clock date on which the last Z ran
  std::string operator_name;
  Totals today;
  // document in progress
  Doc doc = Doc::None;
  Phase phase = Phase::Selling;
  Coupon coupon;       // the open coupon (doc == Coupon)
  Coupon last_coupon;  // the last coupon closed or aborted
  bool last_doc_was_coupon = false;
  std::string doc_register;  // non-fiscal register / linked payment
  int64_t doc_value = 0;
  int64_t doc_paid = 0;
  // peripherals and test controls
  bool drawer_open = false;
  int line_feeds = 0;
  Faults faults;
  std::string clock;  // "yyyy-mm-dd hh:mm:ss", empty = the machine's
};

// Serialised form: one "key=value" per line, values escaped (sim_text.h).
std::string SaveState(const State& s);
State LoadState(const std::string& text);  // throws std::runtime_error when malformed

}  // namespace ecfsim
