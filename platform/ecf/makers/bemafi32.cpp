// BEMAFI32 stand-in: the maker's direct library, one function per operation,
// over its own simulated printer. Settings come from BEMAFI32.ini in the
// program folder (VOZ_PASTA_PROGRAMA, else the folder of the program started);
// the serial X reading writes Retorno.txt into its Sistema/Path folder.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "interfaces/bemafi32.h"
#include "platform/ecf/makers/maker_support.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/version.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = "BEMAFI32";

// kOk is the only success code; kNoPrinter is the fallback handed to Guard, and kNoAnswer (0) is
// what a lost answer turns any result into.
constexpr int kOk = 1, kNoAnswer = 0, kRefused = -1, kBadArgument = -2, kNoRate = -3, kNoIni = -4, kNoPrinter = -5,
              kOffline = -6, kNoReturnFile = -8;

// Maps a simulator error to the code the caller sees: InvalidField and InvalidNumber share -2,
// RateNotProgrammed gives -3, and every other error not listed falls to -1.
int Code(Err e) {
  switch (e) {
    case Err::None:
      return kOk;
    case Err::NoAnswer:
      return kNoAnswer;
    case Err::InvalidField:
    case Err::InvalidNumber:
      return kBadArgument;
    case Err::RateNotProgrammed:
      return kNoRate;
    default:
      return kRefused;
  }
}

std::string ProgramFolder() {
  // An empty VOZ_PASTA_PROGRAMA counts as unset, so the folder of the running program is used.
  if (const char* e = std::getenv("VOZ_PASTA_PROGRAMA"); e && *e) return e;
  return std::filesystem::path(rtl::ProgramFile()).parent_path().string();
}

std::string IniFile() { return (std::filesystem::path(ProgramFolder()) / "BEMAFI32.ini").string(); }

bool HasIni() {
  std::error_code ec;
  // The error_code form makes a missing or unreadable path plain false rather than an exception.
  return std::filesystem::is_regular_file(IniFile(), ec);
}

// One call: the settings file, the faults a test set, then `body`. A printer
// set offline answers -6; a state that cannot be read is no printer at all.
template <typename F>
int Call(const char* function, const std::vector<std::string>& args, bool prints, F&& body) noexcept {
  return Guard(kNoPrinter, [&] {
    // Checked on every call before a simulator is built, so without the settings file no fault or
    // gate applies and only the journal records -4.
    if (!HasIni()) {
      Journal(kPrinter, function, args, Str(kNoIni));
      return kNoIni;
    }
    Simulator sim(kPrinter);
    const bool offline = sim.state().faults.offline;
    Err e = sim.Gate(prints);
    // Offline with a NoAnswer gate gives -6 instead of 0; a passed gate runs the body; any other
    // refusal goes through Code.
    int c = offline && e == Err::NoAnswer ? kOffline : e == Err::None ? body(sim) : Code(e);
    // Overrides whatever the body returned, a success included.
    if (sim.AnswerLost()) c = Code(Err::NoAnswer);
    Finish(sim, function, args, Str(c));
    return c;
  });
}

template <typename F>
int Do(const char* function, const std::vector<std::string>& args, bool prints, F&& op) noexcept {
  // For bodies that answer a simulator error; bodies that answer a code themselves go through Call
  // directly.
  return Call(function, args, prints, [&](Simulator& sim) { return Code(op(sim)); });
}

// A writable text filled in place: never beyond the length handed in.
void Fill(char* out, const std::string& text) {
  if (!out) return;
  // The writable length is strlen of what the caller passes, so the buffer must arrive filled with
  // non-zero characters: a six-space buffer takes six characters, longer text is cut, shorter is
  // padded with spaces, and no terminator is written.
  const size_t n = std::strlen(out);
  for (size_t i = 0; i < n; ++i) out[i] = i < text.size() ? text[i] : ' ';
}

