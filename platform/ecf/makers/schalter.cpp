// DLL32PHI / DLL32EMU stand-in: one function per operation, short texts
// (a length byte, then the characters) unless a function takes C texts.
#include <algorithm>
#include <regex>

#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

#ifndef ECF_PRINTER
// Default printer name for builds that do not define ECF_PRINTER, such as the DLL32EMU build.
#define ECF_PRINTER "DLL32PHI"
#endif

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = ECF_PRINTER;

// Several Err values share one Schalter code. NoAnswer maps to 4, which ecfStatusEquipo also
// returns when an exception escapes.
int Code(Err e) {
  switch (e) {
    case Err::None:
      return 0;
    case Err::NoPaper:
    case Err::CoverOpen:
      return 81;
    case Err::NoAnswer:
      return 4;
    case Err::InvalidField:
    case Err::RateTableFull:
    case Err::RatePermanent:
    case Err::ItemRefused:
      return 70;
    case Err::InvalidNumber:
      return 105;
    case Err::NoFiscalOp:
    case Err::NoDocument:
      return 69;
    case Err::DocumentOpen:
    case Err::DayAlreadyStarted:
    case Err::NotAllowedInState:
      return 65;
    case Err::AfterTotal:
      return 87;
    case Err::NotTotalled:
      return 104;
    case Err::RateNotProgrammed:
      return 94;
    case Err::ZAlreadyDone:
      return 114;
    case Err::ZPending:
      return 113;
    case Err::DiscountNotAllowed:
    case Err::DiscountTooLarge:
      return 102;
    case Err::CancelNotAllowed:
      return 91;
    case Err::ZeroValue:
      return 152;
    case Err::NoReductions:
      return 97;
  }
  return 70;
}

// The default limit of 15 digits is passed to ParseDigits; the fixed-width callers check the
// length themselves.
bool Digits(const std::string& t, int64_t* out, size_t max_len = 15) {
  auto v = ParseDigits(t, max_len);
  if (!v) return false;
  *out = *v;
  return true;
}

// Zero-based rate number of the printer: numbered rates below `fixed` (at
// most 0-15), then F, I, N at `fixed`, fixed+1, fixed+2.
// On 2.4 the fixed numbers (12-14) lie inside the numbered range, so they
// are tested first.
int Position(int rate, int fixed) {
  if (rate == fixed) return kPosF;
  if (rate == fixed + 1) return kPosI;
  if (rate == fixed + 2) return kPosN;
  if (rate >= 0 && rate < std::min(fixed, 16)) return rate + 1;
  return -1;
}

// The item is taken by value, so setting its position does not touch the caller's copy. A position
// of -1 is InvalidField.
Err Sell(Simulator& sim, ItemIn item, int position) {
  if (position < 0) return Err::InvalidField;
  item.position = position;
  return sim.SellItem(item);
}

Err ProgramAt(Simulator& sim, int zero_based, char kind, const std::string& digits) {
  int64_t h;
  // Needs four digits and a rate number from 0 to 15.
  if (digits.size() != 4 || !Digits(digits, &h) || zero_based < 0 || zero_based > 15) return Err::InvalidField;
  State& s = sim.state();
  int pos = zero_based + 1;
  // A position past the end goes to the next free one: positions have no holes.
  if (pos > static_cast<int>(s.rates.size())) pos = static_cast<int>(s.rates.size()) + 1;
  return sim.SetRateAt(pos, kind, static_cast<int>(h));
}

// Each call overwrites the thread's one string, so the pointer returned to C stays valid only
// until the next Keep on that thread.
const char* Keep(std::string text) {
  static thread_local std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

// Checks the raw bytes: the first must be 1 and the second 0. A null pointer fails.
bool Flags10(const unsigned char* p) { return p && p[0] == 1 && p[1] == 0; }

// Closes a coupon, or any other open document.
Err Close(Simulator& sim) {
  if (sim.state().doc == Doc::Coupon) return sim.CloseCoupon({});
  return sim.CloseDocument({});
}

}  // namespace

