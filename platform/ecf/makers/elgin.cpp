// ECF32M stand-in: one function per operation, zero-terminated texts. The
// port comes from "cif.ini" in the fiscal work folder. Codes: 0 accepted,
// otherwise the simulator's error number.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

// Simulates a fiscal printer library with one C entry point per operation. Each function hands Op
// its arguments as text for the record, together with a check that runs against the simulator. The
// checks enforce fixed widths and literal values and refuse anything else with InvalidField before
// calling the simulator. EcfPar and ObtemRetorno work as a pair: EcfPar puts a rate value in the
// thread's g_register, and ObtemRetorno copies out whatever was last stored there. TransStatus and
// ObtemRetorno call Guard and Finish directly, since they fill the caller's buffer.
const char kPrinter[] = "ECF32M";

int Code(Err e) { return static_cast<int>(e); }

// Accepts only text of exactly len characters that ParseDigits reads; on failure *out is left as
// it was.
bool Digits(const std::string& t, size_t len, int64_t* out) {
  if (t.size() != len) return false;
  auto v = ParseDigits(t, len);
  if (!v) return false;
  *out = *v;
  return true;
}

// The register asked with EcfPar, answered by ObtemRetorno.
thread_local std::string g_register;

Err Stub(Simulator&) { return Err::None; }

}  // namespace

extern "C" int OpenCif(void) {
  return Op(kPrinter, "OpenCif", {}, Code, false, [](Simulator&) {
    std::string text;
    // A missing file is reported as no answer, not as a bad field.
    if (!ReadFile(InWork("cif.ini"), &text)) return Err::NoAnswer;
    std::vector<std::string> lines = Split(text, '\n');
    bool section = false, port = false;
    for (std::string line : lines) {
      line = Trim(line);
      // Only lines after a "[PORT]" header count, and the flag stays set after any later header. A
      // "COM" line needs '=' followed by digits, spaces allowed, as in "COM = 2"; each such line
      // overwrites the verdict of the one before.
      if (line == "[PORT]")
        section = true;
      else if (section && line.rfind("COM", 0) == 0) {
        std::string v = Trim(line.substr(3));
        if (!v.empty() && v[0] == '=') port = AllDigits(Trim(v.substr(1)));
      }
    }
    return section && port ? Err::None : Err::InvalidField;
  });
}

extern "C" int CloseCif(void) { return Op(kPrinter, "CloseCif", {}, Code, false, Stub); }

extern "C" int AbrirGaveta(int a, int b, int c) {
  return Op(kPrinter, "AbrirGaveta", {Str(a), Str(b), Str(c)}, Code, false,
            [&](Simulator& sim) { return a == 48 && b == 12 && c == 48 ? sim.OpenDrawer() : Err::InvalidField; });
}

extern "C" int ProgramaHorarioVerao(void) { return Op(kPrinter, "ProgramaHorarioVerao", {}, Code, false, Stub); }
extern "C" int ProgMoeda(void) { return Op(kPrinter, "ProgMoeda", {}, Code, false, Stub); }
extern "C" int ProgAliquotas(void) { return Op(kPrinter, "ProgAliquotas", {}, Code, false, Stub); }

extern "C" int LeituraX(char managerial) {
  return Op(kPrinter, "LeituraX", {std::string(1, managerial)}, Code, true, [&](Simulator& sim) {
    // '0' and '1' run the same reading.
    return managerial == '0' || managerial == '1' ? sim.ReadingX(false) : Err::InvalidField;
  });
}

extern "C" int ReducaoZ(int mode) {
  // Only mode 48 is accepted.
  return Op(kPrinter, "ReducaoZ", {Str(mode)}, Code, true,
            [&](Simulator& sim) { return mode == 48 ? sim.ReductionZ(false) : Err::InvalidField; });
}

extern "C" int AbreCupomFiscal(void) {
  return Op(kPrinter, "AbreCupomFiscal", {}, Code, true, [](Simulator& sim) { return sim.OpenCoupon(); });
}

