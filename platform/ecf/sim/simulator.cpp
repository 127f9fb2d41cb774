/*
 * Simulates a fiscal printer whose whole state lives in s_, loaded from a per-printer ".state"
 * file or created fresh. Each operation checks the open document and the coupon phase, then
 * updates counters and day totals. Printed output is appended as UTF-8 lines to the printer's
 * ".roll" file. Commit must be called to persist s_; no operation shown here calls it. A coupon
 * passes through OpenCoupon, SellItem, optionally AdjustSubtotal, Total or Pay, and then
 * CloseCoupon. ReductionZ files the day's totals as a ZRecord and resets them, and Gate injects
 * test faults ahead of a call.
 */
#include "platform/ecf/sim/simulator.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "platform/ecf/sim/sim_files.h"
#include "platform/ecf/sim/sim_text.h"
#include "platform/rtl/codepage.h"

namespace ecfsim {

// Returns the enumerator's identifier, or "?" for a value outside the list, such as one cast from
// a fault's fail_kind.
const char* ErrName(Err e) {
  switch (e) {
    case Err::None:
      return "None";
    case Err::NoPaper:
      return "NoPaper";
    case Err::NoAnswer:
      return "NoAnswer";
    case Err::CoverOpen:
      return "CoverOpen";
    case Err::InvalidField:
      return "InvalidField";
    case Err::InvalidNumber:
      return "InvalidNumber";
    case Err::NoFiscalOp:
      return "NoFiscalOp";
    case Err::NoDocument:
      return "NoDocument";
    case Err::DocumentOpen:
      return "DocumentOpen";
    case Err::AfterTotal:
      return "AfterTotal";
    case Err::NotTotalled:
      return "NotTotalled";
    case Err::RateNotProgrammed:
      return "RateNotProgrammed";
    case Err::RateTableFull:
      return "RateTableFull";
    case Err::RatePermanent:
      return "RatePermanent";
    case Err::DayAlreadyStarted:
      return "DayAlreadyStarted";
    case Err::ZAlreadyDone:
      return "ZAlreadyDone";
    case Err::ZPending:
      return "ZPending";
    case Err::DiscountNotAllowed:
      return "DiscountNotAllowed";
    case Err::DiscountTooLarge:
      return "DiscountTooLarge";
    case Err::CancelNotAllowed:
      return "CancelNotAllowed";
    case Err::ZeroValue:
      return "ZeroValue";
    case Err::NoReductions:
      return "NoReductions";
    case Err::ItemRefused:
      return "ItemRefused";
    case Err::NotAllowedInState:
      return "NotAllowedInState";
  }
  return "?";
}

// Windows-1252 texts, as the printers answer them.
const char* ErrMessage(Err e) {
  switch (e) {
    case Err::None:
      return "Sem erro";
    case Err::NoPaper:
      return "Fim do Papel";
    case Err::NoAnswer:
      return "Impressora n\xE3o responde";
    case Err::CoverOpen:
      return "Tampa aberta";
    case Err::InvalidField:
      return "A fun\xE7\xE3o recebeu valores inv\xE1lidos para os campos requeridos";
    case Err::InvalidNumber:
      return "Campo num\xE9rico inv\xE1lido";
    case Err::NoFiscalOp:
      return "Fun\xE7\xE3o n\xE3o permitida sem inicio de opera\xE7\xE3o Fiscal";
    case Err::NoDocument:
      return "Fun\xE7\xE3o n\xE3o permitida sem in\xED"
             "cio de opera\xE7\xE3o Fiscal ou N\xE3o Fiscal";
    case Err::DocumentOpen:
      return "Fun\xE7\xE3o n\xE3o permitida durante opera\xE7\xE3o Fiscal ou N\xE3o Fiscal";
    case Err::AfterTotal:
      return "Fun\xE7\xE3o n\xE3o permitida ap\xF3s totaliza\xE7\xE3o";
    case Err::NotTotalled:
      return "Fun\xE7\xE3o n\xE3o permitida sem totaliza\xE7\xE3o";
    case Err::RateNotProgrammed:
      return "Caracter inv\xE1lido ou n\xE3o encontrado na tabela de Tributa\xE7\xF5"
             "es Reservada";
    case Err::RateTableFull:
      return "Tabela de al\xEDquotas cheia";
    case Err::RatePermanent:
      return "Al\xEDquota j\xE1 programada";
    case Err::DayAlreadyStarted:
      return "Fun\xE7\xE3o n\xE3o permitida ap\xF3s o In\xED"
             "cio do Dia";
    case Err::ZAlreadyDone:
      return "N\xE3o \xE9 permitido o Reinicio do Dia ap\xF3s Redu\xE7\xE3o Z";
    case Err::ZPending:
      return "Necessita Redu\xE7\xE3o Z";
    case Err::DiscountNotAllowed:
      return "Desconto sem venda ou n\xE3o permitido nesta condi\xE7\xE3o";
    case Err::DiscountTooLarge:
      return "Valor do desconto em subtotal maior ou igual ao valor da venda";
    case Err::CancelNotAllowed:
      return "Cancelamento sem venda ou n\xE3o permitido nesta condi\xE7\xE3o";
    case Err::ZeroValue:
      return "Total da opera\xE7\xE3o igual a zero";
    case Err::NoReductions:
      return "N\xE3o h\xE1 redu\xE7\xF5"
             "es no intervalo pedido";
    case Err::ItemRefused:
      return "Item recusado";
    case Err::NotAllowedInState:
      return "Fun\xE7\xE3o n\xE3o permitida no presente estado do M\xF3"
             "dulo Fiscal";
  }
  // Reached only for a value not listed in the switch.
  return "Erro n\xE3o documentado";
}

namespace {

// The serial a printer made in the work folder takes: "SIM" + its maker key
// + the `serie=` line of the folder's simulador.ini (one folder per station,
// so each station's printer has its own).
std::string NewSerial(const std::string& printer) {
  std::string text, suffix;
  if (ReadFile(InWork("simulador.ini"), &text)) {
    // Scans the file line by line, so a later "serie=" line replaces an earlier one. If the file
    // is missing or has no such line, the suffix stays empty.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = Trim(text.substr(start, end - start));
      if (line.rfind("serie=", 0) == 0) suffix = Trim(line.substr(6));
      start = end + 1;
    }
  }
  return "SIM" + printer + suffix;
}

// Gives the rate-table capacity used by ProgramRate and SetRateAt; any printer key not listed gets
// 16.
int CapacityOf(const std::string& printer) {
  if (printer == "ECFDLL32") return 9;
  if (printer == "DLLLOG32") return 7;
  if (printer == "Y8000") return 13;
  return 16;
}

// Needs at least year, month and day; the time fields default to zero. Values are not
// range-checked before they are stored.
bool ParseClock(const std::string& text, std::tm* out) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if (n < 3) return false;
  *out = std::tm{};
  out->tm_year = y - 1900;
  out->tm_mon = mo - 1;
  out->tm_mday = d;
  out->tm_hour = h;
  out->tm_min = mi;
  out->tm_sec = s;
  return true;
}