extern "C" int ecfImpCab(int kind) {
  return Op(kPrinter, "ecfImpCab", {Str(kind)}, Code, true,
            [&](Simulator& sim) { return kind == 31 ? sim.OpenCoupon() : Err::InvalidField; });
}

extern "C" int ecfVenda_Item(const char* code, const char* description, const char* units, const char* thousandths,
                             const char* price, int rate) {
  std::string c = Text(code), d = Text(description), u = Text(units), t = Text(thousandths), p = Text(price);
  return Op(kPrinter, "ecfVenda_Item", {c, d, u, t, p, Str(rate)}, Code, true, [&](Simulator& sim) {
    int64_t whole, milli, cents;
    // Fixed widths: a code of 1 to 13 characters, a description of exactly 62 that is trimmed
    // afterwards, and three digits each of units and thousandths. The price is at least three
    // digits of cents.
    if (c.empty() || c.size() > 13 || d.size() != 62 || u.size() != 3 || t.size() != 3 || p.size() < 3 ||
        !Digits(u, &whole) || !Digits(t, &milli) || !Digits(p, &cents))
      return Err::InvalidField;
    ItemIn item;
    item.code = c;
    item.description = Trim(d);
    // For example, units "002" and thousandths "500" give 2500, and price "1999" gives 19990
    // mills.
    item.qty_milli = whole * 1000 + milli;
    item.price_mills = cents * 10;
    return Sell(sim, item, Position(rate, 16));
  });
}

extern "C" const char* ecfStatusCupom(int what) {
  return Guard<const char*>("", [&] {
    Simulator sim(kPrinter);
    const State& s = sim.state();
    // The current coupon while one is open, else the number the next one takes.
    int number = s.doc == Doc::Coupon ? s.coo : s.coo + 1;
    // "CUP: " followed by six digits. It may be garbled when a test asks for it.
    std::string text = Garbled(sim, "CUP: " + Zeros(number, 6));
    Finish(sim, "ecfStatusCupom", {Str(what)}, text);
    return Keep(text);
  });
}

extern "C" int ecfAcertaData(void) {
  return Op(kPrinter, "ecfAcertaData", {}, Code, false, [](Simulator&) { return Err::None; });
}
extern "C" int ecfLeituraXSerial(void) {
  return Op(kPrinter, "ecfLeituraXSerial", {}, Code, false, [](Simulator&) { return Err::None; });
}

extern "C" const char* ecfStatusAliquotas(int index) {
  return Guard<const char*>("", [&] {
    Simulator sim(kPrinter);
    const State& s = sim.state();
    std::string text = "A    ";
    // The index is zero-based. Out of range, the answer is "A" and four spaces. For 'T' with 1800
    // hundredths it is "AT18,00".
    if (index >= 0 && index < static_cast<int>(s.rates.size())) {
      std::string digits = Zeros(s.rates[index].hundredths, 4);
      text = "A" + std::string(1, s.rates[index].kind) + digits.substr(0, 2) + "," + digits.substr(2);
    }
    Finish(sim, "ecfStatusAliquotas", {Str(index)}, text);
    return Keep(text);
  });
}

extern "C" int ecfCargaTabAliq(int position, const unsigned char* digits) {
  std::string d = Short(digits);
  return Op(kPrinter, "ecfCargaTabAliq", {Str(position), d}, Code, false,
            [&](Simulator& sim) { return ProgramAt(sim, position, 'T', d); });
}

extern "C" int ecfCargaAliqSelect(const unsigned char* position, const unsigned char* kind,
                                  const unsigned char* digits) {
  std::string p = Short(position), k = Short(kind), d = Short(digits);
  return Op(kPrinter, "ecfCargaAliqSelect", {p, k, d}, Code, false, [&](Simulator& sim) {
    int64_t pos;
    // Needs a two-digit rate number and kind "T" or "S". The digits are checked in ProgramAt.
    if (p.size() != 2 || !Digits(p, &pos) || (k != "T" && k != "S")) return Err::InvalidField;
    return ProgramAt(sim, static_cast<int>(pos), k[0], d);
  });
}

