// ECFDLL32 stand-in: "cc" + fields joined by '\', answered in a 1008-byte
// reply buffer with the NCR code as the result.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = "ECFDLL32";
// The code for a command that cannot be parsed or is unknown. It equals the code InvalidField maps
// to.
constexpr int kMalformed = 36;

// Several Err values share one NCR code. NoAnswer maps to -1, and IF_SendCmd uses -1 to drop any
// reply text.
int Code(Err e) {
  switch (e) {
    case Err::None:
      return 0;
    case Err::NoPaper:
    case Err::CoverOpen:
      return 34;
    case Err::NoAnswer:
      return -1;
    case Err::InvalidField:
    case Err::RateTableFull:
    case Err::RatePermanent:
    case Err::ItemRefused:
      return 36;
    case Err::InvalidNumber:
      return 85;
    case Err::NoFiscalOp:
      return 37;
    case Err::NoDocument:
      return 77;
    case Err::DocumentOpen:
    case Err::NotAllowedInState:
      return 89;
    case Err::AfterTotal:
      return 65;
    case Err::NotTotalled:
      return 79;
    case Err::RateNotProgrammed:
      return 48;
    case Err::DayAlreadyStarted:
      return 51;
    case Err::ZAlreadyDone:
      return 57;
    case Err::ZPending:
      return 92;
    case Err::DiscountNotAllowed:
      return 66;
    case Err::DiscountTooLarge:
      return 73;
    case Err::CancelNotAllowed:
      return 68;
    case Err::ZeroValue:
      return 72;
    case Err::NoReductions:
      return 42;
  }
  // Reached only for an Err value that none of the cases above names.
  return kMalformed;
}

bool Cents(const std::string& t, int64_t* out) {
  // Accepts whatever ParseDigits takes with a limit of 15 and stores the plain integer, with no
  // scaling.
  auto v = ParseDigits(t, 15);
  if (!v) return false;
  *out = *v;
  return true;
}

// "T2" = the second T rate of the table; "F", "I", "N" the fixed positions.
int RatePosition(const State& s, const std::string& rate) {
  if (rate == "F") return kPosF;
  if (rate == "I") return kPosI;
  if (rate == "N") return kPosN;
  // Returns -1 for a malformed name, 0 for a well-formed name whose rate is not in the table, and
  // otherwise a 1-based table position.
  if (rate.size() < 2 || (rate[0] != 'T' && rate[0] != 'S')) return -1;
  auto ordinal = ParseDigits(rate.substr(1), 2);
  // An ordinal of 0 is malformed, not merely unprogrammed.
  if (!ordinal || *ordinal < 1) return -1;
  int seen = 0;
  for (size_t i = 0; i < s.rates.size(); ++i)
    if (s.rates[i].kind == rate[0] && ++seen == *ordinal) return static_cast<int>(i) + 1;
  return 0;  // not programmed
}

// Quantity: thousandths as digits, or a decimal number with three decimals.
bool Quantity(const std::string& t, int64_t* out) {
  // Plain digits are already thousandths, so "1500" means 1.5 units. The decimal form must contain
  // ',' or '.' and is read with three decimals.
  if (AllDigits(t)) return Cents(t, out);
  auto v = ParseDecimal(t, 3);
  if (!v || t.find_first_of(",.") == std::string::npos) return false;
  *out = *v;
  return true;
}

// Price: cents as digits, or a decimal number; kept in mills.
bool Price(const std::string& t, int64_t* out) {
  // Plain digits are cents and become mills by multiplying by 10, so "250" gives 2500. A decimal
  // form with a separator is read directly in thousandths.
  if (AllDigits(t)) {
    int64_t c;
    if (!Cents(t, &c)) return false;
    *out = c * 10;
    return true;
  }
  auto v = ParseDecimal(t, 3);
  if (!v || t.find_first_of(",.") == std::string::npos) return false;
  *out = *v;
  return true;
}

// One command: the simulator, the code, the fields after it and the reply; a member per command.
struct Cmd {
  Simulator& sim;
  State& s;
  const std::string& code;
  const std::vector<std::string>& f;
  std::string* reply;
  // True only for exactly one empty field, which is how the commands that take no arguments expect
  // their fields to arrive.
  bool none() const { return f.size() == 1 && f[0].empty(); }