extern "C" int VendaItem(int kind, const char* quantity, const char* price, const char* rate, int discount_kind,
                         const char* discount, const char* unit, const char* code, char lines, const char* description,
                         const char* extra) {
  std::string q = Text(quantity), p = Text(price), r = Text(rate), d = Text(discount), u = Text(unit), c = Text(code),
              desc = Text(description), x = Text(extra);
  return Op(kPrinter, "VendaItem", {Str(kind), q, p, r, Str(discount_kind), d, u, c, std::string(1, lines), desc, x},
            Code, true, [&](Simulator& sim) {
              int64_t qty, cents, pos;
              // Needs kind 0, discount kind 0, discount "0000", an empty extra, a non-empty code,
              // a six-digit quantity in thousandths, an 11-digit price, a three-character rate and
              // a line count from '0' to '6'.
              if (kind != 0 || discount_kind != 0 || d != "0000" || !x.empty() || c.empty() || !Digits(q, 6, &qty) ||
                  !Digits(p, 11, &cents) || r.size() != 3 || !Digits(r.substr(1), 2, &pos) || lines < '0' ||
                  lines > '6')
                return Err::InvalidField;
              // '0' means a 20-character description, and otherwise 38 characters per line, so '2'
              // needs exactly 76.
              size_t width = lines == '0' ? 20 : static_cast<size_t>(lines - '0') * 38;
              if (desc.size() != width) return Err::InvalidField;
              ItemIn item;
              item.code = c;
              item.description = Trim(desc);
              item.unit = u;
              item.qty_milli = qty;
              // The price is scaled by ten: "00000001250" becomes 12500.
              item.price_mills = cents * 10;
              const State& s = sim.state();
              // F00, I00 and N00 select the fixed positions; F05 and similar are refused.
              if (pos == 0 && (r[0] == 'F' || r[0] == 'I' || r[0] == 'N')) {
                item.position = r[0] == 'F' ? kPosF : r[0] == 'I' ? kPosI : kPosN;
              } else if ((r[0] == 'T' || r[0] == 'S') && pos >= 1 && pos <= 16) {
                // T or S plus a position must match the programmed rate's kind at that position.
                // "T03" when rate 3 is an 'S' rate, or when only two rates exist, gives
                // RateNotProgrammed.
                if (pos > static_cast<int64_t>(s.rates.size()) || s.rates[pos - 1].kind != r[0])
                  return Err::RateNotProgrammed;
                item.position = static_cast<int>(pos);
              } else {
                return Err::InvalidField;
              }
              return sim.SellItem(item);
            });
}

extern "C" int TransTabAliquotas(void) { return Op(kPrinter, "TransTabAliquotas", {}, Code, false, Stub); }
extern "C" int LeMemFiscalData(void) { return Op(kPrinter, "LeMemFiscalData", {}, Code, false, Stub); }
extern "C" int LeMemFiscalReducao(void) { return Op(kPrinter, "LeMemFiscalReducao", {}, Code, false, Stub); }

extern "C" int EcfPar(const char* register_no) {
  std::string r = Text(register_no);
  return Op(kPrinter, "EcfPar", {r}, Code, false, [&](Simulator& sim) {
    int64_t n;
    // Registers 16 to 30 map to rates 1 to 15: "17" reads the second rate. An unprogrammed rate
    // gives "0000".
    if (!Digits(r, 2, &n) || n < 16 || n > 30) return Err::InvalidField;
    const State& s = sim.state();
    size_t i = static_cast<size_t>(n - 16);
    g_register = i < s.rates.size() ? Zeros(s.rates[i].hundredths, 4) : "0000";
    return Err::None;
  });
}

extern "C" int ObtemRetorno(char* buffer) {
  return Guard(Code(Err::NoAnswer), [&] {
    ToBuffer(g_register, buffer, 1008);
    Simulator sim(kPrinter);
    Finish(sim, "ObtemRetorno", {}, g_register);
    return 0;
  });
}

extern "C" int CancelamentoItem(const char* item) {
  std::string i = Text(item);
  return Op(kPrinter, "CancelamentoItem", {i}, Code, true, [&](Simulator& sim) {
    int64_t n;
    // Three digits, starting from "001".
    if (!Digits(i, 3, &n) || n < 1) return Err::InvalidField;
    return sim.CancelItem(static_cast<int>(n));
  });
}