extern "C" int ecfProgNFComprov(const unsigned char* index, const unsigned char* name, const unsigned char* f1,
                                const unsigned char* f2, const unsigned char* f3, const unsigned char* f4,
                                const unsigned char* f5, const unsigned char* f6) {
  std::string i = Short(index), n = Short(name);
  std::vector<std::string> rest = {Short(f1), Short(f2), Short(f3), Short(f4), Short(f5), Short(f6)};
  std::vector<std::string> args = {i, n};
  args.insert(args.end(), rest.begin(), rest.end());
  return Op(kPrinter, "ecfProgNFComprov", args, Code, false, [&](Simulator& sim) {
    int64_t slot;
    // Needs a two-digit slot and a non-empty name. The six other fields must be one character each
    // and are only checked.
    if (i.size() != 2 || !Digits(i, &slot) || n.empty()) return Err::InvalidField;
    for (const std::string& r : rest)
      if (r.size() != 1) return Err::InvalidField;
    return sim.SetVoucherName(static_cast<int>(slot), n);
  });
}

extern "C" int ecfLeitMemFisc(int mode, const unsigned char* from_date, const unsigned char* to_date,
                              int from_reduction, int to_reduction, const unsigned char* file_name) {
  std::string fd = Short(from_date), td = Short(to_date), fn = Short(file_name);
  return Op(kPrinter, "ecfLeitMemFisc", {Str(mode), fd, td, Str(from_reduction), Str(to_reduction), fn}, Code,
            mode == 2, [&](Simulator& sim) {
              // Mode 2 prints the records, mode 4 writes them to a file in the work area, and the
              // file name must pass PlainName in either mode.
              if ((mode != 2 && mode != 4) || !PlainName(fn)) return Err::InvalidField;
              std::vector<ZRecord> z;
              // Dates "ddmmyy" choose the records by date; empty ones by reduction.
              Err e;
              if (!fd.empty() || !td.empty()) {
                if (fd.size() != 6 || td.size() != 6 || !AllDigits(fd) || !AllDigits(td)) return Err::InvalidField;
                auto ymd = [](const std::string& d) {
                  // Packs "ddmmyy" into a yyyymmdd integer, with the year taken as 2000 plus yy.
                  return (2000 + std::stoi(d.substr(4, 2))) * 10000 + std::stoi(d.substr(2, 2)) * 100 +
                         std::stoi(d.substr(0, 2));
                };
                e = sim.MemoryByDates(ymd(fd), ymd(td), &z);
              } else {
                e = sim.MemoryByReductions(from_reduction, to_reduction, &z);
              }
              if (e != Err::None) return e;
              if (mode == 2) return sim.PrintMemory(z);
              std::string text;
              // Writes one ZRecordLine per record, each ended by CRLF.
              for (const ZRecord& r : z) text += sim.ZRecordLine(r) + "\r\n";
              WriteFile(InWork(fn), text);
              return Err::None;
            });
}

extern "C" int ecfReducaoZ(const unsigned char* text) {
  std::string t = Short(text);
  // The text is only journaled. This entry passes false to ReductionZ, while ecfRZGerencial passes
  // true.
  return Op(kPrinter, "ecfReducaoZ", {t}, Code, true, [&](Simulator& sim) { return sim.ReductionZ(false); });
}
extern "C" int ecfRZGerencial(const unsigned char* text) {
  std::string t = Short(text);
  return Op(kPrinter, "ecfRZGerencial", {t}, Code, true, [&](Simulator& sim) { return sim.ReductionZ(true); });
}
extern "C" int ecfLeituraX(const unsigned char* text) {
  std::string t = Short(text);
  return Op(kPrinter, "ecfLeituraX", {t}, Code, true, [&](Simulator& sim) { return sim.ReadingX(false); });
}
extern "C" int ecfLXGerencial(const unsigned char* text) {
  std::string t = Short(text);
  // Passes the same false flag as ecfLeituraX.
  return Op(kPrinter, "ecfLXGerencial", {t}, Code, true, [&](Simulator& sim) { return sim.ReadingX(false); });
}

