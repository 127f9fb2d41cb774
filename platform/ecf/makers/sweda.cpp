// SERSWEDA stand-in: frames ESC '.' cc params '}', answered with a short text:
// ".+" ... when accepted, ".-P..." for a printer fault, ".-E" + code + text
// otherwise (the text from the seventh character to the last but one).
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = "SERSWEDA";

// No answer gives an empty reply. Paper and cover faults give ".-P" with the three-place error
// number, and every other error adds its message after ".-E" and the number.
std::string Refusal(Err e) {
  if (e == Err::NoAnswer) return "";
  if (e == Err::NoPaper || e == Err::CoverOpen) return ".-P" + Zeros(static_cast<int>(e), 3) + "}";
  return ".-E" + Zeros(static_cast<int>(e), 3) + ErrMessage(e) + "}";
}

std::string Ok(const std::string& data = "") { return ".+" + data + "}"; }

// Characters placed at 1-based positions of a reply filled with '0'.
std::string Positions(size_t len, std::initializer_list<std::pair<size_t, std::string>> at) {
  // The len characters include the leading ".+", and the brace is added after them, so
  // Positions(10, {{3, "1"}}) gives ".+10000000}", eleven characters.
  std::string r(len, '0');
  r[0] = '.';
  r[1] = '+';
  for (const auto& [pos, text] : at) r.replace(pos - 1, text.size(), text);
  return r + "}";
}

// Reads len digits from the 0-based offset at; it returns false when the field runs past the end
// of t or ParseDigits rejects it, and *out is then left unchanged.
bool Digits(const std::string& t, size_t at, size_t len, int64_t* out) {
  if (at + len > t.size()) return false;
  auto v = ParseDigits(t.substr(at, len), len);
  if (!v) return false;
  *out = *v;
  return true;
}

// Seven characters per rate: kind letter, 1-based register as two digits, and four-digit
// hundredths, e.g. "T021200" for a second rate 'T' of 1200. A missing rate gives seven blanks, so
// the reply keeps its layout.
std::string RateEntry(const State& s, size_t i) {
  if (i >= s.rates.size()) return "       ";
  return std::string(1, s.rates[i].kind) + Zeros(static_cast<int64_t>(i) + 1, 2) + Zeros(s.rates[i].hundredths, 4);
}

// One frame: the simulator, the code and its parameters; a member per command.
struct Cmd {
  Simulator& sim;
  State& s;
  // code and p refer to strings owned by Reply, so a Cmd must not outlive that call.
  const std::string& code;
  const std::string& p;
  const std::string bad = Refusal(Err::InvalidField);
  std::string result(Err e) const { return e == Err::None ? Ok() : Refusal(e); }

  std::string SellItem();        // 01 code13 qty7 price9 discount12 "~"description rate
  std::string Adjust();          // 03 discount, 11 surcharge on the subtotal
  std::string CancelItem();      // 04 cancel the last item, or item number3
  std::string CancelCoupon();    // 05 cancel the open coupon, else the last one
  std::string VoucherValue();    // 07 register2 + amount12
  std::string Line();            // 08 ")" closes a report, "9" + n feeds lines, "0" + text prints one
  std::string Pay();             // 10 total (no parameters) or payment slot2 + amount12
  std::string Close();           // 12 "SN" + ("0" + line40)* closes a coupon; "NN0" + line40 a voucher
  std::string ReadingX();        // 13 X, S with the managerial flag
  std::string ReductionZ();      // 14 S|N [ddmmyy]
  std::string PrintMemory();     // 15 print the fiscal memory: from4 to4
  std::string OpenCoupon();      // 17 open a coupon
  std::string OpenVoucher();     // 19 register2: non-fiscal voucher; "00" + coupon4 + condition2 [+"00"]: linked
  std::string Drawer();          // 21/42 open the drawer
  std::string DrawerStatus();    // 22 drawer status
  std::string PaperStatus();     // 23 paper status
  std::string PrinterState();    // 28 document, pending Z, cover, daylight saving
  std::string Cheque();          // 24 bank3 amount12 121 blanks "4" date8
  std::string Numbers();         // 27 "1" the coupon counter, "3" printer number and serial
  std::string Rates();           // 29 "3" rates 1-4, "4" rates 5-11
  std::string ProgramRate();     // 33 kind + position2 + digits4
  std::string DaylightSaving();  // 36 daylight saving S|N
  std::string Names();           // 38/39 ten names of 15
};