// A fixed clock string in the state overrides the system time; an empty or unparsable string falls
// back to local time.
std::tm ClockOf(const State& s) {
  std::tm t{};
  if (!s.clock.empty() && ParseClock(s.clock, &t)) return t;
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &t);
  return t;
}

std::string RateLabel(const State& s, int position) {
  if (position == kPosF) return "FF";
  if (position == kPosI) return "II";
  if (position == kPosN) return "NN";
  if (position >= 1 && position <= static_cast<int>(s.rates.size())) {
    const Rate& r = s.rates[position - 1];
    return std::string(1, r.kind) + Zeros(position, 2) + " " + Money(r.hundredths) + "%";
  }
  return "??";
}

}  // namespace

// A missing state file starts a new printer, with a serial from NewSerial and a capacity from
// CapacityOf.
Simulator::Simulator(const std::string& printer) : path_(PrinterFile(printer, ".state")) {
  std::string text;
  if (ReadFile(path_, &text)) {
    s_ = LoadState(text);
  } else {
    s_.printer = printer;
    s_.serial = NewSerial(printer);
    s_.rate_capacity = CapacityOf(printer);
  }
  // Set after loading as well, so Print always names the roll file after the key given here.
  s_.printer = printer;
}

// Serializes the whole state on each call, so a crash between calls loses only the changes since
// the last Commit.
void Simulator::Commit() { WriteFileAtomic(path_, SaveState(s_)); }

