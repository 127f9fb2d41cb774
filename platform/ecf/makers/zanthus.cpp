// ZAPIF stand-in: one function number per operation, parameters written
// "\f1\f2\" ("\\" for none). An accepted command leaves the error area empty
// and returns 0; a refused one writes "E" + five digits + the message there.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

const char kPrinter[] = "ZAPIF";

int Code(Err e) {
  switch (e) {
    case Err::None: return 0;
    case Err::NoPaper: case Err::CoverOpen: return 11;
    case Err::NoAnswer: return 12;
    case Err::InvalidField: case Err::RatePermanent: case Err::DiscountTooLarge: case Err::ZeroValue:
    case Err::NoReductions: case Err::ItemRefused: return 2;
    case Err::InvalidNumber: return 3;
    case Err::RateNotProgrammed: return 31;
    case Err::RateTableFull: return 5;
    case Err::ZPending: return 16;
    case Err::CancelNotAllowed: return 25;
    default: return 1;
  }
}

// The item's code and description wait for its values (functions 12, 13, 11).
thread_local std::string g_code, g_description;

bool Fields(const std::string& p, std::vector<std::string>* f) {
  if (p == "\\\\") {
    f->clear();
    return true;
  }
  if (p.size() < 2 || p.front() != '\\' || p.back() != '\\') return false;
  *f = Split(p.substr(1, p.size() - 2), '\\');
  return true;
}

bool Cents(const std::string& t, int64_t* out) {
  auto v = ParseDigits(t, 15);
  if (!v) return false;
  *out = *v;
  return true;
}

// "T1700" / "S0500" / "F" / "I" / "N" to a table position (0 = not programmed).
int RatePosition(const Simulator& sim, const std::string& a) {
  if (a == "F") return kPosF;
  if (a == "I") return kPosI;
  if (a == "N") return kPosN;
  if (a.size() != 5 || (a[0] != 'T' && a[0] != 'S') || !AllDigits(a.substr(1))) return -1;
  return sim.FindRate(a[0], std::stoi(a.substr(1)));
}

std::string RateEntries(const State& s, char kind) {
  std::string out;
  for (size_t i = 0; i < s.rates.size(); ++i)
    if (s.rates[i].kind == kind)
      out += std::string(1, kind) + Zeros(static_cast<int64_t>(i) + 1, 2) + " " +
             Zeros(s.rates[i].hundredths, 4) + "\\";
  return out;
}