std::string Cmd::SellItem() {
  // The rate is kind + register (T01) or F/I/N + blanks.
  size_t rate_len = 0;
  // Fixed fields sit at offsets 0 (code, 13), 13 (qty, 7), 20 (price, 9) and 29 (discount, 12),
  // and the description starts at 41; the size tests keep p.size() - 3 in range. A 69-character
  // frame ending "T01" gives desc_len 69 - 41 - 3 = 25.
  if (p.size() >= 44 && (p[p.size() - 3] == 'T' || p[p.size() - 3] == 'S') && AllDigits(p.substr(p.size() - 2)))
    rate_len = 3;
  else if (p.size() >= 44 && p.compare(p.size() - 2, 2, "  ") == 0 &&
           std::string("FIN").find(p[p.size() - 3]) != std::string::npos)
    rate_len = 3;
  else if (p.size() >= 43 && p.back() == ' ' && std::string("FIN").find(p[p.size() - 2]) != std::string::npos)
    rate_len = 2;
  if (rate_len == 0) return bad;
  size_t desc_len = p.size() - 41 - rate_len;
  if (desc_len != 24 && desc_len != 25) return bad;
  ItemIn item;
  int64_t q, price, disc;
  if (!Digits(p, 13, 7, &q) || !Digits(p, 20, 9, &price) || !Digits(p, 29, 12, &disc)) return bad;
  std::string desc = p.substr(41, desc_len);
  if (desc[0] != '~') return bad;
  std::string rate = p.substr(p.size() - rate_len);
  item.code = p.substr(0, 13);
  item.description = Trim(desc.substr(1));
  item.qty_milli = q;
  item.price_mills = price;
  item.discount_cents = disc;
  if (rate[0] == 'F')
    item.position = kPosF;
  else if (rate[0] == 'I')
    item.position = kPosI;
  else if (rate[0] == 'N')
    item.position = kPosN;
  else {
    int64_t reg;
    // Registers count from 1 and must name a programmed rate with the same letter: "S02" needs
    // rates[1].kind == 'S', or the item is refused as an unprogrammed rate.
    if (!Digits(rate, 1, 2, &reg) || reg < 1) return bad;
    if (reg > static_cast<int64_t>(s.rates.size()) || s.rates[reg - 1].kind != rate[0])
      return Refusal(Err::RateNotProgrammed);
    item.position = static_cast<int>(reg);
  }
  return result(sim.SellItem(item));
}

std::string Cmd::Adjust() {
  int64_t v;
  // Code 03 expects ten blanks before the amount and code 11 expects "510000". Either way twelve
  // amount digits and a final 'S' follow, so a discount frame is 23 characters and a surcharge 19.
  const std::string lead = code == "03" ? std::string(10, ' ') : "510000";
  if (p.size() != lead.size() + 13 || p.compare(0, lead.size(), lead) != 0 || p.back() != 'S' ||
      !Digits(p, lead.size(), 12, &v))
    return bad;
  return result(sim.AdjustSubtotal(v, code == "11"));
}

std::string Cmd::CancelItem() {
  // An empty parameter passes item 0; otherwise the item number is exactly three digits and at
  // least 1.
  if (p.empty()) return result(sim.CancelItem(0));
  int64_t n;
  if (p.size() != 3 || !Digits(p, 0, 3, &n) || n < 1) return bad;
  return result(sim.CancelItem(static_cast<int>(n)));
}

std::string Cmd::CancelCoupon() {
  if (!p.empty()) return bad;
  return result(s.doc == Doc::Coupon ? sim.AbortCoupon() : sim.CancelLastCoupon());
}

std::string Cmd::VoucherValue() {
  int64_t reg, v;
  // The frame is exactly two register digits and a twelve-digit amount; NonFiscalValue gets the
  // amount with an empty name.
  if (p.size() != 14 || !Digits(p, 0, 2, &reg) || !Digits(p, 2, 12, &v)) return bad;
  return result(sim.NonFiscalValue("", v));
}