// Packs the date as year*10000 + month*100 + day, so a plain integer comparison orders days.
int Simulator::Today() const {
  std::tm t = ClockOf(s_);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::string Simulator::Now() const {
  std::tm t = ClockOf(s_);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return buf;
}

// Consumes one unit of the counted fault and reports true while any remained.
bool Simulator::TakeCorruptReply() {
  if (s_.faults.corrupt_reply <= 0) return false;
  --s_.faults.corrupt_reply;
  return true;
}

// Faults are checked in a fixed order: delay, strike, offline, no_answer, fail_next, then the
// checks that apply only to printing calls. Offline and paper-out set by a strike persist in s_;
// the counted faults drain one per call.
Err Simulator::Gate(bool prints, bool wait) {
  Faults& f = s_.faults;
  if (wait && f.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.delay_ms));
  // Counted only while a test aims at a call: the state is otherwise untouched by a call.
  if (f.strike_at > 0 && ++f.calls == f.strike_at) {
    switch (f.strike) {
      case Strike::None:
        break;
      case Strike::Refuse:
        return Err::NotAllowedInState;
      case Strike::LoseAnswer:
        // A non-printing call fails at once. A printing call instead queues a lost answer that
        // this same call consumes below, so the operation runs but its answer is marked lost.
        if (!prints) return Err::NoAnswer;
        ++f.lose_answer;
        break;
      case Strike::Offline:
        f.offline = true;
        break;
      case Strike::PaperOut:
        f.paper = Paper::Out;
        break;
      case Strike::Stop:
        // Ends the process without Commit, so state changes since the last Commit are lost.
        std::raise(SIGKILL);
    }
  }
  if (f.offline) return Err::NoAnswer;
  if (f.no_answer > 0) {
    --f.no_answer;
    return Err::NoAnswer;
  }
  if (f.fail_next > 0) {
    --f.fail_next;
    return static_cast<Err>(f.fail_kind);
  }
  if (prints && f.paper == Paper::Out) return Err::NoPaper;
  if (prints && f.cover_open) return Err::CoverOpen;
  if (prints && f.lose_answer > 0) {
    --f.lose_answer;
    answer_lost_ = true;
  }
  return Err::None;
}

// Handles these cases. ZDone for today or later is refused. Open from an earlier day with movement
// needs a Z first. Open from an earlier day without movement just moves to today. NotStarted, or
// ZDone from an earlier day, opens today.
Err Simulator::DayForSale() {
  int today = Today();
  if (s_.day == DayState::ZDone && s_.day_date >= today) return Err::ZAlreadyDone;
  if (s_.day == DayState::Open && s_.day_date < today) {
    if (s_.today.Moved()) return Err::ZPending;
    s_.day_date = today;
  }
  if (s_.day != DayState::Open) {
    s_.day = DayState::Open;
    s_.day_date = today;
  }
  return Err::None;
}

// Gives a read-only view of the day. A Z from an earlier day reads as NotStarted, matching what
// DayForSale would allow.
Simulator::Day Simulator::DayNow() const {
  switch (s_.day) {
    case DayState::NotStarted:
      return Day::NotStarted;
    case DayState::ZDone:
      return s_.day_date >= Today() ? Day::ZDone : Day::NotStarted;
    case DayState::Open:
      return s_.day_date < Today() && s_.today.Moved() ? Day::ZPending : Day::Open;
  }
  return Day::NotStarted;
}

Err Simulator::StartDocument() {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  return DayForSale();
}

Err Simulator::StartDay(const std::string& operator_name) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  // Started again the same day: nothing to do, nothing printed.
  if (s_.day == DayState::Open && s_.day_date == Today()) return Err::None;
  Err e = DayForSale();
  if (e != Err::None) return e;
  s_.operator_name = operator_name;
  Print({"ABERTURA DO DIA", "OPERADOR: " + operator_name});
  return Err::None;
}

