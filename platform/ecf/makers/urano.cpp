// DLLLOG32 stand-in: one function per operation, every text a short text.
// Codes are the Urano message numbers (0 = accepted).
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = "DLLLOG32";

// Maps simulator errors to Urano message numbers. Errors without a case fall to 50, and both
// discount errors share 43.
int Code(Err e) {
  switch (e) {
    case Err::None:
      return 0;
    case Err::NoPaper:
      return 111;
    case Err::CoverOpen:
      return 109;
    case Err::NoAnswer:
      return 8;
    case Err::InvalidField:
      return 116;
    case Err::InvalidNumber:
      return 112;
    case Err::NotTotalled:
      return 84;
    case Err::RateNotProgrammed:
      return 36;
    case Err::RateTableFull:
      return 55;
    case Err::RatePermanent:
      return 58;
    case Err::DayAlreadyStarted:
      return 35;
    case Err::ZAlreadyDone:
      return 205;
    case Err::ZPending:
      return 48;
    case Err::DiscountNotAllowed:
    case Err::DiscountTooLarge:
      return 43;
    case Err::CancelNotAllowed:
      return 34;
    case Err::ZeroValue:
      return 74;
    case Err::NoReductions:
      return 66;
    case Err::ItemRefused:
      return 113;
    default:
      return 50;  // "Comando fora de sequencia"
  }
}

// A second Z the same day is "Fechamento ja realizado".
int ZCode(Err e) { return e == Err::ZAlreadyDone ? 49 : Code(e); }

// Requires exactly len characters before parsing, so "7" is rejected where "07" is expected.
bool Digits(const std::string& t, size_t len, int64_t* out) {
  if (t.size() != len) return false;
  auto v = ParseDigits(t, len);
  if (!v) return false;
  *out = *v;
  return true;
}
// Unlike Digits, it checks no length itself and gives ParseDigits a width of 15; callers that need
// a minimum size test it first.
bool Number(const std::string& t, int64_t* out) {
  auto v = ParseDigits(t, 15);
  if (!v) return false;
  *out = *v;
  return true;
}

Err Stub(Simulator&) { return Err::None; }

}  // namespace

extern "C" int ecf_InicializaDLL(const unsigned char* port) {
  std::string p = Short(port);
  return Op(kPrinter, "ecf_InicializaDLL", {p}, Code, false, [&](Simulator&) {
    // Accepts "COM" followed by one or more digits, with no speed settings.
    return p.size() > 3 && p.compare(0, 3, "COM") == 0 && AllDigits(p.substr(3)) ? Err::None : Err::InvalidField;
  });
}

extern "C" int ecf_FinalizaDLL(void) { return Op(kPrinter, "ecf_FinalizaDLL", {}, Code, false, Stub); }

extern "C" int ecf_Relatorio_XZ(const unsigned char* kind) {
  std::string k = Short(kind);
  return Op(kPrinter, "ecf_Relatorio_XZ", {k}, ZCode, true, [&](Simulator& sim) {
    // "1" runs a Z and "0" or "2" an X. Through ZCode, a second Z on the same day reports 49
    // instead of the generic Z-done number.
    if (k == "1") return sim.ReductionZ(false);
    if (k == "0" || k == "2") return sim.ReadingX(false);
    return Err::InvalidField;
  });
}

extern "C" int ecf_CargaAliquota(const unsigned char* index, const unsigned char* digits) {
  std::string i = Short(index), d = Short(digits);
  return Op(kPrinter, "ecf_CargaAliquota", {i, d}, Code, false, [&](Simulator& sim) {
    int64_t pos, h;
    // Indexes 00 to 06 load simulator positions 1 to 7 as 'T' rates. An empty digits text accepts
    // the call without touching the table.
    if (!Digits(i, 2, &pos) || pos > 6) return Err::InvalidField;
    if (d.empty()) return Err::None;  // an empty position stays empty
    if (!Digits(d, 4, &h)) return Err::InvalidField;
    return sim.SetRateAt(static_cast<int>(pos) + 1, 'T', static_cast<int>(h));
  });
}