std::string Cmd::Line() {
  // ")" closes an open report and otherwise refuses with no document. "9" is followed by a line
  // count. "0" needs at least forty characters after it, and all of them are printed.
  if (p == ")") return result(s.doc == Doc::Report ? sim.CloseDocument({}) : Err::NoDocument);
  if (!p.empty() && p[0] == '9') {
    auto n = ParseDigits(p.substr(1), 2);
    if (!n) return bad;
    return result(sim.LineFeed(static_cast<int>(*n)));
  }
  if (!p.empty() && p[0] == '0' && p.size() >= 41) return result(sim.PrintLine(p.substr(1)));
  return bad;
}

std::string Cmd::Pay() {
  // An empty frame totals the coupon. With parameters it pays slot 1 to 15, using the non-fiscal
  // payment while a voucher is open.
  if (p.empty()) return result(sim.Total());
  int64_t slot, v;
  if (p.size() != 14 || !Digits(p, 0, 2, &slot) || !Digits(p, 2, 12, &v) || slot < 1 || slot > 15) return bad;
  const std::string& name = s.payment_names[slot];
  if (s.doc == Doc::NonFiscal) return result(sim.NonFiscalPay(static_cast<int>(slot), name, v));
  return result(sim.Pay(static_cast<int>(slot), name, v));
}

std::string Cmd::Close() {
  if (p.compare(0, 2, "SN") == 0) {
    std::string rest = p.substr(2);
    // After "SN" the rest must be whole 41-character blocks, each a '0' and forty characters of
    // trimmed promotional text; "SN" alone closes with no lines.
    if (rest.size() % 41 != 0) return bad;
    std::vector<std::string> promo;
    for (size_t i = 0; i < rest.size(); i += 41) {
      if (rest[i] != '0') return bad;
      promo.push_back(Trim(rest.substr(i + 1, 40)));
    }
    return result(sim.CloseCoupon(promo));
  }
  if (p.compare(0, 3, "NN0") == 0 && p.size() >= 43) {
    std::string promo = Trim(p.substr(3));
    return result(sim.CloseDocument(promo.empty() ? std::vector<std::string>{} : std::vector<std::string>{promo}));
  }
  return bad;
}

std::string Cmd::ReadingX() {
  if (p != "N" && p != "S") return bad;
  return result(sim.ReadingX(p == "S"));
}

std::string Cmd::ReductionZ() {
  // The size test comes first, so p[0] is read only on a one- or seven-character parameter; only
  // the S/N flag reaches ReductionZ.
  if ((p.size() != 1 && p.size() != 7) || (p[0] != 'N' && p[0] != 'S') || (p.size() == 7 && !AllDigits(p.substr(1))))
    return bad;
  return result(sim.ReductionZ(p[0] == 'S'));
}

std::string Cmd::PrintMemory() {
  int64_t from, to;
  if (p.size() != 8 || !Digits(p, 0, 4, &from) || !Digits(p, 4, 4, &to)) return bad;
  std::vector<ZRecord> z;
  Err e = sim.MemoryByReductions(static_cast<int>(from), static_cast<int>(to), &z);
  return result(e == Err::None ? sim.PrintMemory(z) : e);
}

std::string Cmd::OpenCoupon() { return p.empty() ? result(sim.OpenCoupon()) : bad; }

std::string Cmd::OpenVoucher() {
  int64_t n;
  if (p.size() == 2 && Digits(p, 0, 2, &n)) {
    // Registers 00 to 10 use their stored voucher name when one is set. Otherwise, and for 11 to
    // 99, the name is "REGISTRADOR " plus the two digits as sent.
    std::string name = n >= 0 && n <= 10 && !s.voucher_names[n].empty() ? s.voucher_names[n] : "REGISTRADOR " + p;
    return result(sim.OpenNonFiscal(name));
  }
  int64_t coupon, cond;
  // A linked voucher is "00", a four-digit coupon, a payment condition from 1 to 15 and optionally
  // two more characters; it opens under that condition's payment name.
  if ((p.size() == 8 || p.size() == 10) && p.compare(0, 2, "00") == 0 && Digits(p, 2, 4, &coupon) &&
      Digits(p, 6, 2, &cond) && cond >= 1 && cond <= 15)
    return result(sim.OpenLinked(s.payment_names[cond]));
  return bad;
}