Err Simulator::OpenCoupon() {
  Err e = StartDocument();
  if (e != Err::None) return e;
  // The COO advances once per document. first_coo keeps the first COO of the day until ReductionZ
  // resets the totals.
  ++s_.coo;
  if (s_.today.first_coo == 0) s_.today.first_coo = s_.coo;
  s_.coupon = Coupon{};
  s_.coupon.coo = s_.coo;
  s_.doc = Doc::Coupon;
  s_.phase = Phase::Selling;
  s_.last_doc_was_coupon = false;
  return Err::None;
}

Err Simulator::SellItem(const ItemIn& in) {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  if (s_.phase != Phase::Selling) return Err::AfterTotal;
  // Positions 1 to 16 are rate-table entries and must already be programmed; only the three
  // special positions are allowed otherwise.
  bool numbered = in.position >= 1 && in.position <= 16;
  if (!numbered && in.position != kPosF && in.position != kPosI && in.position != kPosN) return Err::InvalidField;
  if (numbered && in.position > static_cast<int>(s_.rates.size())) return Err::RateNotProgrammed;
  // The refusal fault fires before the value checks; a refuse_kind of zero means ItemRefused.
  if (s_.faults.refuse_items > 0) {
    --s_.faults.refuse_items;
    return s_.faults.refuse_kind ? static_cast<Err>(s_.faults.refuse_kind) : Err::ItemRefused;
  }
  if (in.qty_milli <= 0 || in.price_mills <= 0) return Err::ZeroValue;
  Item item;
  // Cancelled items stay in the list, so sequence numbers keep counting them.
  item.seq = static_cast<int>(s_.coupon.items.size()) + 1;
  item.code = in.code;
  item.description = in.description;
  item.unit = in.unit;
  item.position = in.position;
  item.qty_milli = in.qty_milli;
  item.price_mills = in.price_mills;
  item.discount_cents = in.discount_cents;
  // Only the Bematech library can set the mode; the other makers' printers
  // round, as the shops' sales do.
  const bool trunca = s_.truncate && s_.printer == "MP20FI32";
  // qty_milli times price_mills is in millionths, so dividing by 10000 gives cents. Example: 1500
  // * 1990 gives 298.5 cents, which rounds to 299 or truncates to 298.
  int64_t gross =
      trunca ? MulDivTrunc(in.qty_milli, in.price_mills, 10000) : MulDivRound(in.qty_milli, in.price_mills, 10000);
  if (in.discount_cents < 0) return Err::InvalidNumber;
  // A discount must leave a positive item total.
  if (in.discount_cents > 0 && in.discount_cents >= gross) return Err::DiscountTooLarge;
  item.total_cents = gross - in.discount_cents;
  s_.coupon.items.push_back(item);
  return Err::None;
}

Err Simulator::CancelItem(int seq) {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  if (s_.phase != Phase::Selling) return Err::AfterTotal;
  std::vector<Item>& items = s_.coupon.items;
  if (items.empty()) return Err::CancelNotAllowed;
  // Zero selects the last item, even if it is already cancelled, in which case the call is
  // refused.
  if (seq == 0) seq = static_cast<int>(items.size());
  if (seq < 1 || seq > static_cast<int>(items.size()) || items[seq - 1].cancelled) return Err::CancelNotAllowed;
  items[seq - 1].cancelled = true;
  // The day's cancellation total takes the item at once, as the printers do.
  s_.today.cancellations += items[seq - 1].total_cents;
  return Err::None;
}

// Moves the coupon to Subtotal, so a second adjustment returns DiscountNotAllowed and SellItem
// then returns AfterTotal. A surcharge has no upper bound.
Err Simulator::AdjustSubtotal(int64_t cents, bool surcharge) {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  if (s_.phase != Phase::Selling) return Err::DiscountNotAllowed;
  if (cents < 0) return Err::InvalidNumber;
  int64_t gross = s_.coupon.Gross();
  if (gross <= 0) return Err::DiscountNotAllowed;
  if (!surcharge && cents >= gross) return Err::DiscountTooLarge;
  if (surcharge)
    s_.coupon.surcharge_cents = cents;
  else
    s_.coupon.discount_cents = cents;
  s_.phase = Phase::Subtotal;
  return Err::None;
}