extern "C" int ecfInicCupomNFiscal(int kind) {
  return Op(kPrinter, "ecfInicCupomNFiscal", {Str(kind)}, Code, true, [&](Simulator& sim) {
    State& s = sim.state();
    if (kind != 1) return Err::InvalidField;
    // Turns the header just printed into a non-fiscal voucher.
    if (s.doc != Doc::Coupon || !s.coupon.items.empty()) return Err::NotAllowedInState;
    s.coupon = Coupon{};
    s.doc = Doc::NonFiscal;
    s.doc_register.clear();
    s.doc_value = s.doc_paid = 0;
    return Err::None;
  });
}

extern "C" int ecfInicCNFVinculado(const unsigned char* coupon, const unsigned char* condition,
                                   const unsigned char* value) {
  std::string c = Short(coupon), k = Short(condition), v = Short(value);
  return Op(kPrinter, "ecfInicCNFVinculado", {c, k, v}, Code, true, [&](Simulator& sim) {
    int64_t number, cond;
    // The condition is a payment slot from 01 to 15. The coupon number must equal the last
    // coupon's number, and the voucher is named after that slot's payment name.
    if (!Digits(c, &number) || k.size() != 2 || !Digits(k, &cond) || cond < 1 || cond > 15) return Err::InvalidField;
    const State& s = sim.state();
    if (number != s.last_coupon.coo) return Err::NotAllowedInState;
    return sim.OpenLinked(s.payment_names[cond]);
  });
}

extern "C" int ecfVendaItem(const unsigned char* line, const unsigned char* amount, int rate) {
  std::string l = Short(line), a = Short(amount);
  return Op(kPrinter, "ecfVendaItem", {l, a, Str(rate)}, Code, true, [&](Simulator& sim) {
    State& s = sim.state();
    int64_t cents;
    if (a.size() < 3 || !Digits(a, &cents)) return Err::InvalidField;
    if (s.doc == Doc::NonFiscal) {  // the non-fiscal line: rate is the register
      // In a voucher the line must be exactly 60 characters and rate is a register from 0 to 10.
      // An unnamed register is called "REGISTRADOR " plus two digits.
      if (l.size() != 60 || rate < 0 || rate > 10) return Err::InvalidField;
      std::string name = s.voucher_names[rate].empty() ? "REGISTRADOR " + Zeros(rate, 2) : s.voucher_names[rate];
      return sim.NonFiscalValue(name, cents);
    }
    // code + " " + right-aligned "qty x price" + description
    static const std::regex kLine(R"(^(\S{1,13}) +([0-9]+,[0-9]{2})x([0-9]+,[0-9]{2})(.{0,30})$)");
    std::smatch m;
    if (!std::regex_match(l, m, kLine)) return Err::InvalidField;
    ItemIn item;
    item.code = m[1];
    // Quantity and price are read with three decimals, so both are in thousandths. In this path
    // the amount is the item's discount in cents.
    item.qty_milli = *ParseDecimal(m[2].str(), 3);
    item.price_mills = *ParseDecimal(m[3].str(), 3);
    item.description = Trim(m[4].str());
    item.discount_cents = cents;
    // Item sales here use 12 as the first fixed rate number.
    return Sell(sim, item, Position(rate, 12));
  });
}

extern "C" int ecfDescItem(void) {
  return Op(kPrinter, "ecfDescItem", {}, Code, false, [](Simulator&) { return Err::None; });
}

extern "C" int ecfCancItem(const unsigned char* text) {
  std::string t = Short(text);
  // Only an empty text cancels, and it passes 0 to CancelItem.
  return Op(kPrinter, "ecfCancItem", {t}, Code, true,
            [&](Simulator& sim) { return t.empty() ? sim.CancelItem(0) : Err::InvalidField; });
}

extern "C" int ecfCancItemDef(const char* item, const char* text) {
  std::string i = Text(item), t = Text(text);
  return Op(kPrinter, "ecfCancItemDef", {i, t}, Code, true, [&](Simulator& sim) {
    int64_t n;
    // The item number must be four digits and at least 1, and the text empty or a single space.
    if (i.size() != 4 || !Digits(i, &n) || n < 1 || (t != "" && t != " ")) return Err::InvalidField;
    return sim.CancelItem(static_cast<int>(n));
  });
}

