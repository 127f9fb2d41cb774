/*
 * Runs one command of the Yanco text protocol against a fresh Simulator and builds the status text
 * from the result. YancoCommand splits the command text into three lines and looks the
 * two-character code up in kCommands. It asks sim.Gate about the command, then calls the matching
 * Cmd member, which checks the fixed-width parameters and either calls the simulator or pushes
 * reply lines into data. The result becomes a status number from Code followed by the data lines,
 * and Finish records the exchange. Cmd only borrows the simulator, its state and the strings for
 * that one call.
 */
#include "platform/ecf/makers/yanco.h"

#include "platform/ecf/makers/maker_support.h"

namespace ecfmaker {

using namespace ecfsim;

namespace {

// Printer name handed to the Simulator that YancoCommand builds for each command.
const char kPrinter[] = "Y8000";

// Status codes; 53 is the printer's "not in this state", read as 54.
int Code(Err e) {
  // Several errors share one number here, so the status text can't tell them apart; for example,
  // NoPaper and CoverOpen both give 10.
  switch (e) {
    case Err::None:
      return 0;
    case Err::NoPaper:
    case Err::CoverOpen:
      return 10;
    case Err::NoAnswer:
      return 3;
    case Err::InvalidField:
    case Err::RateTableFull:
    case Err::RatePermanent:
    case Err::DiscountTooLarge:
    case Err::NoReductions:
      return 36;
    case Err::InvalidNumber:
      return 35;
    case Err::NoFiscalOp:
    case Err::NoDocument:
      return 41;
    case Err::DocumentOpen:
      return 43;
    case Err::AfterTotal:
      return 31;
    case Err::NotTotalled:
      return 32;
    case Err::RateNotProgrammed:
      return 34;
    case Err::DayAlreadyStarted:
      return 47;
    case Err::ZAlreadyDone:
      return 49;
    case Err::ZPending:
      return 50;
    case Err::ZeroValue:
      return 30;
    case Err::ItemRefused:
      return 38;
    default:
      return 53;
  }
}

// Reads exactly len digits from position at into out. It returns false when the slice runs past
// the end or isn't all digits, so substr is never called out of range.
bool Digits(const std::string& t, size_t at, size_t len, int64_t* out) {
  if (at + len > t.size()) return false;
  auto v = ParseDigits(t.substr(at, len), len);
  if (!v) return false;
  *out = *v;
  return true;
}

// Thousandths of a real to cents, rounded.
int64_t Cents(int64_t mills) { return MulDivRound(mills, 1, 10); }

// Cuts text into whole slices of width, trims each one and keeps only the non-blank ones; a
// shorter tail is dropped. For example, 168 characters at width 42 give at most four lines.
std::vector<std::string> Blocks(const std::string& text, size_t width) {
  std::vector<std::string> out;
  for (size_t i = 0; i + width <= text.size(); i += width) {
    std::string t = Trim(text.substr(i, width));
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// One command of the protocol: its parameters `p`; readings add their lines to `data`.
struct Cmd {
  Simulator& sim;
  State& s;
  const std::string& code;
  const std::string& p;
  // Reply lines collected by the readings; YancoCommand clears them when the command fails.
  std::vector<std::string>* data;

  Err ProgramRates();      // 04 13 positions: kind + 4 digits, or a blank alone
  Err DaylightSaving();    // 08
  Err PaymentNames();      // 0E
  Err VoucherName();       // 10 last digit of the slot + name15
  Err Managerial();        // 12
  Err OpenCoupon();        // 13 "0" coupon; a payment condition: linked voucher
  Err SellItem();          // 14 code13 desc30 price9 qty7 discount12 rate2 "1"
  Err Pay();               // 15 I2 + amount13 (thousandths)
  Err Close();             // 16 "00" + four promotional lines of 42
  Err CancelLastItem();    // 1A
  Err AdjustSubtotal();    // 1B
  Err AbortCoupon();       // 1D
  Err CancelLastCoupon();  // 1E
  Err ReductionZ();        // 22
  Err ReadingX();          // 24
  Err Status();            // 25
  Err OpenDrawer();        // 26
  Err PrintMemory();       // 28 twelve zeros, from4, to4, "1"
  Err NonFiscal();         // 29 register2 + payment2 + amount13
  Err Line();              // 2A 2B
  Err CloseReport();       // 2C
  Err Rates();             // 2E rates; the last line also carries the coupon number
  Err Cheque();            // 33 bank3 + ddmmyy + amount11
  Err Identity();          // 34
  Err CancelItem();        // 35 N3 + description22
};

// The parameters hold exactly 13 positions, each either a single blank or T or S plus four digits.
// For example, "T1700S0500" followed by 11 blanks is 21 characters and programs positions 1 and 2
// only.
Err Cmd::ProgramRates() {
  std::vector<Rate> wanted;
  size_t i = 0;
  int positions = 0;
  while (i < p.size() && positions < 13) {
    if (p[i] == ' ') {
      ++i;
    } else {
      int64_t h;
      if ((p[i] != 'T' && p[i] != 'S') || !Digits(p, i + 1, 4, &h)) return Err::InvalidField;
      // A rate after a blank position is refused, because wanted must hold one entry for every
      // position seen so far.
      if (static_cast<int>(wanted.size()) != positions) return Err::InvalidField;  // no holes
      wanted.push_back({p[i], static_cast<int>(h)});
      i += 5;
    }
    ++positions;
  }
  // Fewer than 13 positions is refused, and so are extra characters after the 13th.
  if (positions != 13 || i != p.size()) return Err::InvalidField;
  // Rates go to positions 1 onward in order, and the first refusal is returned; positions set
  // before it keep their new values.
  for (size_t k = 0; k < wanted.size(); ++k) {
    Err e = sim.SetRateAt(static_cast<int>(k) + 1, wanted[k].kind, wanted[k].hundredths);
    if (e != Err::None) return e;
  }
  return Err::None;
}

Err Cmd::DaylightSaving() { return p == "0" || p == "1" ? sim.SetDaylightSaving(p == "1") : Err::InvalidField; }

Err Cmd::PaymentNames() {
  if (p.size() != 15 * 15) return Err::InvalidField;
  // 225 characters are 15 names of 15 characters each, trimmed and stored as payment slots 1 to
  // 15.
  for (int i = 0; i < 15; ++i) sim.SetPaymentName(i + 1, Trim(p.substr(static_cast<size_t>(i) * 15, 15)));
  return Err::None;
}

Err Cmd::VoucherName() {
  if (p.size() != 16 || p[0] < '0' || p[0] > '9') return Err::InvalidField;
  // Digit 0 stands for slot 10 and digits 1 to 9 for slots 1 to 9; the remaining 15 characters are
  // the name.
  return sim.SetVoucherName(p[0] == '0' ? 10 : p[0] - '0', Trim(p.substr(1)));
}

Err Cmd::Managerial() {
  if (p != "0" && p != "1") return Err::InvalidField;
  // In this protocol "0" turns the managerial flag on and "1" turns it off.
  s.managerial = p == "0";
  return Err::None;
}

Err Cmd::OpenCoupon() {
  if (p == "0") return sim.OpenCoupon();
  // Any other parameter is a two-digit payment condition from 1 to 15, and the linked voucher is
  // opened with that slot's payment name.
  auto cond = ParseDigits(p, 2);
  if (!cond || *cond < 1 || *cond > 15) return Err::InvalidField;
  return sim.OpenLinked(s.payment_names[*cond]);
}

Err Cmd::SellItem() {
  int64_t price, qty, disc, rate;
  // Fixed layout of 74 characters: code at 0 (13), description at 13 (30), price at 43 (9,
  // thousandths), quantity at 52 (7), discount at 59 (12, thousandths), rate at 71 (2), then a
  // final "1".
  if (p.size() != 74 || p.back() != '1' || !Digits(p, 43, 9, &price) || !Digits(p, 52, 7, &qty) ||
      !Digits(p, 59, 12, &disc) || !Digits(p, 71, 2, &rate))
    return Err::InvalidField;
  ItemIn item;
  item.code = p.substr(0, 13);
  item.description = Trim(p.substr(13, 30));
  item.price_mills = price;
  item.qty_milli = qty;
  item.discount_cents = Cents(disc);
  if (rate == 14)
    item.position = kPosF;
  else if (rate == 15)
    item.position = kPosI;
  else if (rate == 16)
    item.position = kPosN;
  else if (rate >= 1 && rate <= 13)
    item.position = static_cast<int>(rate);
  else
    return Err::InvalidField;
  return sim.SellItem(item);
}

Err Cmd::Pay() {
  int64_t slot, v;
  if (p.size() != 15 || !Digits(p, 0, 2, &slot) || slot < 1 || slot > 15 || !Digits(p, 2, 13, &v))
    return Err::InvalidField;
  // The amount arrives in thousandths and goes on in cents; for example, 0000000012340 becomes
  // 1234.
  return sim.Pay(static_cast<int>(slot), s.payment_names[slot], Cents(v));
}

Err Cmd::Close() {
  // 170 characters: "00" followed by four promotional lines of 42, with blank lines dropped by
  // Blocks.
  if (p.size() != 170 || p.compare(0, 2, "00") != 0) return Err::InvalidField;
  std::vector<std::string> promo = Blocks(p.substr(2), 42);
  // The same command closes a coupon or any other open document.
  return s.doc == Doc::Coupon ? sim.CloseCoupon(promo) : sim.CloseDocument(promo);
}

Err Cmd::CancelLastItem() { return p.empty() ? sim.CancelItem(0) : Err::InvalidField; }

Err Cmd::AdjustSubtotal() {
  int64_t v;
  // Thirteen digits of amount in thousandths, followed by a five-character suffix that may only be
  // 00000 or 00002; 00002 sets AdjustSubtotal's flag.
  if (p.size() != 18 || !Digits(p, 0, 13, &v) || (p.substr(13) != "00000" && p.substr(13) != "00002"))
    return Err::InvalidField;
  return sim.AdjustSubtotal(Cents(v), p.substr(13) == "00002");
}

Err Cmd::AbortCoupon() { return p.empty() ? sim.AbortCoupon() : Err::InvalidField; }

Err Cmd::CancelLastCoupon() { return p.empty() ? sim.CancelLastCoupon() : Err::InvalidField; }

Err Cmd::ReductionZ() { return p == "0" || p == "1" ? sim.ReductionZ(p == "0") : Err::InvalidField; }

// "0" (managerial) leaves the report open until "2C".
Err Cmd::ReadingX() { return p == "0" || p == "1" ? sim.ReadingX(p == "0") : Err::InvalidField; }

Err Cmd::Status() {
  if (!p.empty()) return Err::InvalidField;
  // The values sit at even indices 0 to 10 with backslashes between them; indices 4 to 10 are
  // overwritten from the state below.
  std::string v = "0\\1\\0\\1\\0\\0";
  v[4] = s.faults.cover_open ? '1' : '0';
  // The drawer value is inverted: an open drawer reports 0 and a closed one reports 1.
  v[6] = s.drawer_open ? '0' : '1';
  v[8] = s.faults.paper == Paper::Out ? '1' : '0';
  // Index 10 is 2 only while a coupon is open.
  v[10] = s.doc == Doc::Coupon ? '2' : '0';
  data->push_back(v);
  return Err::None;
}

Err Cmd::OpenDrawer() { return p.empty() ? sim.OpenDrawer() : Err::InvalidField; }

Err Cmd::PrintMemory() {
  int64_t from, to;
  if (p.size() != 21 || p.compare(0, 12, "000000000000") != 0 || !Digits(p, 12, 4, &from) || !Digits(p, 16, 4, &to) ||
      p.back() != '1')
    return Err::InvalidField;
  std::vector<ZRecord> z;
  Err e = sim.MemoryByReductions(static_cast<int>(from), static_cast<int>(to), &z);
  return e == Err::None ? sim.PrintMemory(z) : e;
}

Err Cmd::NonFiscal() {
  int64_t reg, slot, v;
  if (p.size() != 17 || !Digits(p, 0, 2, &reg) || !Digits(p, 2, 2, &slot) || !Digits(p, 4, 13, &v))
    return Err::InvalidField;
  // Registers 0 to 10 that have a programmed voucher name use it; any other register is named
  // after its two digits as typed.
  std::string name =
      reg <= 10 && !s.voucher_names[reg].empty() ? s.voucher_names[reg] : "REGISTRADOR " + p.substr(0, 2);
  Err e = sim.OpenNonFiscal(name);
  // The voucher is opened, given its value and closed in one command; the first error stops the
  // chain and is returned.
  if (e == Err::None) e = sim.NonFiscalValue(name, Cents(v));
  if (e == Err::None) e = sim.CloseDocument({});
  return e;
}

Err Cmd::Line() {
  size_t width = code == "2A" ? 40 : 42;
  if (p.size() < width + 1 || p[0] != '0') return Err::InvalidField;
  // 2B prints only inside a linked voucher.
  if (code == "2B" && s.doc != Doc::Linked) return Err::NoDocument;
  return sim.PrintLine(Trim(p.substr(1)));
}

Err Cmd::CloseReport() {
  if (!p.empty()) return Err::InvalidField;
  return s.doc == Doc::Report ? sim.CloseDocument({}) : Err::NoDocument;
}

Err Cmd::Rates() {
  if (!p.empty()) return Err::InvalidField;
  std::string rates;
  // One line holds kind plus four digits for each table position (for example, T1700S0500 for two
  // rates), and a second line carries the coupon counter in six digits.
  for (const Rate& r : s.rates) rates += std::string(1, r.kind) + Zeros(r.hundredths, 4);
  data->push_back(rates);
  data->push_back("COO:" + Zeros(s.coo, 6) + ";");
  return Err::None;
}

Err Cmd::Cheque() {
  int64_t bank, v;
  if (p.size() != 20 || !Digits(p, 0, 3, &bank) || !AllDigits(p.substr(3, 6)) || !Digits(p, 9, 11, &v))
    return Err::InvalidField;
  // The 11-digit amount is passed as read and the six date digits as text, while payee and city
  // stay empty.
  return sim.Cheque(static_cast<int>(bank), v, "", "", p.substr(3, 6), {});
}

Err Cmd::Identity() {
  // Data lines are never plain numbers: the caller would read one as an error.
  if (p == "076")
    data->push_back("ECF-" + s.number);
  else if (p == "079")
    data->push_back(s.serial);
  else
    return Err::InvalidField;
  return Err::None;
}

Err Cmd::CancelItem() {
  int64_t n;
  // Three digits give the item number, counting from 1; the 22 characters after it only count
  // towards the required length of 25.
  if (p.size() != 25 || !Digits(p, 0, 3, &n) || n < 1) return Err::InvalidField;
  return sim.CancelItem(static_cast<int>(n));
}

using Entry = CommandEntry<const char*, Err (Cmd::*)()>;
// The second field marks readings, and YancoCommand passes its negation to Gate. 2A and 2B share
// Line, which tells them apart by code.
const Entry kCommands[] = {
    {"04", false, &Cmd::ProgramRates},
    {"08", false, &Cmd::DaylightSaving},
    {"0E", false, &Cmd::PaymentNames},
    {"10", false, &Cmd::VoucherName},
    {"12", false, &Cmd::Managerial},
    {"13", false, &Cmd::OpenCoupon},
    {"14", false, &Cmd::SellItem},
    {"15", false, &Cmd::Pay},
    {"16", false, &Cmd::Close},
    {"1A", false, &Cmd::CancelLastItem},
    {"1B", false, &Cmd::AdjustSubtotal},
    {"1D", false, &Cmd::AbortCoupon},
    {"1E", false, &Cmd::CancelLastCoupon},
    {"22", false, &Cmd::ReductionZ},
    {"24", false, &Cmd::ReadingX},
    {"25", true, &Cmd::Status},
    {"26", false, &Cmd::OpenDrawer},
    {"28", false, &Cmd::PrintMemory},
    {"29", false, &Cmd::NonFiscal},
    {"2A", false, &Cmd::Line},
    {"2B", false, &Cmd::Line},
    {"2C", false, &Cmd::CloseReport},
    {"2E", true, &Cmd::Rates},
    {"33", false, &Cmd::Cheque},
    {"34", true, &Cmd::Identity},
    {"35", false, &Cmd::CancelItem},
};

}  // namespace

bool YancoCommand(const std::string& cmd_text, int port, std::string* sts_text) {
  Simulator sim(kPrinter);
  // Lines may end in CRLF or LF, and one empty line after the last newline is dropped, so the text
  // must hold exactly three lines.
  std::vector<std::string> lines = Split(cmd_text, '\n');
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<std::string> data;
  Err e;
  std::string code, params;
  // The first line must be at least four digits, the second the two-character code, and the third
  // the parameters, which may be empty; a port below 1 is also refused.
  if (lines.size() != 3 || lines[0].size() < 4 || !AllDigits(lines[0]) || lines[1].size() != 2 || port < 1) {
    e = Err::InvalidField;
  } else {
    code = lines[1];
    params = lines[2];
    const Entry* entry = FindCommand(kCommands, code);
    // Gate runs before the lookup result is checked, so an unknown code gets whatever Gate
    // reports, and InvalidField only if Gate passes.
    e = sim.Gate(!(entry && entry->reads));
    if (e == Err::None && !entry) e = Err::InvalidField;
    if (e == Err::None) {
      Cmd c{sim, sim.state(), code, params, &data};
      e = (c.*entry->run)();
    }
    // A lost answer overrides any result, success included, and makes the function return false so
    // that no status text is written.
    if (sim.AnswerLost()) e = Err::NoAnswer;
  }
  // A failed command returns no data lines, only its status number.
  if (e != Err::None) data.clear();
  bool answered = e != Err::NoAnswer;
  // When the simulator asks for a corrupt reply, a fixed malformed text replaces both the status
  // and the data.
  if (answered && sim.TakeCorruptReply()) {
    *sts_text = "\x01?#\r\n";
  } else if (answered) {
    *sts_text = Str(Code(e)) + "\r\n";
    // At least one line follows the status number; it is empty when the command returned no data.
    if (data.empty()) data.push_back("");
    for (const std::string& d : data) *sts_text += d + "\r\n";
  }
  // Every command is recorded, with an empty result when no answer was given.
  Finish(sim, "Y8000WIN", {Str(port), code, params, cmd_text}, answered ? Str(Code(e)) + " " + Join(data, '|') : "");
  return answered;
}

}  // namespace ecfmaker