// Accepted from Selling, Subtotal or Paying, and refused while the net is not positive.
Err Simulator::Total() {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  if (s_.coupon.Net() <= 0) return Err::ZeroValue;
  s_.phase = Phase::Paying;
  return Err::None;
}

// The first payment totals the coupon implicitly. The slot is stored without being checked, and
// payments accumulate.
Err Simulator::Pay(int slot, const std::string& name, int64_t cents) {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  if (s_.phase != Phase::Paying) {
    Err e = Total();
    if (e != Err::None) return e;
  }
  if (cents <= 0) return Err::InvalidNumber;
  s_.coupon.payments.push_back({slot, name, cents});
  return Err::None;
}

// Cancelled items are left out of the per-position totals. The day's gross takes the coupon's
// Registered value.
void Simulator::AddToDay(const Coupon& c) {
  for (const Item& i : c.items)
    if (!i.cancelled) s_.today.per_position[i.position] += i.total_cents;
  s_.today.gross += c.Registered();
  s_.today.discounts += c.discount_cents;
  s_.today.surcharges += c.surcharge_cents;
}

Err Simulator::CloseCoupon(const std::vector<std::string>& promo) {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  Coupon& c = s_.coupon;
  if (c.Net() <= 0) return Err::ZeroValue;
  // Needs Paying with payments covering the net; any overpayment is printed as change.
  if (s_.phase != Phase::Paying || c.Paid() < c.Net()) return Err::NotTotalled;
  c.closed = true;
  // The state is updated before printing, and the grand total grows by the net only on a
  // successful close.
  s_.grand_total += c.Net();
  AddToDay(c);
  std::vector<std::string> lines = {"CUPOM FISCAL  COO:" + Zeros(c.coo, 6)};
  for (const Item& i : c.items) {
    // Quantity prints as whole units plus three decimals, and price_mills rounds to cents. For
    // example, 1500 and 1990 print "1,500 x 1,99".
    lines.push_back(Zeros(i.seq, 3) + " " + i.code + " " + i.description + " " + std::to_string(i.qty_milli / 1000) +
                    "," + Zeros(i.qty_milli % 1000, 3) + " x " + Money(MulDivRound(i.price_mills, 1, 10)) + " " +
                    RateLabel(s_, i.position) + " " + Money(i.total_cents) + (i.cancelled ? " CANCELADO" : ""));
    if (i.discount_cents) lines.push_back("    desconto item " + Money(i.discount_cents));
  }
  if (c.discount_cents) lines.push_back("DESCONTO " + Money(c.discount_cents));
  if (c.surcharge_cents) lines.push_back("ACRESCIMO " + Money(c.surcharge_cents));
  lines.push_back("TOTAL " + Money(c.Net()));
  for (const Payment& p : c.payments) lines.push_back(p.name + " " + Money(p.cents));
  if (c.Paid() > c.Net()) lines.push_back("TROCO " + Money(c.Paid() - c.Net()));
  for (const std::string& l : promo) lines.push_back(l);
  Print(lines);
  // Kept for CancelLastCoupon and OpenLinked, which both require last_doc_was_coupon.
  s_.last_coupon = c;
  s_.coupon = Coupon{};
  s_.doc = Doc::None;
  s_.last_doc_was_coupon = true;
  return Err::None;
}

Err Simulator::AbortCoupon() {
  if (s_.doc != Doc::Coupon) return Err::NoFiscalOp;
  s_.coupon.cancelled = true;
  // Its items were sold and are all cancelled now; those cancelled one by one are counted already.
  s_.today.gross += s_.coupon.Registered();
  s_.today.cancellations += s_.coupon.Gross();
  Print({"CUPOM FISCAL  COO:" + Zeros(s_.coupon.coo, 6), "CUPOM CANCELADO " + Money(s_.coupon.Gross())});
  s_.last_coupon = s_.coupon;
  s_.coupon = Coupon{};
  s_.doc = Doc::None;
  // Cleared so that neither CancelLastCoupon nor OpenLinked can act on the aborted coupon.
  s_.last_doc_was_coupon = false;
  return Err::None;
}