extern "C" int ecfPagCancPag(int kind, const unsigned char* name, const unsigned char* amount, int f1, int f2) {
  std::string n = Short(name), a = Short(amount);
  return Op(kPrinter, "ecfPagCancPag", {Str(kind), n, a, Str(f1), Str(f2)}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // Needs kind 0, an amount of exactly 10 digits and a non-blank name. The slot is found by
    // name.
    if (kind != 0 || a.size() != 10 || !Digits(a, &cents) || Trim(n).empty()) return Err::InvalidField;
    int slot = sim.FindPaymentName(n);
    if (sim.state().doc == Doc::NonFiscal) return sim.NonFiscalPay(slot, n, cents);
    return sim.Pay(slot, n, cents);
  });
}

extern "C" int ecfImpLinha(const unsigned char* text) {
  std::string t = Short(text);
  return Op(kPrinter, "ecfImpLinha", {t}, Code, true, [&](Simulator& sim) {
    const State& s = sim.state();
    // Lines after the payments are the coupon's promotional lines.
    if (s.doc == Doc::Coupon && s.phase == Phase::Paying) {
      sim.Print({t});
      return Err::None;
    }
    return sim.PrintLine(t);
  });
}

extern "C" int ecfCancVenda(const unsigned char* flags) {
  return Op(kPrinter, "ecfCancVenda", {Short(flags)}, Code, true,
            [&](Simulator& sim) { return Flags10(flags) ? sim.AbortCoupon() : Err::InvalidField; });
}

extern "C" int ecfAutentica(void) {
  return Op(kPrinter, "ecfAutentica", {}, Code, false, [](Simulator&) { return Err::None; });
}

extern "C" int ecfAbreGaveta(void) {
  return Op(kPrinter, "ecfAbreGaveta", {}, Code, false, [](Simulator& sim) { return sim.OpenDrawer(); });
}

extern "C" int ecfFimTrans(const unsigned char* text) {
  std::string t = Short(text);
  return Op(kPrinter, "ecfFimTrans", {t}, Code, true, [&](Simulator& sim) { return Close(sim); });
}

extern "C" const char* ecfStatusImp(void) {
  return Guard<const char*>("", [&] {
    Simulator sim(kPrinter);
    const State& s = sim.state();
    int state = 0;
    // Checked in order: an open coupon, whose result depends on whether payment has started; any
    // other open document; then the day's state. When nothing matches, the state is 0.
    if (s.doc == Doc::Coupon)
      state = s.phase == Phase::Paying ? 123 : 65;
    else if (s.doc != Doc::None)
      state = 122;
    else if (sim.DayNow() == Simulator::Day::ZPending)
      state = 113;
    else if (sim.DayNow() == Simulator::Day::ZDone)
      state = 115;
    else if (s.day == DayState::Open)
      state = 100;
    // "ST", the three-digit state, a '1' when the paper is out, a constant '1', then '0' when the
    // drawer is open and '1' when it is closed.
    std::string text =
        "ST" + Zeros(state, 3) + (s.faults.paper == Paper::Out ? "1" : "0") + "1" + (s.drawer_open ? "0" : "1");
    Finish(sim, "ecfStatusImp", {}, text);
    return Keep(text);
  });
}

extern "C" int ChangePort(int port) {
  return Guard(-1, [&] {
    Simulator sim(kPrinter);
    // On success the result is the port itself; a port outside 0 to 254 or a failed gate gives -1.
    int result = port >= 0 && port < 255 && sim.Gate(false) == Err::None ? port : -1;
    Finish(sim, "ChangePort", {Str(port)}, Str(result));
    return result;
  });
}

extern "C" int ecfLineFeed(int station, int lines) {
  return Op(kPrinter, "ecfLineFeed", {Str(station), Str(lines)}, Code, true,
            [&](Simulator& sim) { return station == 1 ? sim.LineFeed(lines) : Err::InvalidField; });
}