  int DayStart();          // 01 day start: D\name[\G]
  int CancelLast();        // 02 cancel the last coupon, with its amount
  int OpenVoucher();       // 04 a non-fiscal voucher by name, "X0" a linked one
  int Line();              // 08 a line, or "Valor...\amount" of a voucher
  int ReductionZ();        // 09 Z, with the managerial flag
  int OpenCoupon();        // 10
  int SellItem();          // 11 code\description\quantity\price\discount\rate
  int Adjust();            // 13 discount, 24 surcharge on the subtotal
  int Total();             // 14 total, with its amount
  int CancelItem();        // 15 cancel the last item, with its amount
  int AbortCoupon();       // 18 cancel the open coupon
  int Close();             // 19 "190" or "190\" + promotional line
  int Cheque();            // 20 70\67\amount\[words1\words2\]payee\date\ (trailing empty)
  int Drawer();            // 21 open the drawer
  int CancelItemByCode();  // 22 code\description\amount\position
  int Pay();               // 25 name or slot \ amount
  int CouponNumber();      // 30 the coupon counter
  int Status();            // 31 paper, drawer, cover, document and day
  int PrinterNumber();     // 37 the printer number
  int XLines();            // 38 the X reading in the reply
  int Rates();             // 40 the rate table
  int MemoryRecord();      // 46 one reduction of the fiscal memory
  int PrintMemory();       // 66 print the fiscal memory from\to
  int ReadingX();          // 70 "70" X; "700" X that leaves a report to close with "190"
  int Names();             // 85 voucher names, 88 payment names
  int ProgramRates();      // 94 the nine rate positions: "dddd" or kind + "dddd"
  int RatesInUse();        // 98 which rate positions are in use
};

int Cmd::DayStart() {
  // f[0] is the daylight-saving flag, f[1] the name given to StartDay, and an optional f[2] the
  // managerial flag.
  if (f.size() < 2 || f.size() > 3 || (f[0] != "0" && f[0] != "1")) return kMalformed;
  if (f.size() == 3 && f[2] != "0" && f[2] != "1") return kMalformed;
  Err e = sim.StartDay(f[1]);
  // The flags are stored only when StartDay succeeds, so a refused day start leaves them
  // unchanged.
  if (e == Err::None) {
    s.daylight_saving = f[0] == "1";
    if (f.size() == 3) s.managerial = f[2] == "1";
  }
  return Code(e);
}

int Cmd::CancelLast() {
  int64_t v;
  if (f.size() != 1 || !Cents(f[0], &v)) return kMalformed;
  // Returns 69 directly, a code that Code() never produces, when the amount differs from the last
  // coupon's net value. The check is skipped if the last document was not a coupon.
  if (s.last_doc_was_coupon && s.last_coupon.Net() != v) return 69;
  return Code(sim.CancelLastCoupon());
}

int Cmd::OpenVoucher() {
  if (f.size() != 1 || f[0].empty()) return kMalformed;
  // "X0" opens a linked voucher with an empty name; any other text opens a non-fiscal voucher of
  // that name.
  if (f[0] == "X0") return Code(sim.OpenLinked(""));
  return Code(sim.OpenNonFiscal(f[0]));
}

int Cmd::Line() {
  // A two-field "Valor..." line registers an amount only inside a non-fiscal voucher. For example
  // "08Valor\1500" adds 1500 cents. Anywhere else a single field is printed as a line.
  if (f.size() == 2 && s.doc == Doc::NonFiscal && f[0].rfind("Valor", 0) == 0) {
    int64_t v;
    if (!Cents(f[1], &v)) return kMalformed;
    return Code(sim.NonFiscalValue("", v));
  }
  if (f.size() != 1) return kMalformed;
  return Code(sim.PrintLine(f[0]));
}

int Cmd::ReductionZ() {
  // An empty field or "0" runs a plain reduction, and "1" a managerial one.
  if (f.size() != 1 || (f[0] != "" && f[0] != "0" && f[0] != "1")) return kMalformed;
  return Code(sim.ReductionZ(f[0] == "1"));
}

int Cmd::OpenCoupon() {
  if (!none()) return kMalformed;
  return Code(sim.OpenCoupon());
}

int Cmd::SellItem() {
  // Needs exactly six fields, a code of 1 to 20 characters and a description of at most 20.
  if (f.size() != 6 || f[0].empty() || f[0].size() > 20 || f[1].size() > 20) return kMalformed;
  ItemIn item;
  item.code = f[0];
  item.description = f[1];
  if (!Quantity(f[2], &item.qty_milli) || !Price(f[3], &item.price_mills) || !Cents(f[4], &item.discount_cents))
    return kMalformed;
  int pos = RatePosition(s, f[5]);
  // RatePosition's -1 means malformed, while 0 means well formed but not programmed, which gets
  // its own code.
  if (pos < 0) return kMalformed;
  if (pos == 0) return Code(Err::RateNotProgrammed);
  item.position = pos;
  return Code(sim.SellItem(item));
}