// "1.234,50", ",50", "3": a decimal comma, points for thousands.
std::optional<int64_t> Decimal(std::string t, int scale) {
  t = Trim(t);
  // ",50" becomes "0,50" before parsing.
  if (!t.empty() && t[0] == ',') t.insert(0, "0");
  // A point with no comma, as in "1.5", is refused rather than read as a decimal point; "3" and
  // "1.234,50" go on to ParseDecimal.
  if (t.empty() || (t.find('.') != std::string::npos && t.find(',') == std::string::npos)) return std::nullopt;
  return ParseDecimal(t, scale);
}

// The item's tax code as the sale keeps it: "NN,DD", "S" + four digits, or
// "FF", "II", "NN", "SN". 0 when unreadable, -1 when the printer lacks it.
int Position(const Simulator& sim, const std::string& code) {
  if (code == "FF") return kPosF;
  if (code == "II") return kPosI;
  if (code == "NN" || code == "SN") return kPosN;
  char kind = 0;
  std::optional<int64_t> h;
  // "18,00" gives kind 'T' and the digits "1800"; "1800" without the comma matches neither form
  // and answers 0.
  if (code.size() == 5 && code[2] == ',' && AllDigits(code.substr(0, 2)) && AllDigits(code.substr(3))) {
    kind = 'T';
    h = ParseDigits(code.substr(0, 2) + code.substr(3), 4);
  } else if (code.size() == 5 && code[0] == 'S' && AllDigits(code.substr(1))) {
    kind = 'S';
    h = ParseDigits(code.substr(1), 4);
  }
  if (!kind || !h) return 0;
  const int p = sim.FindRate(kind, static_cast<int>(*h));
  // A rate the printer lacks is told apart from an unreadable code, so the caller can answer -3
  // instead of -2.
  return p > 0 ? p : -1;
}

}  // namespace

extern "C" int Bematech_FI_AbreCupomMFD(const char* cpf_cnpj, const char* nome, const char* endereco) {
  // The customer fields are only journaled; opening the coupon does not use them.
  return Do("Bematech_FI_AbreCupomMFD", {Text(cpf_cnpj), Text(nome), Text(endereco)}, true,
            [](Simulator& sim) { return sim.OpenCoupon(); });
}

extern "C" int Bematech_FI_VendeItem(const char* codigo, const char* descricao, const char* aliquota,
                                     const char* tipo_quantidade, const char* quantidade, int casas_decimais,
                                     const char* preco, const char* tipo_desconto, const char* desconto) {
  const std::string c = Text(codigo), d = Text(descricao), a = Text(aliquota), tq = Text(tipo_quantidade),
                    q = Text(quantidade), p = Text(preco), td = Text(tipo_desconto), ds = Text(desconto);
  return Call("Bematech_FI_VendeItem", {c, d, a, tq, q, Str(casas_decimais), p, td, ds}, true, [&](Simulator& sim) {
    const auto qty = Decimal(q, 3), price = Decimal(p, 3), discount = Decimal(ds, 2);
    // Only quantity kind "I" and discount kind "$" are taken, and the quantity is always read with
    // scale 3 whatever casas_decimais says; argument checks come before the rate lookup, so a bad
    // argument gives -2 even when the rate is also missing.
    if (c.empty() || tq != "I" || td != "$" || !qty || !price || !discount || d.size() > 29) return kBadArgument;
    const int pos = Position(sim, a);
    if (pos == 0) return kBadArgument;
    if (pos < 0) return kNoRate;
    ItemIn item;
    item.code = c;
    item.description = d;
    // The unit is always "UN"; the caller has no way to set it.
    item.unit = "UN";
    item.position = pos;
    item.qty_milli = *qty;
    item.price_mills = *price;
    item.discount_cents = *discount;
    return Code(sim.SellItem(item));
  });
}

extern "C" int Bematech_FI_CancelaItemGenerico(const char* numero_item) {
  const std::string n = Trim(Text(numero_item));
  return Call("Bematech_FI_CancelaItemGenerico", {n}, true, [&](Simulator& sim) {
    const auto seq = ParseDigits(n, 4);
    // Item numbers are one-based: "0" and text that is not digits are refused.
    if (!seq || *seq < 1) return kBadArgument;
    return Code(sim.CancelItem(static_cast<int>(*seq)));
  });
}