// Allowed only while no document is open and only right after a closed coupon; any later document
// clears the flag. The net goes to the day's cancellations, while grand_total is left as it
// stands.
Err Simulator::CancelLastCoupon() {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  Coupon& c = s_.last_coupon;
  if (!s_.last_doc_was_coupon || !c.closed || c.cancelled) return Err::CancelNotAllowed;
  c.cancelled = true;
  s_.today.cancellations += c.Net();
  s_.last_doc_was_coupon = false;
  Print({"CANCELAMENTO DO CUPOM COO:" + Zeros(c.coo, 6), "VALOR " + Money(c.Net())});
  return Err::None;
}

Err Simulator::OpenNonFiscal(const std::string& register_name) {
  Err e = StartDocument();
  if (e != Err::None) return e;
  ++s_.coo;
  if (s_.today.first_coo == 0) s_.today.first_coo = s_.coo;
  s_.doc = Doc::NonFiscal;
  s_.doc_register = register_name;
  s_.doc_value = 0;
  s_.doc_paid = 0;
  s_.last_doc_was_coupon = false;
  Print({"COMPROVANTE NAO FISCAL  COO:" + Zeros(s_.coo, 6), register_name});
  return Err::None;
}

// An empty register name keeps the current one; values add up to one document total per register.
Err Simulator::NonFiscalValue(const std::string& register_name, int64_t cents) {
  if (s_.doc != Doc::NonFiscal) return Err::NoDocument;
  if (cents <= 0) return Err::ZeroValue;
  if (!register_name.empty()) s_.doc_register = register_name;
  s_.doc_value += cents;
  Print({s_.doc_register + " " + Money(cents)});
  return Err::None;
}

// doc_paid accumulates here; CloseDocument does not compare it with doc_value.
Err Simulator::NonFiscalPay(int slot, const std::string& name, int64_t cents) {
  if (s_.doc != Doc::NonFiscal) return Err::NoDocument;
  if (cents <= 0) return Err::InvalidNumber;
  s_.doc_paid += cents;
  Print({(name.empty() ? "PAGAMENTO " + Zeros(slot, 2) : name) + " " + Money(cents)});
  return Err::None;
}

// Clearing last_doc_was_coupon allows only one linked document per coupon, and no cancellation of
// that coupon afterwards.
Err Simulator::OpenLinked(const std::string& payment_name) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  if (!s_.last_doc_was_coupon || !s_.last_coupon.closed) return Err::NotAllowedInState;
  ++s_.coo;
  s_.doc = Doc::Linked;
  s_.doc_register = payment_name;
  s_.last_doc_was_coupon = false;
  Print({"COMPROVANTE NAO FISCAL VINCULADO  COO:" + Zeros(s_.coo, 6),
         "COO VINCULADO:" + Zeros(s_.last_coupon.coo, 6) + " " + payment_name});
  return Err::None;
}

// A report takes no COO and is ended with CloseDocument.
Err Simulator::OpenReport(const std::string& title) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  s_.doc = Doc::Report;
  Print({title});
  return Err::None;
}

// Refused only inside a coupon; with no document open the line still prints.
Err Simulator::PrintLine(const std::string& text) {
  if (s_.doc == Doc::Coupon) return Err::DocumentOpen;
  Print({text});
  return Err::None;
}

Err Simulator::CloseDocument(const std::vector<std::string>& promo) {
  switch (s_.doc) {
    case Doc::None:
      return Err::NoDocument;
    case Doc::Coupon:
      return Err::DocumentOpen;
    case Doc::NonFiscal:
      // A document with no value adds nothing to the per-register totals.
      if (s_.doc_value > 0) s_.today.non_fiscal[s_.doc_register] += s_.doc_value;
      Print({"TOTAL " + Money(s_.doc_value)});
      break;
    case Doc::Linked:
    case Doc::Report:
      break;
  }
  // The promo lines print for every document kind; Print ignores an empty list.
  Print(promo);
  s_.doc = Doc::None;
  return Err::None;
}