int Cmd::Adjust() {
  int64_t v;
  // The amount needs at least three digits, for example "100" for 1.00. Code 24 adjusts upwards
  // and code 13 downwards.
  if (f.size() != 1 || f[0].size() < 3 || !Cents(f[0], &v)) return kMalformed;
  return Code(sim.AdjustSubtotal(v, code == "24"));
}

int Cmd::Total() {
  int64_t v;
  // The amount is checked for form only and is not passed on.
  if (f.size() != 1 || !Cents(f[0], &v)) return kMalformed;
  return Code(sim.Total());
}

int Cmd::CancelItem() {
  int64_t v;
  if (f.size() != 1 || f[0].size() < 3 || !Cents(f[0], &v)) return kMalformed;
  // Only the amount's form is checked. CancelItem gets 0, which the command table describes as the
  // last item.
  return Code(sim.CancelItem(0));
}

int Cmd::AbortCoupon() {
  if (!none()) return kMalformed;
  return Code(sim.AbortCoupon());
}

int Cmd::Close() {
  // Only "190" or "190\" followed by one text is accepted; a blank promotional text is dropped.
  if (f.empty() || f[0] != "0" || f.size() > 2) return kMalformed;
  std::vector<std::string> promo;
  if (f.size() == 2 && !Trim(f[1]).empty()) promo.push_back(f[1]);
  // Command 19 also closes non-coupon documents, such as the report left open by "700".
  if (s.doc == Doc::Coupon) return Code(sim.CloseCoupon(promo));
  return Code(sim.CloseDocument(promo));
}

int Cmd::Cheque() {
  // The trailing '\' leaves an empty last field, and the date is the field before it. Six fields
  // mean no words (70, 67, amount, payee, date, empty). Eight fields add two lines of words. Any
  // other count is refused.
  if (f.size() < 6 || f[0] != "70" || f[1] != "67" || !f.back().empty()) return kMalformed;
  int64_t v;
  if (!Cents(f[2], &v)) return kMalformed;
  const std::string& date = f[f.size() - 2];
  if (date.size() != 6 || !AllDigits(date)) return kMalformed;
  std::vector<std::string> words;
  std::string payee;
  if (f.size() == 8) {
    words = {f[3], f[4]};
    payee = f[5];
  } else if (f.size() == 6) {
    payee = f[3];
  } else {
    return kMalformed;
  }
  // The simulator gets bank 0 and an empty city, because this command carries neither.
  return Code(sim.Cheque(0, v, payee, "", date, words));
}

int Cmd::Drawer() {
  if (!none()) return kMalformed;
  return Code(sim.OpenDrawer());
}

int Cmd::CancelItemByCode() {
  int64_t v;
  // The two-digit position is only checked for form. The item is found by its code and amount.
  if (f.size() != 4 || !Cents(f[2], &v) || f[3].size() != 2 || !AllDigits(f[3])) return kMalformed;
  if (s.doc != Doc::Coupon) return Code(Err::NoFiscalOp);
  // Cancels the first uncancelled item with this code whose amount equals its total, or its total
  // plus discount. For example, total 900 with discount 100 matches 900 or 1000.
  for (const Item& i : s.coupon.items)
    if (!i.cancelled && i.code == f[0] && (i.total_cents == v || i.total_cents + i.discount_cents == v))
      return Code(sim.CancelItem(i.seq));
  return Code(Err::CancelNotAllowed);
}

int Cmd::Pay() {
  int64_t v;
  if (f.size() != 2 || f[0].empty() || !Cents(f[1], &v)) return kMalformed;
  int slot = 0;
  std::string name = f[0];
  // A two-digit name is a slot from 01 to 15 and takes its name from the table. Any other text is
  // looked up by name with FindPaymentName.
  if (f[0].size() == 2 && AllDigits(f[0])) {
    slot = std::stoi(f[0]);
    if (slot < 1 || slot > 15) return kMalformed;
    name = s.payment_names[slot];
  } else {
    slot = sim.FindPaymentName(name);
  }
  // Inside a non-fiscal voucher the payment goes to the voucher, not to a coupon.
  if (s.doc == Doc::NonFiscal) return Code(sim.NonFiscalPay(slot, name, v));
  return Code(sim.Pay(slot, name, v));
}