extern "C" int ecf_LeECF(const unsigned char* mode, const unsigned char* from, const unsigned char* to,
                         const unsigned char* kind, const unsigned char* file_name) {
  std::string m = Short(mode), f = Short(from), t = Short(to), k = Short(kind), n = Short(file_name);
  return Op(kPrinter, "ecf_LeECF", {m, f, t, k, n}, Code, m == "1", [&](Simulator& sim) {
    int64_t a, b;
    // Mode "1" prints and mode "3" writes a file. The kind must be "3", from and to are Z numbers,
    // and the file name must pass PlainName.
    if ((m != "1" && m != "3") || k != "3" || !Number(f, &a) || !Number(t, &b) || !PlainName(n))
      return Err::InvalidField;
    std::vector<ZRecord> z;
    // Any error resolving the range is returned before anything is printed or written.
    Err e = sim.MemoryByReductions(static_cast<int>(a), static_cast<int>(b), &z);
    if (e != Err::None) return e;
    if (m == "1") return sim.PrintMemory(z);
    std::string text;
    // Each Z record becomes one line ended by CR LF, and the whole text is written to the path
    // InWork gives for the name.
    for (const ZRecord& r : z) text += sim.ZRecordLine(r) + "\r\n";
    WriteFile(InWork(n), text);
    return Err::None;
  });
}

extern "C" int ecf_FinalizaRelatorio(void) { return Op(kPrinter, "ecf_FinalizaRelatorio", {}, Code, false, Stub); }

extern "C" int ecf_ImprimeCabecalho(void) {
  return Op(kPrinter, "ecf_ImprimeCabecalho", {}, Code, true, [](Simulator& sim) { return sim.OpenCoupon(); });
}

extern "C" int ecf_VendaItem(const unsigned char* code, const unsigned char* description, const unsigned char* quantity,
                             const unsigned char* price, const unsigned char* rate, const unsigned char* unit,
                             const unsigned char* discount) {
  std::string c = Short(code), d = Short(description), q = Short(quantity), p = Short(price), r = Short(rate),
              u = Short(unit), x = Short(discount);
  return Op(kPrinter, "ecf_VendaItem", {c, d, q, p, r, u, x}, Code, true, [&](Simulator& sim) {
    int64_t cents, pos;
    // Price in cents of at least three characters, a discount of exactly "0", a description of up
    // to 66 characters and a two-digit rate index up to 09.
    if (c.empty() || d.size() > 66 || x != "0" || p.size() < 3 || !Number(p, &cents) || !Digits(r, 2, &pos) || pos > 9)
      return Err::InvalidField;
    ItemIn item;
    item.code = c;
    item.description = Trim(d);
    item.unit = u;
    // Seven plain digits are whole units, so "0000003" is 3000 thousandths; any other
    // seven-character text is read by ParseDecimal with three decimal places.
    if (q.size() == 7 && AllDigits(q)) {
      item.qty_milli = std::stoll(q) * 1000;
    } else {
      auto v = ParseDecimal(q, 3);
      if (q.size() != 7 || !v) return Err::InvalidNumber;
      item.qty_milli = *v;
    }
    item.price_mills = cents * 10;
    item.position = pos == 7 ? kPosF : pos == 8 ? kPosI : pos == 9 ? kPosN : static_cast<int>(pos) + 1;
    return sim.SellItem(item);
  });
}

extern "C" int ecf_Pagamento(const unsigned char* index, const unsigned char* text, const unsigned char* amount,
                             const unsigned char* flag) {
  std::string i = Short(index), t = Short(text), a = Short(amount), f = Short(flag);
  return Op(kPrinter, "ecf_Pagamento", {i, t, a, f}, Code, true, [&](Simulator& sim) {
    int64_t slot, cents;
    // Slot 1 to 15, an amount of at least three characters and a flag of exactly "0"; the payment
    // takes the slot's stored name.
    if (!Digits(i, 2, &slot) || slot < 1 || slot > 15 || a.size() < 3 || !Number(a, &cents) || f != "0")
      return Err::InvalidField;
    return sim.Pay(static_cast<int>(slot), sim.state().payment_names[slot], cents);
  });
}

extern "C" int ecf_FormaPagamento(const unsigned char* index, const unsigned char* name) {
  std::string i = Short(index), n = Short(name);
  return Op(kPrinter, "ecf_FormaPagamento", {i, n}, Code, false, [&](Simulator& sim) {
    int64_t slot;
    // Only the two-digit form is checked here; the slot range is left to SetPaymentName.
    if (!Digits(i, 2, &slot)) return Err::InvalidField;
    return sim.SetPaymentName(static_cast<int>(slot), n);
  });
}