std::vector<std::string> Simulator::XReadingLines() const {
  std::vector<std::string> lines = {"LEITURA X",
                                    "DATA " + Now(),
                                    "COO " + Zeros(s_.coo, 6),
                                    "CRZ " + Zeros(s_.crz, 4),
                                    "TOTALIZADOR GERAL " + Zeros(s_.grand_total, 18),
                                    "VENDA BRUTA " + Money(s_.today.gross),
                                    "CANCELAMENTOS " + Money(s_.today.cancellations),
                                    "DESCONTOS " + Money(s_.today.discounts),
                                    "ACRESCIMOS " + Money(s_.today.surcharges)};
  // Walks positions from 1 to kPositions - 1, skipping index 0, and prints only those that moved.
  for (int p = 1; p < kPositions; ++p)
    if (s_.today.per_position[p] != 0) lines.push_back(RateLabel(s_, p) + " " + Money(s_.today.per_position[p]));
  for (const auto& [name, cents] : s_.today.non_fiscal) lines.push_back(name + " " + Money(cents));
  return lines;
}

std::string Simulator::ZRecordLine(const ZRecord& z) const {
  std::string line = "CRZ " + Zeros(z.crz, 4) + " DATA " + std::to_string(z.date) + " COO " + Zeros(z.first_coo, 6) +
                     "-" + Zeros(z.last_coo, 6) + " GT " + Zeros(z.grand_total, 18) + " VENDA " + Money(z.totals.gross);
  for (int p = 1; p < kPositions; ++p)
    if (z.totals.per_position[p] != 0) line += " P" + Zeros(p, 2) + "=" + Money(z.totals.per_position[p]);
  return line;
}

// A managerial reading leaves a Report document open, which CloseDocument must then close.
Err Simulator::ReadingX(bool managerial) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  Print(XReadingLines());
  if (managerial) s_.doc = Doc::Report;
  return Err::None;
}

Err Simulator::ReductionZ(bool managerial) {
  (void)managerial;
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  int today = Today();
  // Compares z_date, the day the Z was run, rather than the sales day, so only one Z per calendar
  // day is allowed.
  if (s_.day == DayState::ZDone && s_.z_date == today) return Err::ZAlreadyDone;
  ZRecord z;
  // A pending Z from an earlier open day is filed under that day's date; otherwise it takes
  // today's date.
  z.date = s_.day == DayState::Open ? s_.day_date : today;
  z.crz = ++s_.crz;
  z.first_coo = s_.today.first_coo;
  z.last_coo = s_.coo;
  z.totals = s_.today;
  z.grand_total = s_.grand_total;
  s_.reductions.push_back(z);
  std::vector<std::string> lines = XReadingLines();
  lines[0] = "REDUCAO Z";
  Print(lines);
  // The day totals reset while grand_total and the COO carry on.
  s_.today = Totals{};
  s_.day = DayState::ZDone;
  s_.day_date = z.date;
  s_.z_date = today;
  return Err::None;
}

// Both bounds are inclusive. The output is cleared first, and an empty result returns
// NoReductions. Nothing is printed.
Err Simulator::MemoryByReductions(int from, int to, std::vector<ZRecord>* out) {
  out->clear();
  for (const ZRecord& z : s_.reductions)
    if (z.crz >= from && z.crz <= to) out->push_back(z);
  return out->empty() ? Err::NoReductions : Err::None;
}

Err Simulator::MemoryByDates(int from_date, int to_date, std::vector<ZRecord>* out) {
  out->clear();
  for (const ZRecord& z : s_.reductions)
    if (z.date >= from_date && z.date <= to_date) out->push_back(z);
  return out->empty() ? Err::NoReductions : Err::None;
}

Err Simulator::PrintMemory(const std::vector<ZRecord>& records) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  std::vector<std::string> lines = {"LEITURA DA MEMORIA FISCAL"};
  for (const ZRecord& z : records) lines.push_back(ZRecordLine(z));
  Print(lines);
  return Err::None;
}