int Cmd::CouponNumber() {
  if (!none()) return kMalformed;
  *reply = Garbled(sim, "0" + Zeros(s.coo, 6));
  return 0;
}

int Cmd::Status() {
  if (!none()) return kMalformed;
  *reply = Str(static_cast<int>(s.faults.paper)) + Str(s.drawer_open) + Str(s.faults.cover_open) +
           Str(static_cast<int>(s.doc)) + Str(static_cast<int>(sim.DayNow()));
  return 0;
}

int Cmd::PrinterNumber() {
  if (!none()) return kMalformed;
  *reply = Garbled(sim, "ECF  " + PadRight(s.number, 4));
  return 0;
}

int Cmd::XLines() {
  if (!none()) return kMalformed;
  // Refused while any document is open. Otherwise the X reading lines come back joined by '|'.
  if (s.doc != Doc::None) return Code(Err::DocumentOpen);
  *reply = Join(sim.XReadingLines(), '|');
  return 0;
}

int Cmd::Rates() {
  if (!none()) return kMalformed;
  std::vector<std::string> parts;
  // Each rate becomes its kind plus four digits of hundredths, in table order, joined by '\'.
  for (const Rate& r : s.rates) parts.push_back(std::string(1, r.kind) + Zeros(r.hundredths, 4));
  *reply = Join(parts, '\\');
  return 0;
}

int Cmd::MemoryRecord() {
  if (f.size() != 1 || f[0].size() != 4 || !AllDigits(f[0])) return kMalformed;
  std::vector<ZRecord> z;
  int n = std::stoi(f[0]);
  // Asks for the range n to n to get one record. Any failure replies with a single byte and the
  // NoReductions code, whatever the simulator's error was.
  if (sim.MemoryByReductions(n, n, &z) != Err::None) {
    *reply = "\xFF";
    return Code(Err::NoReductions);
  }
  *reply = sim.ZRecordLine(z[0]);
  return 0;
}

int Cmd::PrintMemory() {
  // Both reductions must be four digits. A range error is returned before anything is printed.
  if (f.size() != 2 || f[0].size() != 4 || f[1].size() != 4 || !AllDigits(f[0]) || !AllDigits(f[1])) return kMalformed;
  std::vector<ZRecord> z;
  Err e = sim.MemoryByReductions(std::stoi(f[0]), std::stoi(f[1]), &z);
  if (e != Err::None) return Code(e);
  return Code(sim.PrintMemory(z));
}

int Cmd::ReadingX() {
  // "70" arrives as an empty field and runs a plain X reading. "700" arrives as "0" and runs the
  // reading that leaves a report open.
  if (f.size() != 1 || (f[0] != "" && f[0] != "0")) return kMalformed;
  return Code(sim.ReadingX(f[0] == "0"));
}

int Cmd::Names() {
  // Fields fill slots 1, 2, … in order, up to 10 voucher names for code 85 or 15 payment names for
  // code 88. At the first refusal, names already set stay set.
  size_t max = code == "85" ? 10 : 15;
  if (f.size() > max) return kMalformed;
  for (size_t i = 0; i < f.size(); ++i) {
    Err e = code == "85" ? sim.SetVoucherName(static_cast<int>(i) + 1, f[i])
                         : sim.SetPaymentName(static_cast<int>(i) + 1, f[i]);
    if (e != Err::None) return Code(e);
  }
  return 0;
}

int Cmd::ProgramRates() {
  // Every entry is checked before any is applied, so a malformed ninth entry leaves the table
  // unchanged.
  if (f.size() != 9) return kMalformed;
  for (size_t i = 0; i < f.size(); ++i) {
    std::string t = f[i];
    char kind = 'T';
    if (t.size() == 5) {
      kind = t[0];
      t = t.substr(1);
      if (kind != 'T' && kind != 'S') return kMalformed;
    }
    if (t.size() != 4 || !AllDigits(t)) return kMalformed;
  }
  for (size_t i = 0; i < f.size(); ++i) {
    std::string t = f[i];
    char kind = t.size() == 5 ? t[0] : 'T';
    int h = std::stoi(t.substr(t.size() - 4));
    int pos = static_cast<int>(i) + 1;
    // A position already in the table must match exactly: the same hundredths, and the same kind
    // when a kind is given. Otherwise the result is RatePermanent.
    if (pos <= static_cast<int>(s.rates.size())) {
      const Rate& r = s.rates[pos - 1];
      if (r.hundredths != h || (t.size() == 5 && r.kind != kind)) return Code(Err::RatePermanent);
    } else if (h != 0) {
      Err e = sim.SetRateAt(pos, kind, h);
      if (e != Err::None) return Code(e);
    }
  }
  return 0;
}