extern "C" int TotalizarCupomParcial(void) { return Op(kPrinter, "TotalizarCupomParcial", {}, Code, false, Stub); }

extern "C" int TotalizarCupom(int kind, int width, const char* amount, const char* extra) {
  std::string a = Text(amount), x = Text(extra);
  return Op(kPrinter, "TotalizarCupom", {Str(kind), Str(width), a, x}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // Kind 0 or 64, width 38, a 15-digit amount and an empty extra; kind 64 passes true to
    // AdjustSubtotal.
    if ((kind != 0 && kind != 64) || width != 38 || !Digits(a, 15, &cents) || !x.empty()) return Err::InvalidField;
    return sim.AdjustSubtotal(cents, kind == 64);
  });
}

extern "C" int Pagamento(const char* index, const char* amount, int mode) {
  std::string i = Text(index), a = Text(amount);
  return Op(kPrinter, "Pagamento", {i, a, Str(mode)}, Code, true, [&](Simulator& sim) {
    int64_t slot, cents;
    // The slot runs from 01 to 15 and the mode must be 49. The slot also indexes payment_names
    // directly.
    if (!Digits(i, 2, &slot) || slot < 1 || slot > 15 || !Digits(a, 15, &cents) || mode != 49) return Err::InvalidField;
    return sim.Pay(static_cast<int>(slot), sim.state().payment_names[slot], cents);
  });
}

extern "C" int FechaCupomFiscal(const char* header, const char* line) {
  std::string h = Text(header), l = Text(line);
  return Op(kPrinter, "FechaCupomFiscal", {h, l}, Code, true, [&](Simulator& sim) {
    int64_t len;
    // The header is 'S' plus three digits equal to the line's length. "S000" with an empty line
    // closes without a promotional line.
    if (h.size() != 4 || h[0] != 'S' || !Digits(h.substr(1), 3, &len) || len != static_cast<int64_t>(l.size()))
      return Err::InvalidField;
    return sim.CloseCoupon(l.empty() ? std::vector<std::string>{} : std::vector<std::string>{l});
  });
}

extern "C" int CancelaCupomFiscal(void) {
  return Op(kPrinter, "CancelaCupomFiscal", {}, Code, true,
            [](Simulator& sim) { return sim.state().doc == Doc::Coupon ? sim.AbortCoupon() : sim.CancelLastCoupon(); });
}

extern "C" int ProgramaLegenda(const char* index, const char* name) {
  std::string i = Text(index), n = Text(name);
  return Op(kPrinter, "ProgramaLegenda", {i, n}, Code, false, [&](Simulator& sim) {
    int64_t slot;
    // Any two digits pass; the slot's range is left to SetPaymentName.
    if (!Digits(i, 2, &slot)) return Err::InvalidField;
    return sim.SetPaymentName(static_cast<int>(slot), n);
  });
}

extern "C" int DescontoItem(void) { return Op(kPrinter, "DescontoItem", {}, Code, false, Stub); }

extern "C" int TransStatus(int kind, char* buffer) {
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    // Only kind 0 is answered, and a refusal or gate error leaves the text empty.
    Err e = kind == 0 ? sim.Gate(false) : Err::InvalidField;
    std::string text(30, '0');
    if (e == Err::None) {
      const State& s = sim.state();
      // Positions are 1-based within 30 characters; positions not set here stay '0'.
      auto flag = [&](size_t pos, bool on) { text[pos - 1] = on ? '1' : '0'; };
      flag(3, sim.DayNow() == Simulator::Day::ZPending);
      flag(8, s.doc == Doc::Coupon);
      flag(12, s.doc == Doc::Coupon && s.phase == Phase::Paying);
      flag(21, s.faults.cover_open);
      flag(23, s.drawer_open);
      flag(29, s.faults.paper == Paper::Out);
    } else {
      text.clear();
    }
    ToBuffer(text, buffer, 1008);
    Finish(sim, "TransStatus", {Str(kind)}, Str(Code(e)) + " " + text);
    return Code(e);
  });
}