std::string Cmd::Drawer() { return p.empty() ? result(sim.OpenDrawer()) : bad; }

// Position 3 is '0' with the drawer open and '1' with it closed, so an open drawer reads
// ".+00000000}".
std::string Cmd::DrawerStatus() { return p.empty() ? Positions(10, {{3, s.drawer_open ? "0" : "1"}}) : bad; }

std::string Cmd::PaperStatus() {
  // Position 6 is '5' only when the paper is out; every other paper state reads '0'.
  return p.empty() ? Positions(10, {{6, s.faults.paper == Paper::Out ? "5" : "0"}}) : bad;
}

std::string Cmd::PrinterState() {
  if (!p.empty()) return bad;
  bool pending = sim.DayNow() == Simulator::Day::ZPending;
  // 'P' at 10 while any document is open, 'F' at 20 while a Z is pending, '@' at 45 with the cover
  // open, and S or N at 56 for daylight saving.
  return Positions(60, {{10, s.doc != Doc::None ? "P" : "0"},
                        {20, pending ? "F" : "0"},
                        {45, s.faults.cover_open ? "@" : "0"},
                        {56, s.daylight_saving ? "S" : "N"}});
}

std::string Cmd::Cheque() {
  int64_t bank, v;
  // 145 characters: bank 3, amount 12, 121 blanks, a '4' at offset 136 and eight digits from 137,
  // which are passed on as the date text.
  if (p.size() != 145 || !Digits(p, 0, 3, &bank) || !Digits(p, 3, 12, &v) ||
      p.substr(15, 121) != std::string(121, ' ') || p[136] != '4' || !AllDigits(p.substr(137)))
    return bad;
  return result(sim.Cheque(static_cast<int>(bank), v, "", "", p.substr(137), {}));
}

std::string Cmd::Numbers() {
  // Both counter fields take the last four digits of the coupon counter, so 12345 gives "2345".
  // Reply "3" carries the last three characters of the printer number, then the serial.
  if (p == "1") return Garbled(sim, Positions(130, {{14, Zeros(s.coo % 10000, 4)}, {121, Zeros(s.coo % 10000, 4)}}));
  if (p == "3")
    return Garbled(sim, ".+0" + PadRight(s.number.size() > 3 ? s.number.substr(s.number.size() - 3) : s.number, 3) +
                            s.serial + "}");
  return bad;
}

std::string Cmd::Rates() {
  std::string entries;
  if (p == "3") {
    for (size_t i = 0; i < 4; ++i) entries += RateEntry(s, i);
    // Positions(48) without its brace leaves ".+" and 46 zeros. Four seven-character entries
    // follow, so reply "3" is 77 characters with the brace; reply "4" uses a seven-character
    // prefix and rates 5 to 11.
    return Positions(48, {}).substr(0, 48) + entries + "}";
  }
  if (p == "4") {
    for (size_t i = 4; i < 11; ++i) entries += RateEntry(s, i);
    return Positions(7, {}).substr(0, 7) + entries + "}";
  }
  return bad;
}

std::string Cmd::ProgramRate() {
  int64_t pos, h;
  // Seven characters: 'T' or 'S', a two-digit position and four digits of hundredths; the
  // simulator judges the position.
  if (p.size() != 7 || (p[0] != 'T' && p[0] != 'S') || !Digits(p, 1, 2, &pos) || !Digits(p, 3, 4, &h)) return bad;
  return result(sim.SetRateAt(static_cast<int>(pos), p[0], static_cast<int>(h)));
}

std::string Cmd::DaylightSaving() {
  if (p != "S" && p != "N") return bad;
  return result(sim.SetDaylightSaving(p == "S"));
}

std::string Cmd::Names() {
  // Ten 15-character names fill slots 1 to 10, as voucher names for code 38 and payment names for
  // 39. The first refusal stops the loop, and names already set stay set.
  if (p.size() != 150) return bad;
  for (int i = 0; i < 10; ++i) {
    std::string name = Trim(p.substr(static_cast<size_t>(i) * 15, 15));
    Err e = code == "38" ? sim.SetVoucherName(i + 1, name) : sim.SetPaymentName(i + 1, name);
    if (e != Err::None) return Refusal(e);
  }
  return Ok();
}