int Cmd::RatesInUse() {
  // Needs exactly 34 characters of '0' and '1'. The text is only checked and nothing is stored.
  if (f.size() != 1 || f[0].size() != 34 || f[0].find_first_not_of("01") != std::string::npos) return kMalformed;
  return 0;
}

using Entry = CommandEntry<const char*, int (Cmd::*)()>;
// The reads flag lets queries and name or rate programming pass the gate without the printing
// checks. Codes 13 and 24, and 85 and 88, share handlers that tell them apart by code.
const Entry kCommands[] = {
    {"01", false, &Cmd::DayStart},    {"02", false, &Cmd::CancelLast},   {"04", false, &Cmd::OpenVoucher},
    {"08", false, &Cmd::Line},        {"09", false, &Cmd::ReductionZ},   {"10", false, &Cmd::OpenCoupon},
    {"11", false, &Cmd::SellItem},    {"13", false, &Cmd::Adjust},       {"14", false, &Cmd::Total},
    {"15", false, &Cmd::CancelItem},  {"18", false, &Cmd::AbortCoupon},  {"19", false, &Cmd::Close},
    {"20", false, &Cmd::Cheque},      {"21", false, &Cmd::Drawer},       {"22", false, &Cmd::CancelItemByCode},
    {"24", false, &Cmd::Adjust},      {"25", false, &Cmd::Pay},          {"30", true, &Cmd::CouponNumber},
    {"31", true, &Cmd::Status},       {"37", true, &Cmd::PrinterNumber}, {"38", false, &Cmd::XLines},
    {"40", true, &Cmd::Rates},        {"46", true, &Cmd::MemoryRecord},  {"66", false, &Cmd::PrintMemory},
    {"70", false, &Cmd::ReadingX},    {"85", true, &Cmd::Names},         {"88", true, &Cmd::Names},
    {"94", true, &Cmd::ProgramRates}, {"98", true, &Cmd::RatesInUse},
};

int Command(Simulator& sim, const std::string& cmd, std::string* reply) {
  // The first two characters are the command code and the rest is split on '\'. For example
  // "25Dinheiro\1000" gives code "25" and fields {"Dinheiro", "1000"}.
  if (cmd.size() < 2 || !AllDigits(cmd.substr(0, 2))) return kMalformed;
  const std::string code = cmd.substr(0, 2);
  const std::vector<std::string> f = Split(cmd.substr(2), '\\');
  const Entry* e = FindCommand(kCommands, code);
  // Reading commands answer even with a document open; the rest pass the gate.
  if (Err g = sim.Gate(!(e && e->reads)); g != Err::None) return Code(g);
  if (!e) return kMalformed;
  Cmd c{sim, sim.state(), code, f, reply};
  const int r = (c.*e->run)();
  // A lost answer replaces the handler's result with -1, even though reply may already hold text.
  return sim.AnswerLost() ? Code(Err::NoAnswer) : r;
}

}  // namespace

extern "C" int IF_SendCmd(const char* cmd, char* reply, int size) {
  return Guard(-1, [&] {
    std::string c = FromC(cmd);
    // The caller's buffer is emptied first, so an exception or a failure still leaves it an empty
    // string.
    if (reply && size > 0) reply[0] = '\0';
    Simulator sim(kPrinter);
    std::string answer;
    int code = Command(sim, c, &answer);
    // A -1 result sends no reply text and journals no answer.
    if (code == -1) answer.clear();
    if (reply && size > 0) ToBuffer(answer, reply, static_cast<size_t>(size));
    Finish(sim, "_IF_SendCmd@12", {c, Str(size)}, Str(code) + (answer.empty() ? "" : " " + answer));
    return code;
  });
}

extern "C" int IF_SetCommPort(int port) {
  return Guard(-1, [&] {
    Simulator sim(kPrinter);
    // The port must be 1 to 255, and in range only the non-printing gate decides the result.
    int code = port >= 1 && port <= 255 ? Code(sim.Gate(false)) : kMalformed;
    Finish(sim, "_IF_SetCommPort@4", {Str(port)}, Str(code));
    return code;
  });
}