Err Run(Simulator& sim, int function, const std::string& p, int value, std::string* reply) {
  State& s = sim.state();
  std::vector<std::string> f;
  if (function == 3) return p == "2" ? sim.OpenDrawer() : Err::InvalidField;
  // The direct calls (readings) pass an empty parameter text.
  bool direct = function == 41 || function == 46 || function == 48 || function == 49 ||
                function == 52 || function == 55 || function == 57;
  if (!(direct && p.empty()) && !Fields(p, &f)) return Err::InvalidField;
  auto n = [&](size_t count) { return f.size() == count; };
  switch (function) {
    case 0: {  // \port\suffix\N|S\ .
      static const char* kSuffixes[] = {"2e", "IZ-10", "IZ-20", "IZ-11", "IZ-21", "IZ-41", "QZ1000"};
      if (!n(3) || !ParseDigits(f[0], 3)) return Err::InvalidField;
      bool known = false;
      for (const char* k : kSuffixes) known = known || f[1] == k;
      int port = static_cast<int>(*ParseDigits(f[0], 3));
      if (!known || f[2] != (port < 10 ? "N" : "S")) return Err::InvalidField;
      return Err::None;
    }
    case 1:
      if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
      s.managerial = f[0] == "1";
      return Err::None;
    case 2: return n(0) ? sim.CancelLastCoupon() : Err::InvalidField;
    case 4:
      if (!n(1) || f[0].empty()) return Err::InvalidField;
      return f[0] == "00" ? sim.OpenLinked("") : sim.OpenNonFiscal(f[0]);
    case 6: return n(1) && f[0] == "1" ? sim.LineFeed(1) : Err::InvalidField;
    case 8: return n(3) && f[0] == "0" && f[2].empty() ? sim.PrintLine(f[1]) : Err::InvalidField;
    case 9:
      if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
      return sim.ReductionZ(f[0] == "1");
    case 10: return f.size() <= 1 ? sim.OpenCoupon() : Err::InvalidField;  // "\\" = no promotional line
    case 12:
      if (!n(1) || f[0].empty() || f[0].size() > 11) return Err::InvalidField;
      g_code = f[0];
      return Err::None;
    case 13:
      if (!n(1) || f[0].size() > 40) return Err::InvalidField;
      g_description = f[0];
      return Err::None;
    case 11: {  // \price\quantity x1000\unit\discount\rate\\ .
      if (!n(6) || !f[5].empty() || g_code.empty()) return Err::InvalidField;
      auto price = ParseDecimal(f[0], 3);
      auto qty = ParseDecimal(f[1], 0);
      int64_t disc;
      if (!price || !qty || f[0].find_first_of(",.") == std::string::npos || !Cents(f[3], &disc))
        return Err::InvalidField;
      int pos = RatePosition(sim, f[4]);
      if (pos < 0) return Err::InvalidField;
      if (pos == 0) return Err::RateNotProgrammed;
      ItemIn item;
      item.code = g_code;
      item.description = g_description;
      item.unit = f[2];
      item.qty_milli = *qty;
      item.price_mills = *price;
      item.discount_cents = disc;
      item.position = pos;
      g_code.clear();
      g_description.clear();
      return sim.SellItem(item);
    }
    case 16:
    case 23: {  // \Desconto\amount\\\ .
      int64_t v;
      const char* label = function == 16 ? "Desconto" : "Acr\xE9scimo";
      if (!n(4) || f[0] != label || !Cents(f[1], &v) || !f[2].empty() || !f[3].empty())
        return Err::InvalidField;
      return sim.AdjustSubtotal(v, function == 23);
    }
    case 17: {
      int64_t v;
      if (!n(2) || !f[0].empty() || !Cents(f[1], &v)) return Err::InvalidField;
      return s.doc == Doc::NonFiscal ? Err::None : sim.Total();
    }
    case 18: {
      int64_t v;
      if (!n(3) || !f[0].empty() || !Cents(f[1], &v)) return Err::InvalidField;
      return sim.CancelItem(0);
    }
    case 19: {  // \N3\code\description\amount\rate\ .
      int64_t item, v;
      if (!n(5) || f[0].size() != 3 || !Cents(f[0], &item) || !Cents(f[3], &v)) return Err::InvalidField;
      return sim.CancelItem(static_cast<int>(item));
    }
    case 20: return n(0) ? sim.AbortCoupon() : Err::InvalidField;
    case 21: {  // \0\ + eight promotional fields (nine for a voucher)
      if ((!n(9) && !n(10)) || f[0] != "0") return Err::InvalidField;
      std::vector<std::string> promo;
      for (size_t i = 1; i < f.size(); ++i)
        if (!f[i].empty()) promo.push_back(f[i]);
      return s.doc == Doc::Coupon ? sim.CloseCoupon(promo) : sim.CloseDocument(promo);
    }
    case 24: {  // \I2\\amount\ .
      int64_t slot, v;
      if (!n(3) || f[0].size() != 2 || !Cents(f[0], &slot) || slot < 1 || slot > 15 || !f[1].empty() ||
          !Cents(f[2], &v))
        return Err::InvalidField;
      const std::string& name = s.payment_names[slot];
      if (s.doc == Doc::NonFiscal) return sim.NonFiscalPay(static_cast<int>(slot), name, v);
      return sim.Pay(static_cast<int>(slot), name, v);
    }
    case 26: {  // \0\\amount\ .
      int64_t v;
      if (!n(3) || f[0] != "0" || !f[1].empty() || !Cents(f[2], &v)) return Err::InvalidField;
      return sim.NonFiscalValue("", v);
    }
    case 27: {  // \bank\amount\payee\city\ddmmyyyy\\\REAL\REAIS\ .
      int64_t bank, v;
      if (!n(9) || !Cents(f[0], &bank) || !Cents(f[1], &v) || f[4].size() != 8 || !AllDigits(f[4]) ||
          f[7] != "REAL" || f[8] != "REAIS")
        return Err::InvalidField;
      return sim.Cheque(static_cast<int>(bank), v, f[2], f[3], f[4], {});
    }
    case 41: {  // status: values at the even positions
      if (!n(16)) return Err::InvalidField;
      bool pending = sim.DayNow() == Simulator::Day::ZPending;
      std::string v = "0000000000000";
      v[1] = '0';
      v[2] = s.drawer_open ? '1' : '0';
      v[3] = s.day == DayState::Open ? '1' : '0';
      v[4] = s.doc == Doc::Coupon ? '1' : '0';
      v[5] = s.doc == Doc::Coupon && s.phase == Phase::Paying ? '1' : '0';
      v[6] = pending ? '1' : '0';
      v[9] = s.faults.paper == Paper::Out ? '0' : '1';
      v[10] = s.faults.cover_open ? '1' : '0';
      reply->clear();
      for (char c : v) *reply += std::string("\\") + c;
      *reply += "\\";
      return Err::None;
    }
    case 46: *reply = RateEntries(s, 'S'); return n(0) ? Err::None : Err::InvalidField;
    case 49: *reply = RateEntries(s, 'T'); return n(0) ? Err::None : Err::InvalidField;
    case 48:
      if (!n(0)) return Err::InvalidField;
      *reply = Join(sim.XReadingLines(), '|');
      return Err::None;
    case 52: *reply = "\\" + Zeros(std::stoll("0" + s.number), 8) + "\\"; return n(0) ? Err::None : Err::InvalidField;
    case 57: *reply = "\\" + Zeros(s.coo, 6) + "\\"; return n(0) ? Err::None : Err::InvalidField;
    case 53:
    case 71: {  // [file\]from8\to8
      size_t base = function == 53 ? 1 : 0;
      if (f.size() != base + 2 || f[base].size() != 8 || f[base + 1].size() != 8 ||
          !AllDigits(f[base]) || !AllDigits(f[base + 1]) || (base == 1 && !PlainName(f[0])))
        return Err::InvalidField;
      std::vector<ZRecord> z;
      Err e = sim.MemoryByReductions(std::stoi(f[base]), std::stoi(f[base + 1]), &z);
      if (e != Err::None) return e;
      if (function == 71) return sim.PrintMemory(z);
      std::string text;
      for (const ZRecord& r : z) text += sim.ZRecordLine(r) + "\r\n";
      WriteFile(InWork(f[0]), text);
      return Err::None;
    }
    case 55:
      *reply = "\\1\\1\\1\\1\\40\\";
      return Err::None;
    case 70:  // with the managerial flag the report stays open until function 21
      if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
      return sim.ReadingX(f[0] == "1");
    case 90:
      if (!n(2) || !f[0].empty() || (f[1] != "S" && f[1] != "N")) return Err::InvalidField;
      return sim.SetDaylightSaving(f[1] == "S");
    case 91:  // \T1700\1700\ .
      if (!n(2) || f[0].size() != 5 || f[0].substr(1) != f[1] || !AllDigits(f[1])) return Err::InvalidField;
      if (sim.FindRate(f[0][0], std::stoi(f[1])) != 0) return Err::RatePermanent;
      return sim.ProgramRate(f[0][0], std::stoi(f[1]));
    case 92:
    case 93: {
      int64_t slot;
      if (f.size() != (function == 92 ? 2u : 3u) || f[0].size() != 2 || !Cents(f[0], &slot) ||
          (function == 93 && f[2] != "+"))
        return Err::InvalidField;
      return function == 92 ? sim.SetPaymentName(static_cast<int>(slot), f[1])
                            : sim.SetVoucherName(static_cast<int>(slot), f[1]);
    }
  }
  (void)value;
  return Err::InvalidField;
}

bool Reads(int function) {
  return function == 41 || function == 46 || function == 49 || function == 52 || function == 55 ||
         function == 57 || function == 0 || function == 1 || (function >= 90 && function <= 93);
}

}  // namespace

extern "C" short ZAPIF(int function, const char* params, char* reply, int value, char* error, char* extra) {
  return Guard<short>(-1, [&] {
    std::string p = FromC(params);
    if (reply) reply[0] = '\0';
    if (error) error[0] = '\0';
    if (extra) extra[0] = '\0';
    Simulator sim(kPrinter);
    std::string answer;
    Err e = sim.Gate(!Reads(function));
    if (e == Err::None) e = Run(sim, function, p, value, &answer);
    std::string err;
    short result = 0;
    if (e != Err::None) {
      err = "E" + Zeros(Code(e), 5) + " " + ErrMessage(e);
      result = 1;
      answer.clear();
    }
    // Callers pass 1008-byte areas even when they say 1024: stay within 1008.
    ToBuffer(answer, reply, 1008);
    ToBuffer(err, error, 1008);
    Finish(sim, "ZAPIF", {Str(function), p, Str(value)}, Str(result) + " " + answer + err);
    return result;
  });
}