using Entry = CommandEntry<const char*, std::string (Cmd::*)()>;
// The middle field is true for 22, 23, 27, 28 and 29, and Reply passes its negation to Gate. 03/11
// and 38/39 share handlers that branch on the code, while 21 and 42 both open the drawer.
const Entry kCommands[] = {
    {"01", false, &Cmd::SellItem},     {"03", false, &Cmd::Adjust},         {"04", false, &Cmd::CancelItem},
    {"05", false, &Cmd::CancelCoupon}, {"07", false, &Cmd::VoucherValue},   {"08", false, &Cmd::Line},
    {"10", false, &Cmd::Pay},          {"11", false, &Cmd::Adjust},         {"12", false, &Cmd::Close},
    {"13", false, &Cmd::ReadingX},     {"14", false, &Cmd::ReductionZ},     {"15", false, &Cmd::PrintMemory},
    {"17", false, &Cmd::OpenCoupon},   {"19", false, &Cmd::OpenVoucher},    {"21", false, &Cmd::Drawer},
    {"22", true, &Cmd::DrawerStatus},  {"23", true, &Cmd::PaperStatus},     {"24", false, &Cmd::Cheque},
    {"27", true, &Cmd::Numbers},       {"28", true, &Cmd::PrinterState},    {"29", true, &Cmd::Rates},
    {"33", false, &Cmd::ProgramRate},  {"36", false, &Cmd::DaylightSaving}, {"38", false, &Cmd::Names},
    {"39", false, &Cmd::Names},        {"42", false, &Cmd::Drawer},
};

std::string Reply(Simulator& sim, const std::string& frame) {
  const std::string bad = Refusal(Err::InvalidField);
  // The shortest frame is ESC '.', two code digits and the brace; "\x1B.17}" yields code "17" and
  // an empty p.
  if (frame.size() < 5 || frame.compare(0, 2, "\x1B.") != 0 || frame.back() != '}') return bad;
  const std::string code = frame.substr(2, 2);
  std::string p = frame.substr(4, frame.size() - 5);
  if (!AllDigits(code)) return bad;
  // Codes 07 and 10 of a non-fiscal voucher carry their own closing brace.
  if ((code == "07" || code == "10") && !p.empty() && p.back() == '}') p.pop_back();
  // Once that single trailing brace is removed, any brace or ESC left in the parameters refuses
  // the frame.
  if (p.find('}') != std::string::npos || p.find('\x1B') != std::string::npos) return bad;
  const Entry* e = FindCommand(kCommands, code);
  // Gate runs before the unknown-code check, so a gate error is reported even for a code not in
  // the table.
  if (Err g = sim.Gate(!(e && e->reads)); g != Err::None) return Refusal(g);
  if (!e) return bad;
  Cmd c{sim, sim.state(), code, p};
  const std::string r = (c.*e->run)();
  // When the simulator reports the answer lost, the reply becomes the empty no-answer refusal,
  // whatever the handler returned.
  return sim.AnswerLost() ? Refusal(Err::NoAnswer) : r;
}

}  // namespace

extern "C" int AbrePorta(int port, int timeout) {
  return Guard(0, [&] {
    Simulator sim(kPrinter);
    // Returns 1 only for a port from 1 to 255 with the gate passing; the timeout is only logged.
    int ok = port >= 1 && port <= 255 && sim.Gate(false) == Err::None ? 1 : 0;
    Finish(sim, "AbrePorta", {Str(port), Str(timeout)}, Str(ok));
    return ok;
  });
}

extern "C" void EnviaComando(const char* frame, unsigned char* reply) {
  Guard(0, [&] {
    std::string f = FromC(frame);
    // The reply is emptied before the simulator runs, and the answer is later copied through
    // ToShort with a 256-byte limit.
    if (reply) reply[0] = 0;
    Simulator sim(kPrinter);
    std::string answer = Reply(sim, f);
    if (reply) ToShort(answer, reply, 256);
    Finish(sim, "EnviaComando", {f}, answer);
    return 0;
  });
}

extern "C" int FechaPorta_SERSWEDA(int port) {
  return Guard(0, [&] {
    Simulator sim(kPrinter);
    Finish(sim, "FechaPorta", {Str(port)}, "1");
    return 1;
  });
}