// Rates are only appended, so a rate's position is its index plus one. hundredths from 0 to 9999
// allows up to 99,99%.
Err Simulator::ProgramRate(char kind, int hundredths) {
  if ((kind != 'T' && kind != 'S') || hundredths < 0 || hundredths > 9999) return Err::InvalidField;
  if (static_cast<int>(s_.rates.size()) >= s_.rate_capacity) return Err::RateTableFull;
  s_.rates.push_back({kind, hundredths});
  return Err::None;
}

// A programmed position cannot change; resending its same values succeeds without effect. New
// rates must go into the next free position.
Err Simulator::SetRateAt(int position, char kind, int hundredths) {
  if (position < 1 || position > s_.rate_capacity) return Err::InvalidField;
  int size = static_cast<int>(s_.rates.size());
  if (position <= size) {
    const Rate& r = s_.rates[position - 1];
    return r.kind == kind && r.hundredths == hundredths ? Err::None : Err::RatePermanent;
  }
  if (position != size + 1) return Err::InvalidField;
  return ProgramRate(kind, hundredths);
}

Err Simulator::SetPaymentName(int slot, const std::string& name) {
  if (slot < 1 || slot > 15) return Err::InvalidField;
  s_.payment_names[slot] = name;
  return Err::None;
}

Err Simulator::SetVoucherName(int slot, const std::string& name) {
  if (slot < 0 || slot > 10) return Err::InvalidField;
  s_.voucher_names[slot] = name;
  return Err::None;
}

// Returns the 1-based position of the occurrence-th match, or 0 if there is none; an occurrence
// below 1 counts as the first.
int Simulator::FindRate(char kind, int hundredths, int occurrence) const {
  if (occurrence < 1) occurrence = 1;
  for (size_t i = 0; i < s_.rates.size(); ++i)
    if (s_.rates[i].kind == kind && s_.rates[i].hundredths == hundredths && --occurrence == 0)
      return static_cast<int>(i) + 1;
  return 0;
}

// Compares trimmed, ASCII-uppercased names and returns the lowest matching slot, or 0; empty slots
// never match.
int Simulator::FindPaymentName(const std::string& name) const {
  std::string wanted = Upper(Trim(name));
  for (int i = 1; i <= 15; ++i)
    if (!s_.payment_names[i].empty() && Upper(Trim(s_.payment_names[i])) == wanted) return i;
  return 0;
}

// The flag is only stored in the state here.
Err Simulator::SetDaylightSaving(bool on) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  s_.daylight_saving = on;
  return Err::None;
}

// Goes through no state checks and prints nothing.
Err Simulator::OpenDrawer() {
  s_.drawer_open = true;
  return Err::None;
}

Err Simulator::LineFeed(int lines) {
  if (lines < 0 || lines > 99) return Err::InvalidNumber;
  s_.line_feeds += lines;
  // Zero feeds print nothing, because Print skips an empty list.
  Print(std::vector<std::string>(static_cast<size_t>(lines), ""));
  return Err::None;
}

// Prints without opening a document or using a COO. The given words go between the value and payee
// lines.
Err Simulator::Cheque(int bank, int64_t cents, const std::string& payee, const std::string& city,
                      const std::string& date, const std::vector<std::string>& words) {
  if (s_.doc != Doc::None) return Err::DocumentOpen;
  if (cents <= 0) return Err::ZeroValue;
  std::vector<std::string> lines = {"CHEQUE BANCO " + Zeros(bank, 3) + " VALOR " + Money(cents)};
  for (const std::string& w : words) lines.push_back(w);
  lines.push_back("PAGUE A " + payee);
  lines.push_back(city + " " + date);
  Print(lines);
  return Err::None;
}

// Each entry becomes one UTF-8 line, and an empty string becomes a blank line. Lines are appended,
// so the roll keeps growing across runs.
void Simulator::Print(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string out;
  for (const std::string& l : lines) out += rtl::Cp1252ToUtf8(l) + "\n";
  AppendFile(PrinterFile(s_.printer, ".roll"), out);
}

}  // namespace ecfsim