extern "C" int ecfCancAcresDescSubTotal(int surcharge, int cancel, const unsigned char* label,
                                        const unsigned char* amount) {
  std::string l = Short(label), a = Short(amount);
  return Op(kPrinter, "ecfCancAcresDescSubTotal", {Str(surcharge), Str(cancel), l, a}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // surcharge must be 0 or 1 and cancel 0. The amount must be exactly 10 digits and the label
    // non-empty.
    if ((surcharge != 0 && surcharge != 1) || cancel != 0 || a.size() != 10 || !Digits(a, &cents) || l.empty())
      return Err::InvalidField;
    return sim.AdjustSubtotal(cents, surcharge == 1);
  });
}

extern "C" int ecfPrazoCancPrazo(void) {
  return Op(kPrinter, "ecfPrazoCancPrazo", {}, Code, false, [](Simulator&) { return Err::None; });
}

extern "C" int ecfCancDoc(const unsigned char* flags) {
  return Op(kPrinter, "ecfCancDoc", {Short(flags)}, Code, true,
            [&](Simulator& sim) { return Flags10(flags) ? sim.CancelLastCoupon() : Err::InvalidField; });
}

extern "C" int ecfPayPatterns(const unsigned char* index, const char* name) {
  std::string i = Short(index), n = Text(name);
  return Op(kPrinter, "ecfPayPatterns", {i, n}, Code, false, [&](Simulator& sim) {
    int64_t slot;
    // The slot must be two digits. The name is a C text, not a short text.
    if (i.size() != 2 || !Digits(i, &slot)) return Err::InvalidField;
    return sim.SetPaymentName(static_cast<int>(slot), n);
  });
}

extern "C" int ecfPagamento(int kind, const unsigned char* index, const unsigned char* amount, int f) {
  std::string i = Short(index), a = Short(amount);
  return Op(kPrinter, "ecfPagamento", {Str(kind), i, a, Str(f)}, Code, true, [&](Simulator& sim) {
    int64_t slot, cents;
    // Needs a slot from 01 to 15 and an amount of exactly 10 digits. The payment takes that slot's
    // name from the table.
    if (kind != 0 || i.size() != 2 || !Digits(i, &slot) || slot < 1 || slot > 15 || a.size() != 10 ||
        !Digits(a, &cents))
      return Err::InvalidField;
    const std::string& name = sim.state().payment_names[slot];
    if (sim.state().doc == Doc::NonFiscal) return sim.NonFiscalPay(static_cast<int>(slot), name, cents);
    return sim.Pay(static_cast<int>(slot), name, cents);
  });
}

extern "C" int ecfSubTotal(void) {
  return Op(kPrinter, "ecfSubTotal", {}, Code, true, [](Simulator& sim) { return sim.Total(); });
}

extern "C" int ecfImpCheque(unsigned short bank, const unsigned char* amount, const unsigned char* payee,
                            const unsigned char* city, const unsigned char* date, const unsigned char* message) {
  std::string a = Short(amount), p = Short(payee), c = Short(city), d = Short(date), m = Short(message);
  return Op(kPrinter, "ecfImpCheque", {Str(bank), a, p, c, d, m}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // The amount must be at least three digits and the date six digits. No words are passed to the
    // cheque.
    if (a.size() < 3 || !Digits(a, &cents) || d.size() != 6 || !AllDigits(d)) return Err::InvalidField;
    return sim.Cheque(bank, cents, p, c, d, {});
  });
}

extern "C" int ecfStatusEquipo(char* buffer) {
  return Guard(4, [&] {
    Simulator sim(kPrinter);
    Err e = sim.Gate(false);
    std::string text =
        e == Err::None
            ? Garbled(sim, std::string(30, ' ') + PadRight(Zeros(std::stoll("0" + sim.state().number), 9), 9))
            : "Err " + std::string(ErrName(e));
    ToBuffer(text, buffer, 1008);
    Finish(sim, "ecfStatusEquipo", {}, text);
    return Code(e);
  });
}