extern "C" int ecf_FechaCupom(const unsigned char* text) {
  std::string t = Short(text);
  // Only an empty text is accepted, so the coupon closes with no promotional lines.
  return Op(kPrinter, "ecf_FechaCupom", {t}, Code, true,
            [&](Simulator& sim) { return t.empty() ? sim.CloseCoupon({}) : Err::InvalidField; });
}

extern "C" int ecf_AvancaLinhas(void) { return Op(kPrinter, "ecf_AvancaLinhas", {}, Code, false, Stub); }
extern "C" int ecf_Vinculado(void) { return Op(kPrinter, "ecf_Vinculado", {}, Code, false, Stub); }

extern "C" int ecf_CancelaCupom(const unsigned char* text) {
  std::string t = Short(text);
  // Cancels the last finished coupon, while ecf_CancelaVenda aborts the one still open.
  return Op(kPrinter, "ecf_CancelaCupom", {t}, Code, true,
            [&](Simulator& sim) { return t.empty() ? sim.CancelLastCoupon() : Err::InvalidField; });
}

extern "C" int ecf_AbreGaveta(void) {
  return Op(kPrinter, "ecf_AbreGaveta", {}, Code, false, [](Simulator& sim) { return sim.OpenDrawer(); });
}

extern "C" int ecf_EstadoImpressora(void) {
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    Err e = sim.Gate(false);
    int state = Code(e);
    // A gate error returns its own mapped number. Otherwise order matters: an open document wins
    // over the day state, and a finished Z over an open day; a coupon in its paying phase gives
    // 120, else 119.
    if (e == Err::None) {
      const State& s = sim.state();
      state = 122;  // idle
      if (s.doc == Doc::Coupon)
        state = s.phase == Phase::Paying ? 120 : 119;
      else if (s.doc == Doc::NonFiscal || s.doc == Doc::Linked)
        state = 121;
      else if (s.doc == Doc::Report)
        state = 126;
      else if (sim.DayNow() == Simulator::Day::ZDone)
        state = 124;
      else if (s.day == DayState::Open)
        state = 118;
    }
    Finish(sim, "ecf_EstadoImpressora", {}, Str(state));
    return state;
  });
}

extern "C" int ecf_IdComprador(void) { return Op(kPrinter, "ecf_IdComprador", {}, Code, false, Stub); }
extern "C" int ecf_Propaganda(void) { return Op(kPrinter, "ecf_Propaganda", {}, Code, false, Stub); }

extern "C" int ecf_LeSensor(const unsigned char* sensor) {
  std::string n = Short(sensor);
  // Reads state without calling Gate. Sensor "0" is paper out, "1" paper near end and "3" the
  // drawer; "2" is accepted but always reports 48, and anything else gets the invalid-field
  // number.
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    const State& s = sim.state();
    bool set = false;
    if (n == "0")
      set = s.faults.paper == Paper::Out;
    else if (n == "1")
      set = s.faults.paper == Paper::NearEnd;
    else if (n == "3")
      set = s.drawer_open;
    int result = n.size() == 1 && n[0] >= '0' && n[0] <= '3' ? (set ? 49 : 48) : Code(Err::InvalidField);
    Finish(sim, "ecf_LeSensor", {n}, Str(result));
    return result;
  });
}

extern "C" int ecf_CancelaVenda(const unsigned char* text) {
  std::string t = Short(text);
  return Op(kPrinter, "ecf_CancelaVenda", {t}, Code, true,
            [&](Simulator& sim) { return t.empty() ? sim.AbortCoupon() : Err::InvalidField; });
}

extern "C" int ecf_CancelaItem(const unsigned char* item) {
  std::string i = Short(item);
  return Op(kPrinter, "ecf_CancelaItem", {i}, Code, true, [&](Simulator& sim) {
    // An empty text passes item 0; otherwise the item is three digits from 001.
    if (i.empty()) return sim.CancelItem(0);
    int64_t n;
    if (!Digits(i, 3, &n) || n < 1) return Err::InvalidField;
    return sim.CancelItem(static_cast<int>(n));
  });
}

namespace {
// Shared by the subtotal surcharge and discount: the label must equal the expected text exactly,
// and the amount in cents needs at least three characters.
int Adjust(const char* function, const char* label, bool surcharge, const unsigned char* l,
           const unsigned char* amount) {
  std::string t = Short(l), a = Short(amount);
  return Op(kPrinter, function, {t, a}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    if (t != label || a.size() < 3 || !Number(a, &cents)) return Err::InvalidField;
    return sim.AdjustSubtotal(cents, surcharge);
  });
}
}  // namespace