// An open coupon is cancelled whole; with none open, the last one closed.
extern "C" int Bematech_FI_CancelaCupomMFD(const char* cpf_cnpj, const char* nome, const char* endereco) {
  return Do("Bematech_FI_CancelaCupomMFD", {Text(cpf_cnpj), Text(nome), Text(endereco)}, true,
            [](Simulator& sim) { return sim.state().doc == Doc::Coupon ? sim.AbortCoupon() : sim.CancelLastCoupon(); });
}

extern "C" int Bematech_FI_NumeroCupom(char* numero) {
  return Do("Bematech_FI_NumeroCupom", {}, false, [&](Simulator& sim) {
    Fill(numero, Zeros(sim.state().coo, 6));
    return Err::None;
  });
}

extern "C" int Bematech_FI_UltimoItemVendido(char* numero) {
  return Do("Bematech_FI_UltimoItemVendido", {}, false, [&](Simulator& sim) {
    const State& s = sim.state();
    // Counts every entry in the open coupon's item list; with no coupon open it reports 0.
    Fill(numero, Zeros(s.doc == Doc::Coupon ? static_cast<int64_t>(s.coupon.items.size()) : 0, 4));
    return Err::None;
  });
}

extern "C" int Bematech_FI_SubTotal(char* subtotal) {
  return Do("Bematech_FI_SubTotal", {}, false, [&](Simulator& sim) {
    const State& s = sim.state();
    Fill(subtotal, Zeros(s.doc == Doc::Coupon ? s.coupon.Net() : 0, 14));
    return Err::None;
  });
}

extern "C" int Bematech_FI_ValorPagoCupomMFD(char* valor) {
  return Do("Bematech_FI_ValorPagoCupomMFD", {}, false, [&](Simulator& sim) {
    const State& s = sim.state();
    Fill(valor, Zeros(s.doc == Doc::Coupon ? s.coupon.Paid() : 0, 14));
    return Err::None;
  });
}

extern "C" int Bematech_FI_VerificaEstadoImpressora(int* ack, int* st1, int* st2) {
  return Do("Bematech_FI_VerificaEstadoImpressora", {}, false, [&](Simulator& sim) {
    const State& s = sim.state();
    if (ack) *ack = 6;
    // ack is always 6. st1 bits: 128 paper out, 64 near end, 2 coupon open; paper near end with a
    // coupon open gives 66. st2 is 8 only while a Z reduction is pending. Null pointers are
    // skipped.
    if (st1)
      *st1 = (s.faults.paper == Paper::Out ? 128 : 0) | (s.faults.paper == Paper::NearEnd ? 64 : 0) |
             (s.doc == Doc::Coupon ? 2 : 0);
    if (st2) *st2 = sim.DayNow() == Simulator::Day::ZPending ? 8 : 0;
    return Err::None;
  });
}

extern "C" int Bematech_FI_NumeroSerieMFD(char* serie) {
  return Do("Bematech_FI_NumeroSerieMFD", {}, false, [&](Simulator& sim) {
    Fill(serie, sim.state().serial);
    return Err::None;
  });
}

extern "C" int Bematech_FI_FechaPortaSerial(void) {
  // Still passes through the gate and the journal, so offline and lost-answer faults apply here
  // too.
  return Do("Bematech_FI_FechaPortaSerial", {}, false, [](Simulator&) { return Err::None; });
}

extern "C" int Bematech_FI_ProgramaHorarioVerao(void) {
  return Do("Bematech_FI_ProgramaHorarioVerao", {}, false, [](Simulator& sim) { return sim.SetDaylightSaving(true); });
}

extern "C" int Bematech_FI_RetornoAliquotas(char* aliquotas) {
  return Do("Bematech_FI_RetornoAliquotas", {}, false, [&](Simulator& sim) {
    std::string t;
    // Rates in table order, each followed by a comma, including the last.
    for (const Rate& r : sim.state().rates) t += Zeros(r.hundredths, 4) + ",";
    Fill(aliquotas, t);
    return Err::None;
  });
}

