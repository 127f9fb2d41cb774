// ZAPIF stand-in: one function number per operation, parameters written
// "\f1\f2\" ("\\" for none). An accepted command leaves the error area empty
// and returns 0; a refused one writes "E" + five digits + the message there.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

// Printer name for the Simulator that ZAPIF builds on every call.
const char kPrinter[] = "ZAPIF";

// Maps each simulator error to the number ZAPIF writes as five digits after "E"; every error not
// listed gives 1.
int Code(Err e) {
  switch (e) {
    case Err::None:
      return 0;
    case Err::NoPaper:
    case Err::CoverOpen:
      return 11;
    case Err::NoAnswer:
      return 12;
    case Err::InvalidField:
    case Err::RatePermanent:
    case Err::DiscountTooLarge:
    case Err::ZeroValue:
    case Err::NoReductions:
    case Err::ItemRefused:
      return 2;
    case Err::InvalidNumber:
      return 3;
    case Err::RateNotProgrammed:
      return 31;
    case Err::RateTableFull:
      return 5;
    case Err::ZPending:
      return 16;
    case Err::CancelNotAllowed:
      return 25;
    default:
      return 1;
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

// Reads a field as digits through ParseDigits with a limit of 15. Besides amounts in cents, it
// also reads slots, bank numbers and item numbers.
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
  // Anything other than F, I, N or T/S plus four digits gives -1, which callers treat as a
  // malformed rate.
  if (a.size() != 5 || (a[0] != 'T' && a[0] != 'S') || !AllDigits(a.substr(1))) return -1;
  // The four digits are checked first, so stoi can't throw here.
  return sim.FindRate(a[0], std::stoi(a.substr(1)));
}

std::string RateEntries(const State& s, char kind) {
  std::string out;
  for (size_t i = 0; i < s.rates.size(); ++i)
    if (s.rates[i].kind == kind)
      out +=
          std::string(1, kind) + Zeros(static_cast<int64_t>(i) + 1, 2) + " " + Zeros(s.rates[i].hundredths, 4) + "\\";
  return out;
}

// One call: the simulator, the function, its parameters (as given and split) and the reply;
// a member per function.
struct Cmd {
  Simulator& sim;
  State& s;
  int function;
  const std::string& p;
  // Fields produced by Fields; empty for Raw functions and for Direct ones called with empty text.
  const std::vector<std::string>& f;
  // Reply text, which ZAPIF discards when the function fails.
  std::string* reply;
  bool n(size_t count) const { return f.size() == count; }
  // A reading that takes no fields: its text is the reply.
  Err Answer(const std::string& text) {
    *reply = text;
    // The text is set before the field check, but a refusal still leaves no reply because ZAPIF
    // clears it on error.
    return n(0) ? Err::None : Err::InvalidField;
  }

  Err Port();              // 0 \port\suffix\N|S\ the port
  Err Managerial();        // 1 managerial flag 0|1
  Err CancelLast();        // 2 cancel the last coupon
  Err Drawer();            // 3 "2" opens the drawer
  Err OpenVoucher();       // 4 open a voucher: name, "00" a linked one
  Err LineFeed();          // 6 feed one line
  Err Line();              // 8 \0\text\\ a free line
  Err ReductionZ();        // 9 Z, with the managerial flag
  Err OpenCoupon();        // 10 "\\" = no promotional line
  Err ItemCode();          // 12 the next item's code
  Err ItemDescription();   // 13 the next item's description
  Err SellItem();          // 11 \price\quantity x1000\unit\discount\rate\\ sells the item of 12 and 13
  Err Adjust();            // 16 \Desconto\amount\\\ discount, 23 the same for a surcharge
  Err Total();             // 17 \\amount\ total
  Err CancelItem();        // 18 \\amount\rate\ cancel the last item
  Err CancelItemNumber();  // 19 \N3\code\description\amount\rate\ .
  Err AbortCoupon();       // 20 cancel the open coupon
  Err Close();             // 21 \0\ + eight promotional fields (nine for a voucher)
  Err Pay();               // 24 \I2\\amount\ .
  Err VoucherValue();      // 26 \0\\amount\ .
  Err Cheque();            // 27 \bank\amount\payee\city\ddmmyyyy\\\REAL\REAIS\ .
  Err Status();            // 41 status: values at the even positions
  Err ServiceRates();      // 46 the service rates
  Err TaxedRates();        // 49 the taxed rates
  Err XLines();            // 48 the X reading
  Err PrinterNumber();     // 52 the printer number
  Err CouponNumber();      // 57 the coupon counter
  Err Memory();            // 53 [file\]from8\to8: 53 into the file, 71 printed
  Err Layout();            // 55 the printer's line layout (sixth field: the width)
  Err ReadingX();          // 70 with the managerial flag the report stays open until function 21
  Err DaylightSaving();    // 90 \\S|N\ daylight saving
  Err ProgramRate();       // 91 \T1700\1700\ .
  Err Names();             // 92 \slot2\name\ payment names, 93 \slot2\name\+\ voucher names
};

Err Cmd::Port() {
  // Three fields: up to three port digits, a suffix from this list, and N for ports below 10 or S
  // from 10 up, as in \5\IZ-10\N\. Only validation happens here; nothing is stored.
  static const char* kSuffixes[] = {"2e", "IZ-10", "IZ-20", "IZ-11", "IZ-21", "IZ-41", "QZ1000"};
  if (!n(3) || !ParseDigits(f[0], 3)) return Err::InvalidField;
  bool known = false;
  for (const char* k : kSuffixes) known = known || f[1] == k;
  int port = static_cast<int>(*ParseDigits(f[0], 3));
  if (!known || f[2] != (port < 10 ? "N" : "S")) return Err::InvalidField;
  return Err::None;
}

Err Cmd::Managerial() {
  if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
  // Here "1" sets the managerial flag and "0" clears it.
  s.managerial = f[0] == "1";
  return Err::None;
}

Err Cmd::CancelLast() { return n(0) ? sim.CancelLastCoupon() : Err::InvalidField; }

// A Raw function, so the whole parameter text must be exactly 2.
Err Cmd::Drawer() { return p == "2" ? sim.OpenDrawer() : Err::InvalidField; }

Err Cmd::OpenVoucher() {
  if (!n(1) || f[0].empty()) return Err::InvalidField;
  // "00" opens a linked voucher with no name; any other text becomes the non-fiscal voucher's
  // name.
  return f[0] == "00" ? sim.OpenLinked("") : sim.OpenNonFiscal(f[0]);
}

Err Cmd::LineFeed() { return n(1) && f[0] == "1" ? sim.LineFeed(1) : Err::InvalidField; }

// Three fields with the last one empty, as in \0\text\\; only the middle field is printed.
Err Cmd::Line() { return n(3) && f[0] == "0" && f[2].empty() ? sim.PrintLine(f[1]) : Err::InvalidField; }

Err Cmd::ReductionZ() {
  if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
  return sim.ReductionZ(f[0] == "1");
}

// Accepts no fields or one, so a single promotional field is allowed but ignored.
Err Cmd::OpenCoupon() { return f.size() <= 1 ? sim.OpenCoupon() : Err::InvalidField; }

Err Cmd::ItemCode() {
  // The code waits in g_code until function 11 and must be 1 to 11 characters long, while the
  // description of function 13 may be empty.
  if (!n(1) || f[0].empty() || f[0].size() > 11) return Err::InvalidField;
  g_code = f[0];
  return Err::None;
}

Err Cmd::ItemDescription() {
  if (!n(1) || f[0].size() > 40) return Err::InvalidField;
  g_description = f[0];
  return Err::None;
}

Err Cmd::SellItem() {
  // Six fields with the sixth empty, and function 12 must have supplied a code since the last
  // sale.
  if (!n(6) || !f[5].empty() || g_code.empty()) return Err::InvalidField;
  auto price = ParseDecimal(f[0], 3);
  auto qty = ParseDecimal(f[1], 0);
  int64_t disc;
  // The price must be written with a comma or a point and is read to three decimals. The quantity
  // is read as a whole number, and the discount as digits.
  if (!price || !qty || f[0].find_first_of(",.") == std::string::npos || !Cents(f[3], &disc)) return Err::InvalidField;
  // A result of -1 means a malformed rate, and 0 means a rate that isn't in the table.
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
  // Code and description are cleared before the sale runs, so a refused sale needs functions 12
  // and 13 again.
  g_code.clear();
  g_description.clear();
  return sim.SellItem(item);
}

Err Cmd::Adjust() {
  int64_t v;
  // Functions 16 and 23 share this member: the first field must be the label for that function,
  // and 23 sets AdjustSubtotal's flag.
  const char* label = function == 16 ? "Desconto" : "Acr\xE9scimo";
  if (!n(4) || f[0] != label || !Cents(f[1], &v) || !f[2].empty() || !f[3].empty()) return Err::InvalidField;
  return sim.AdjustSubtotal(v, function == 23);
}

Err Cmd::Total() {
  int64_t v;
  if (!n(2) || !f[0].empty() || !Cents(f[1], &v)) return Err::InvalidField;
  // Inside a non-fiscal document, the total is accepted without calling the simulator.
  return s.doc == Doc::NonFiscal ? Err::None : sim.Total();
}

Err Cmd::CancelItem() {
  int64_t v;
  if (!n(3) || !f[0].empty() || !Cents(f[1], &v)) return Err::InvalidField;
  return sim.CancelItem(0);
}

Err Cmd::CancelItemNumber() {
  int64_t item, v;
  // The item number must be exactly three digits; the code, description and rate fields are not
  // checked.
  if (!n(5) || f[0].size() != 3 || !Cents(f[0], &item) || !Cents(f[3], &v)) return Err::InvalidField;
  return sim.CancelItem(static_cast<int>(item));
}

Err Cmd::AbortCoupon() { return n(0) ? sim.AbortCoupon() : Err::InvalidField; }

Err Cmd::Close() {
  // Nine fields for a coupon and ten for a voucher. After the leading 0, only non-empty fields
  // become promotional lines.
  if ((!n(9) && !n(10)) || f[0] != "0") return Err::InvalidField;
  std::vector<std::string> promo;
  for (size_t i = 1; i < f.size(); ++i)
    if (!f[i].empty()) promo.push_back(f[i]);
  return s.doc == Doc::Coupon ? sim.CloseCoupon(promo) : sim.CloseDocument(promo);
}

Err Cmd::Pay() {
  int64_t slot, v;
  // The slot is two digits from 1 to 15, and the second field must be empty.
  if (!n(3) || f[0].size() != 2 || !Cents(f[0], &slot) || slot < 1 || slot > 15 || !f[1].empty() || !Cents(f[2], &v))
    return Err::InvalidField;
  const std::string& name = s.payment_names[slot];
  // Payments inside a non-fiscal document go to NonFiscalPay and all others to Pay, both with the
  // slot's programmed name.
  if (s.doc == Doc::NonFiscal) return sim.NonFiscalPay(static_cast<int>(slot), name, v);
  return sim.Pay(static_cast<int>(slot), name, v);
}

Err Cmd::VoucherValue() {
  int64_t v;
  if (!n(3) || f[0] != "0" || !f[1].empty() || !Cents(f[2], &v)) return Err::InvalidField;
  // The value goes to the open voucher with an empty name.
  return sim.NonFiscalValue("", v);
}

Err Cmd::Cheque() {
  int64_t bank, v;
  // Nine fields: bank, amount, payee, city, an eight-digit date, two unchecked fields, and the two
  // currency words.
  if (!n(9) || !Cents(f[0], &bank) || !Cents(f[1], &v) || f[4].size() != 8 || !AllDigits(f[4]) || f[7] != "REAL" ||
      f[8] != "REAIS")
    return Err::InvalidField;
  return sim.Cheque(static_cast<int>(bank), v, f[2], f[3], f[4], {});
}

Err Cmd::Status() {
  // Status requires 16 fields even though it reads none of them.
  if (!n(16)) return Err::InvalidField;
  bool pending = sim.DayNow() == Simulator::Day::ZPending;
  // Thirteen values, each written after a backslash with one more backslash at the end, make 27
  // characters; positions not set below stay 0.
  std::string v = "0000000000000";
  v[1] = '0';
  v[2] = s.drawer_open ? '1' : '0';
  v[3] = s.day == DayState::Open ? '1' : '0';
  v[4] = s.doc == Doc::Coupon ? '1' : '0';
  v[5] = s.doc == Doc::Coupon && s.phase == Phase::Paying ? '1' : '0';
  v[6] = pending ? '1' : '0';
  // Paper reports 1 when present, whereas the drawer and cover values are 1 when open.
  v[9] = s.faults.paper == Paper::Out ? '0' : '1';
  v[10] = s.faults.cover_open ? '1' : '0';
  reply->clear();
  for (char c : v) *reply += std::string("\\") + c;
  *reply += "\\";
  return Err::None;
}

Err Cmd::ServiceRates() { return Answer(RateEntries(s, 'S')); }

Err Cmd::TaxedRates() { return Answer(RateEntries(s, 'T')); }

Err Cmd::XLines() {
  if (!n(0)) return Err::InvalidField;
  *reply = Join(sim.XReadingLines(), '|');
  return Err::None;
}

// The number is read as digits and padded to eight (123 gives \00000123\), then passed through
// Garbled with the simulator.
Err Cmd::PrinterNumber() { return Answer(Garbled(sim, "\\" + Zeros(std::stoll("0" + s.number), 8) + "\\")); }

// The coupon counter is padded to six digits between backslashes before going through Garbled.
Err Cmd::CouponNumber() { return Answer(Garbled(sim, "\\" + Zeros(s.coo, 6) + "\\")); }

Err Cmd::Memory() {
  // Function 53 takes a file name before the two eight-digit reduction numbers; function 71 takes
  // only the numbers and prints.
  size_t base = function == 53 ? 1 : 0;
  if (f.size() != base + 2 || f[base].size() != 8 || f[base + 1].size() != 8 || !AllDigits(f[base]) ||
      !AllDigits(f[base + 1]) || (base == 1 && !PlainName(f[0])))
    return Err::InvalidField;
  std::vector<ZRecord> z;
  Err e = sim.MemoryByReductions(std::stoi(f[base]), std::stoi(f[base + 1]), &z);
  if (e != Err::None) return e;
  if (function == 71) return sim.PrintMemory(z);
  std::string text;
  for (const ZRecord& r : z) text += sim.ZRecordLine(r) + "\r\n";
  // Function 53 writes one CRLF-terminated line per record into the work file named by the first
  // field.
  WriteFile(InWork(f[0]), text);
  return Err::None;
}

Err Cmd::Layout() {
  *reply = "\\1\\1\\1\\1\\40\\";
  return Err::None;
}

Err Cmd::ReadingX() {
  if (!n(1) || (f[0] != "0" && f[0] != "1")) return Err::InvalidField;
  return sim.ReadingX(f[0] == "1");
}

Err Cmd::DaylightSaving() {
  // Two fields: the first empty and the second S or N.
  if (!n(2) || !f[0].empty() || (f[1] != "S" && f[1] != "N")) return Err::InvalidField;
  return sim.SetDaylightSaving(f[1] == "S");
}

Err Cmd::ProgramRate() {
  // The rate is written twice, first as kind plus four digits and then as the four digits alone,
  // as in \T1700\1700\.
  if (!n(2) || f[0].size() != 5 || f[0].substr(1) != f[1] || !AllDigits(f[1])) return Err::InvalidField;
  // A rate already in the table is refused as permanent rather than programmed again.
  if (sim.FindRate(f[0][0], std::stoi(f[1])) != 0) return Err::RatePermanent;
  return sim.ProgramRate(f[0][0], std::stoi(f[1]));
}

Err Cmd::Names() {
  int64_t slot;
  // Function 92 takes a slot and a name, and 93 also takes a third field of "+"; the slot must be
  // two digits.
  if (f.size() != (function == 92 ? 2u : 3u) || f[0].size() != 2 || !Cents(f[0], &slot) ||
      (function == 93 && f[2] != "+"))
    return Err::InvalidField;
  return function == 92 ? sim.SetPaymentName(static_cast<int>(slot), f[1])
                        : sim.SetVoucherName(static_cast<int>(slot), f[1]);
}

// How a function takes its parameters: "\f1\f2\" fields, fields or an empty text (the
// direct calls), or the text as it is.
enum class Params { Fields, Direct, Raw };

// One row of the function table; ZAPIF passes the negation of reads to Gate.
struct Entry {
  int code;
  bool reads;  // a reading or a setting: answered even with a document open
  Params params;
  Err (Cmd::*run)();
};
// Functions 16 and 23, 53 and 71, and 92 and 93 share members that tell them apart by function
// number.
const Entry kFunctions[] = {
    {0, true, Params::Fields, &Cmd::Port},
    {1, true, Params::Fields, &Cmd::Managerial},
    {2, false, Params::Fields, &Cmd::CancelLast},
    {3, false, Params::Raw, &Cmd::Drawer},
    {4, false, Params::Fields, &Cmd::OpenVoucher},
    {6, false, Params::Fields, &Cmd::LineFeed},
    {8, false, Params::Fields, &Cmd::Line},
    {9, false, Params::Fields, &Cmd::ReductionZ},
    {10, false, Params::Fields, &Cmd::OpenCoupon},
    {11, false, Params::Fields, &Cmd::SellItem},
    {12, false, Params::Fields, &Cmd::ItemCode},
    {13, false, Params::Fields, &Cmd::ItemDescription},
    {16, false, Params::Fields, &Cmd::Adjust},
    {17, false, Params::Fields, &Cmd::Total},
    {18, false, Params::Fields, &Cmd::CancelItem},
    {19, false, Params::Fields, &Cmd::CancelItemNumber},
    {20, false, Params::Fields, &Cmd::AbortCoupon},
    {21, false, Params::Fields, &Cmd::Close},
    {23, false, Params::Fields, &Cmd::Adjust},
    {24, false, Params::Fields, &Cmd::Pay},
    {26, false, Params::Fields, &Cmd::VoucherValue},
    {27, false, Params::Fields, &Cmd::Cheque},
    {41, true, Params::Direct, &Cmd::Status},
    {46, true, Params::Direct, &Cmd::ServiceRates},
    {48, false, Params::Direct, &Cmd::XLines},
    {49, true, Params::Direct, &Cmd::TaxedRates},
    {52, true, Params::Direct, &Cmd::PrinterNumber},
    {53, false, Params::Fields, &Cmd::Memory},
    {55, true, Params::Direct, &Cmd::Layout},
    {57, true, Params::Direct, &Cmd::CouponNumber},
    {70, false, Params::Fields, &Cmd::ReadingX},
    {71, false, Params::Fields, &Cmd::Memory},
    {90, true, Params::Fields, &Cmd::DaylightSaving},
    {91, true, Params::Fields, &Cmd::ProgramRate},
    {92, true, Params::Fields, &Cmd::Names},
    {93, true, Params::Fields, &Cmd::Names},
};

// Splits the parameters as the entry asks and runs its member. An unknown function reaches here
// only after Gate, and is refused.
Err Run(Simulator& sim, const Entry* e, const std::string& p, std::string* reply) {
  std::vector<std::string> f;
  if (!e) return Err::InvalidField;
  // Raw keeps the text unsplit, and Direct with empty text runs with no fields; any other text
  // must be in backslash form.
  if (e->params != Params::Raw && !(e->params == Params::Direct && p.empty()) && !Fields(p, &f))
    return Err::InvalidField;
  Cmd c{sim, sim.state(), e->code, p, f, reply};
  return (c.*e->run)();
}

}  // namespace