extern "C" int ecf_AcrescimoSubtotal(const unsigned char* label, const unsigned char* amount) {
  return Adjust("ecf_AcrescimoSubtotal", "Acr\xE9scimo", true, label, amount);
}

extern "C" int ecf_DescontoItem(void) { return Op(kPrinter, "ecf_DescontoItem", {}, Code, false, Stub); }

extern "C" int ecf_DescontoSubtotal(const unsigned char* label, const unsigned char* amount) {
  return Adjust("ecf_DescontoSubtotal", "Desconto", false, label, amount);
}

extern "C" int ecf_LeRegistrador(const unsigned char* register_no, char* buffer) {
  std::string r = Short(register_no);
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    Err e = sim.Gate(false);
    std::string value;
    // Starts from the gate's mapped number, so a gate failure returns it with an empty value.
    int result = Code(e);
    if (e == Err::None) {
      const State& s = sim.state();
      int64_t n;
      // "18" gives the coupon counter as six digits and "025" the printer number, both with result
      // 0. "34" to "40" read rates 1 to 7 with result 33, so "36" reads rates[2].
      if (r == "18") {
        value = Garbled(sim, Zeros(s.coo, 6));
        result = 0;
      } else if (r == "025") {
        value = Garbled(sim, s.number);
        result = 0;
      } else if (Digits(r, 2, &n) && n >= 34 && n <= 40) {
        size_t i = static_cast<size_t>(n - 34);
        // 33: the register holds a rate.
        if (i < s.rates.size()) {
          value = Zeros(s.rates[i].hundredths, 4);
          result = 33;
        } else {
          result = Code(Err::RateNotProgrammed);
        }
      } else {
        result = Code(Err::InvalidField);
      }
    }
    // The buffer is written on every path, with an empty text when no register was read.
    ToBuffer(value, buffer, 1008);
    Finish(sim, "ecf_LeRegistrador", {r}, Str(result) + " " + value);
    return result;
  });
}

extern "C" int ecf_CargaNaoVinculado(const unsigned char* index, const unsigned char* name) {
  std::string i = Short(index), n = Short(name);
  return Op(kPrinter, "ecf_CargaNaoVinculado", {i, n}, Code, false, [&](Simulator& sim) {
    int64_t slot;
    // The name must arrive padded to exactly 30 characters and is stored trimmed.
    if (!Digits(i, 2, &slot) || n.size() != 30) return Err::InvalidField;
    return sim.SetVoucherName(static_cast<int>(slot), Trim(n));
  });
}

extern "C" int ecf_EmiteNaoVinculado(const unsigned char* register_no, const unsigned char* text,
                                     const unsigned char* amount) {
  std::string r = Short(register_no), t = Short(text), a = Short(amount);
  return Op(kPrinter, "ecf_EmiteNaoVinculado", {r, t, a}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // Opens, values and closes a voucher in one call, using the register text as the name; once a
    // step fails, the later steps are skipped.
    if (Trim(r).empty() || a.size() < 3 || !Number(a, &cents)) return Err::InvalidField;
    Err e = sim.OpenNonFiscal(r);
    if (e == Err::None) e = sim.NonFiscalValue(r, cents);
    if (e == Err::None) e = sim.CloseDocument({});
    return e;
  });
}

extern "C" int ecf_EmiteVinculado(const unsigned char* coupon, const unsigned char* condition) {
  std::string c = Short(coupon), k = Short(condition);
  return Op(kPrinter, "ecf_EmiteVinculado", {c, k}, Code, true, [&](Simulator& sim) {
    int64_t number, cond;
    if (!Number(c, &number) || !Digits(k, 2, &cond) || cond < 1 || cond > 15) return Err::InvalidField;
    const State& s = sim.state();
    // Only the coupon just finished may carry the voucher, so its number must equal
    // last_coupon.coo.
    if (number != s.last_coupon.coo) return Err::NotAllowedInState;
    // The voucher is emitted whole: header and close.
    Err e = sim.OpenLinked(s.payment_names[cond]);
    if (e == Err::None) e = sim.CloseDocument({});
    return e;
  });
}

extern "C" int ecf_LinhasLivres(const unsigned char* text) {
  std::string t = Short(text);
  // The whole text goes to PrintLine as a single line.
  return Op(kPrinter, "ecf_LinhasLivres", {t}, Code, true, [&](Simulator& sim) { return sim.PrintLine(t); });
}