extern "C" int Bematech_FI_ProgramaAliquota(const char* aliquota, int vinculo) {
  const std::string a = Text(aliquota);
  return Call("Bematech_FI_ProgramaAliquota", {a, Str(vinculo)}, false, [&](Simulator& sim) {
    const auto h = Decimal(a, 2);
    if (!h || (vinculo != 0 && vinculo != 1)) return kBadArgument;
    // vinculo 1 programs an 'S' rate and 0 a 'T' rate, the same kinds Position looks up.
    return Code(sim.ProgramRate(vinculo == 1 ? 'S' : 'T', static_cast<int>(*h)));
  });
}

extern "C" int Bematech_FI_LeituraX(void) {
  return Do("Bematech_FI_LeituraX", {}, true, [](Simulator& sim) { return sim.ReadingX(false); });
}

// Retorno.txt is written whole (a temporary file, then a rename) into the
// settings' Path folder.
extern "C" int Bematech_FI_LeituraXSerial(void) {
  // Passes false for prints, so the gate treats it as a call that does not print. An empty Path
  // leaves Retorno.txt relative to the current folder.
  return Call("Bematech_FI_LeituraXSerial", {}, false, [](Simulator& sim) {
    const std::string pasta = ini::TIniFile(IniFile()).ReadString("Sistema", "Path", "");
    const std::string arquivo = (std::filesystem::path(pasta) / "Retorno.txt").string();
    try {
      WriteFileAtomic(arquivo, Join(sim.XReadingLines(), '\n') + "\n");
    } catch (...) {
      // Any failure to write, of whatever type, is reported as -8.
      return kNoReturnFile;
    }
    return kOk;
  });
}

extern "C" int Bematech_FI_ReducaoZ(const char* data, const char* hora) {
  // The date and time are only journaled.
  return Do("Bematech_FI_ReducaoZ", {Text(data), Text(hora)}, true,
            [](Simulator& sim) { return sim.ReductionZ(false); });
}

// The subtotal discount (or surcharge) and the total are one step: nothing
// of it stays on the printer when either is refused.
extern "C" int Bematech_FI_TotalizaCupomMFD(const char* desconto, const char* acrescimo) {
  const std::string d = Text(desconto), a = Text(acrescimo);
  return Call("Bematech_FI_TotalizaCupomMFD", {d, a}, true, [&](Simulator& sim) {
    const auto cents = Decimal(d, 2), mais = Decimal(a, 2);
    // The subtotal takes one of them.
    if (!cents || !mais || (*cents > 0 && *mais > 0)) return kBadArgument;
    // The whole state is copied so it can be put back if either the adjustment or the total fails.
    const State antes = sim.state();
    // A positive discount lowers the subtotal and a positive surcharge raises it; with both zero
    // only Total runs.
    Err e = *cents > 0 ? sim.AdjustSubtotal(*cents, false) : *mais > 0 ? sim.AdjustSubtotal(*mais, true) : Err::None;
    if (e == Err::None) e = sim.Total();
    if (e != Err::None) sim.state() = antes;
    return Code(e);
  });
}

extern "C" int Bematech_FI_PagamentoCupomMFD(const char* forma, const char* valor) {
  const std::string f = Trim(Text(forma)), v = Text(valor);
  return Call("Bematech_FI_PagamentoCupomMFD", {f, v}, true, [&](Simulator& sim) {
    const auto cents = Decimal(v, 2);
    if (f.empty() || !cents) return kBadArgument;
    // The payment-name lookup and the name itself both go to Pay, so Pay decides how an unknown
    // name is handled.
    return Code(sim.Pay(sim.FindPaymentName(f), f, *cents));
  });
}

extern "C" int Bematech_FI_FechaCupomMFD(void) {
  return Do("Bematech_FI_FechaCupomMFD", {}, true, [](Simulator& sim) { return sim.CloseCoupon({}); });
}