// Every call builds a new Simulator, clears the three output areas and copies back the reply or
// the error text. It returns 0 on success and 1 on a refusal; -1 is the fallback result given to
// Guard.
extern "C" short ZAPIF(int function, const char* params, char* reply, int value, char* error, char* extra) {
  return Guard<short>(-1, [&] {
    std::string p = FromC(params);
    if (reply) reply[0] = '\0';
    if (error) error[0] = '\0';
    if (extra) extra[0] = '\0';
    Simulator sim(kPrinter);
    std::string answer;
    const Entry* entry = FindCommand(kFunctions, function);
    // Unknown functions are gated the same way as functions that are not readings.
    Err e = sim.Gate(!(entry && entry->reads));
    if (e == Err::None) e = Run(sim, entry, p, &answer);
    // A lost answer overrides any result, success included.
    if (sim.AnswerLost()) e = Err::NoAnswer;
    std::string err;
    short result = 0;
    if (e != Err::None) {
      // For example, InvalidField gives E00002 followed by a space and ErrMessage's text.
      err = "E" + Zeros(Code(e), 5) + " " + ErrMessage(e);
      result = 1;
      answer.clear();
    }
    // Callers pass 1008-byte areas even when they say 1024: stay within 1008.
    ToBuffer(answer, reply, 1008);
    ToBuffer(err, error, 1008);
    // The value parameter is only recorded here.
    Finish(sim, "ZAPIF", {Str(function), p, Str(value)}, Str(result) + " " + answer + err);
    return result;
  });
}
