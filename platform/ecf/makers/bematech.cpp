// MP20FI32 stand-in: frames ESC '|' code ('|' field)* '|' ESC; data answers
// in "mp20fi.ret" (status in "status.ret") in the fiscal work folder.
#include <mutex>

#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

// Simulates a fiscal printer's command library. FormataTX hands one frame to Frame, which checks
// the ESC '|' … '|' ESC envelope, splits the fields on '|', finds the digit code in kCommands and
// runs the matching Cmd member against the simulator's state. Each member checks field counts and
// widths, calls the simulator, and turns its Err into the caller's integer through Code. Data
// answers are written to reply files through Reply, which g_sim lets garble while FormataTX runs.
// A "35" frame must come before Le_Variaveis, since that call only copies out what Variable left
// in g_variable.
const char kPrinter[] = "MP20FI32";
// Returned for an unknown code, a wrong field count, or a field of the wrong width, letters or
// digits.
constexpr int kMalformed = 1;

// The last variable read by "35", handed out by Le_Variaveis.
std::mutex g_mutex;
std::string g_variable;

// 0 accepted, -1 no answer, 1 a malformed frame, 100 + the simulator's error
// number for a refusal (the fiscal library reads any non-zero as its own).
int Code(Err e) {
  if (e == Err::None) return 0;
  if (e == Err::NoAnswer) return -1;
  if (e == Err::InvalidField) return kMalformed;
  // For example, an Err whose number is 7 comes back as 107.
  return 100 + static_cast<int>(e);
}

// Set only for the length of one FormataTX call by its Current guard. Being thread_local, each
// thread sees only its own simulator, and Reply writes ungarbled text whenever it is null.
thread_local Simulator* g_sim = nullptr;

// Writes a reply file, garbled when a test asked for it.
void Reply(const char* name, const std::string& text) { WriteFile(InWork(name), g_sim ? Garbled(*g_sim, text) : text); }
// Data answers end in CR LF; Reply itself adds nothing.
void Answer(const std::string& text) { Reply("mp20fi.ret", text + "\r\n"); }

// Accepts only text that is exactly len characters long and that ParseDigits reads; on failure
// *out is left as it was.
bool Digits(const std::string& t, size_t len, int64_t* out) {
  if (t.size() != len) return false;
  auto v = ParseDigits(t, len);
  if (!v) return false;
  *out = *v;
  return true;
}

// The ISS flag word as the printer stores it: bit i-1 set for an 'S' rate at i.
unsigned FlagWord(const State& s) {
  // Rates past the sixteenth are ignored. With rates T, S, S, bits 1 and 2 are set, so the word is
  // 6.
  unsigned w = 0;
  for (size_t i = 0; i < s.rates.size() && i < 16; ++i)
    if (s.rates[i].kind == 'S') w |= 1u << i;
  return w;
}

// Bit k moves to bit 15-k, so position 1 ends up in the top bit of the high byte; 6 becomes
// 0x6000.
unsigned Reverse16(unsigned w) {
  unsigned r = 0;
  for (int k = 0; k < 16; ++k)
    if (w & (1u << k)) r |= 1u << (15 - k);
  return r;
}

// One frame: the simulator and the fields after the code; a member per command.
struct Cmd {
  Simulator& sim;
  State& s;
  // Refers to Frame's local vector, so a Cmd must not outlive the Frame call that built it.
  const std::vector<std::string>& f;
  // Counts fields exactly, so a trailing empty field counts as one.
  bool fields(size_t n) const { return f.size() == n; }

  int OpenCoupon();            // 00 open a coupon
  int ReductionZ();            // 05 Z
  int ReadingX();              // 06 X
  int ProgramRate();           // 07 digits[,0|1]
  int Memory();                // 8 fiscal memory: from|to|R (to the file) or I (printed)
  int SellItem();              // 09 code|description29|rate|quantity|price|0000
  int CancelItem();            // 13 cancel the last item
  int CancelCoupon();          // 14 cancel the open coupon, else the last one
  int SwitchDaylightSaving();  // 18 switch daylight saving
  int Status();                // 19 the status into status.ret
  int Line();                  // 20 text + LF CR
  int CloseDocument();         // 21 close a voucher or report
  int Drawer();                // 22 open the drawer
  int Voucher();               // 25 non-fiscal voucher: name|amount14[|promo]
  int Rates();                 // 26 the rate values
  int CouponNumber();          // 30 the coupon counter
  int CancelItemNumber();      // 31 cancel item number4
  int Adjust();                // 32 d|a, amount
  int Pay();                   // 33 payment: name22|amount14
  int Close();                 // 34 close: promotional field of 8
  int Variable();              // 35 read a variable (12 items, 30 subtotal, 31 paid of the open coupon)
  int ServiceFlags();          // 38 ISS flags of positions 1-16
  int Truncation();            // 39 truncate (0) or round (1)
  int VoucherName();           // 40 name of voucher slot2
  int Cheque();                // 57 bank3|amount14|payee|city|dd|month|yyyy|
  int OpenLinked();            // 66 open a linked voucher: payment name16
  int LinkedLine();            // 67 a line of the linked voucher
  int XLines();                // 69 the X reading into mp20fi.ret
};

int Cmd::OpenCoupon() { return fields(0) ? Code(sim.OpenCoupon()) : kMalformed; }

int Cmd::ReductionZ() { return fields(0) ? Code(sim.ReductionZ(false)) : kMalformed; }

int Cmd::ReadingX() { return fields(0) ? Code(sim.ReadingX(false)) : kMalformed; }

// The first field takes four digits; a second field of "1" programs an 'S' rate, and "0" or no
// second field programs a 'T' rate. For example, "1800|1" gives an 'S' rate of 1800.
int Cmd::ProgramRate() {
  int64_t h;
  if (f.empty() || f.size() > 2 || !Digits(f[0], 4, &h)) return kMalformed;
  if (f.size() == 2 && f[1] != "0" && f[1] != "1") return kMalformed;
  return Code(sim.ProgramRate(f.size() == 2 && f[1] == "1" ? 'S' : 'T', static_cast<int>(h)));
}

int Cmd::Memory() {
  int64_t from, to;
  // The range takes four digits per end. "R" writes the records to the reply file and "I" prints
  // them.
  if (!fields(3) || !Digits(f[0], 4, &from) || !Digits(f[1], 4, &to) || (f[2] != "R" && f[2] != "I")) return kMalformed;
  std::vector<ZRecord> z;
  Err e = sim.MemoryByReductions(static_cast<int>(from), static_cast<int>(to), &z);
  // A refused range returns before anything is printed or written.
  if (e != Err::None) return Code(e);
  if (f[2] == "I") return Code(sim.PrintMemory(z));
  std::string text;
  // One line per record, each ending in CR LF; an empty range writes an empty file.
  for (const ZRecord& r : z) text += sim.ZRecordLine(r) + "\r\n";
  Reply("mp20fi.ret", text);
  return 0;
}

int Cmd::SellItem() {
  // The code takes 1 to 20 characters, the description exactly 29 (padding is trimmed afterwards),
  // and the last field must be "0000".
  if (!fields(6) || f[0].empty() || f[0].size() > 20 || f[1].size() != 29 || f[5] != "0000") return kMalformed;
  ItemIn item;
  item.code = f[0];
  item.description = Trim(f[1]);
  const std::string& rate = f[2];
  // FF, II and NN select the fixed positions; anything else must be two digits from 01 to 16.
  if (rate == "FF")
    item.position = kPosF;
  else if (rate == "II")
    item.position = kPosI;
  else if (rate == "NN")
    item.position = kPosN;
  else {
    int64_t p;
    if (!Digits(rate, 2, &p) || p < 1 || p > 16) return kMalformed;
    item.position = static_cast<int>(p);
  }
  int64_t q, price;
  // A quantity of four digits counts whole units and one of seven counts thousandths. So "0002"
  // gives 2000 and "0002500" gives 2500. The two widths never overlap.
  if (Digits(f[3], 4, &q))
    item.qty_milli = q * 1000;
  else if (Digits(f[3], 7, &q))
    item.qty_milli = q;
  else
    return kMalformed;
  if (!Digits(f[4], 8, &price)) return kMalformed;
  // The eight-digit price is multiplied by ten: "00001250" becomes 12500.
  item.price_mills = price * 10;
  return Code(sim.SellItem(item));
}

int Cmd::CancelItem() { return fields(0) ? Code(sim.CancelItem(0)) : kMalformed; }

int Cmd::CancelCoupon() {
  if (!fields(0)) return kMalformed;
  // Aborts the coupon if one is open, and otherwise cancels the last one closed.
  return Code(s.doc == Doc::Coupon ? sim.AbortCoupon() : sim.CancelLastCoupon());
}

int Cmd::SwitchDaylightSaving() {
  if (!fields(0)) return kMalformed;
  // Toggles the current setting, so each call flips it back and forth.
  return Code(sim.SetDaylightSaving(!s.daylight_saving));
}

int Cmd::Status() {
  if (!fields(0)) return kMalformed;
  // Five values in this order, with no separators: paper, drawer, cover, document and day state.
  Reply("status.ret", Str(static_cast<int>(s.faults.paper)) + Str(s.drawer_open) + Str(s.faults.cover_open) +
                          Str(static_cast<int>(s.doc)) + Str(static_cast<int>(sim.DayNow())) + "\r\n");
  return 0;
}

int Cmd::Line() {
  // The text must end in LF followed by CR, and that pair is stripped before printing: "ABC\n\r"
  // prints "ABC".
  if (!fields(1) || f[0].size() < 2 || f[0].compare(f[0].size() - 2, 2, "\n\r") != 0) return kMalformed;
  return Code(sim.PrintLine(f[0].substr(0, f[0].size() - 2)));
}

int Cmd::CloseDocument() { return fields(0) ? Code(sim.CloseDocument({})) : kMalformed; }

// The only argument accepted is the literal "100".
int Cmd::Drawer() { return fields(1) && f[0] == "100" ? Code(sim.OpenDrawer()) : kMalformed; }

int Cmd::Voucher() {
  int64_t v;
  // Needs a name that is not blank and a 14-digit amount.
  if ((f.size() != 2 && f.size() != 3) || Trim(f[0]).empty() || !Digits(f[1], 14, &v)) return kMalformed;
  Err e = sim.OpenNonFiscal(f[0]);
  // The amount is registered only if the voucher opened, so a refused open returns its own error.
  if (e == Err::None) e = sim.NonFiscalValue(f[0], v);
  return Code(e);
}

int Cmd::Rates() {
  if (!fields(0)) return kMalformed;
  // A two-digit count, then four digits per rate. Rates 1800 and 700 give "0218000700".
  std::string text = Zeros(static_cast<int64_t>(s.rates.size()), 2);
  for (const Rate& r : s.rates) text += Zeros(r.hundredths, 4);
  Answer(text);
  return 0;
}

int Cmd::CouponNumber() {
  if (!fields(0)) return kMalformed;
  Answer(Zeros(s.coo, 6));
  return 0;
}

int Cmd::CancelItemNumber() {
  int64_t n;
  if (!fields(1) || !Digits(f[0], 4, &n)) return kMalformed;
  // Item "0000" is passed as -1; any other number is passed as it is. Command 13 passes 0 instead.
  return Code(sim.CancelItem(static_cast<int>(n) == 0 ? -1 : static_cast<int>(n)));
}

int Cmd::Adjust() {
  int64_t v;
  // The first field must be 'd' or 'a'. The amount needs at least three characters and must pass
  // ParseDigits at width 13, which is called again to fill v.
  if (!fields(2) || (f[0] != "d" && f[0] != "a") || f[1].size() < 3 || !ParseDigits(f[1], 13)) return kMalformed;
  v = *ParseDigits(f[1], 13);
  // True for 'a' and false for 'd'.
  return Code(sim.AdjustSubtotal(v, f[0] == "a"));
}

int Cmd::Pay() {
  int64_t v;
  // The payment name is exactly 22 padded characters. The trimmed name is both looked up and
  // passed on.
  if (!fields(2) || f[0].size() != 22 || !Digits(f[1], 14, &v)) return kMalformed;
  std::string name = Trim(f[0]);
  return Code(sim.Pay(sim.FindPaymentName(name), name, v));
}

int Cmd::Close() {
  if (!fields(1) || f[0].size() != 8) return kMalformed;
  std::vector<std::string> promo;
  // A field of all blanks means no promotional line; otherwise the eight characters are passed
  // untrimmed.
  if (!Trim(f[0]).empty()) promo.push_back(f[0]);
  return Code(sim.CloseCoupon(promo));
}

int Cmd::Variable() {
  if (!fields(1)) return kMalformed;
  std::string value;
  // "29" answers the ISS flag word as two raw bytes.
  if (f[0] == "29") {
    unsigned w = FlagWord(s);
    unsigned char b1, b2;
    // The "II3" variant stores the reversed word high byte first, and the others store the plain
    // word low byte first. With w = 6, "II3" gives 0x60 0x00 and the others give 0x06 0x00.
    if (s.variant == "II3") {
      unsigned raw = Reverse16(w);
      b1 = static_cast<unsigned char>(raw >> 8);
      b2 = static_cast<unsigned char>(raw & 0xFF);
    } else {
      b1 = static_cast<unsigned char>(w & 0xFF);
      b2 = static_cast<unsigned char>(w >> 8);
    }
    value = {static_cast<char>(b1), static_cast<char>(b2)};
    // The text form (one bit per position, position 1 first) for the models
    // that read the file.
    unsigned raw = Reverse16(w);
    // The file always gets the reversed form, whatever the variant.
    Answer(std::string{static_cast<char>(raw >> 8), static_cast<char>(raw & 0xFF)});
  } else if (f[0] == "17") {
    // One byte: 0x40, plus 4 when daylight saving is on, so 0x44 or 0x40.
    value = std::string(1, static_cast<char>(0x40 | (s.daylight_saving ? 4 : 0)));
    Answer(value);
  } else if (f[0] == "14") {
    value = s.number;
    Answer(value);
  } else if (f[0] == "12" || f[0] == "30" || f[0] == "31") {
    // The open coupon's items registered, its subtotal and what it was paid;
    // zeros with none open.
    const bool aberto = s.doc == Doc::Coupon;
    // "12" gives a four-digit item count; "30" and "31" give 14 digits of the net subtotal or the
    // amount paid.
    if (f[0] == "12")
      value = Zeros(aberto ? static_cast<int64_t>(s.coupon.items.size()) : 0, 4);
    else
      value = Zeros(aberto ? (f[0] == "30" ? s.coupon.Net() : s.coupon.Paid()) : 0, 14);
    Answer(value);
  } else if (f[0] == "0") {
    // The file and the variable tell the same, garbled or not.
    value = g_sim ? Garbled(*g_sim, s.serial) : s.serial;
    WriteFile(InWork("mp20fi.ret"), value + "\r\n");
  } else {
    // Refused before g_variable is touched, so Le_Variaveis keeps returning the previous value.
    return kMalformed;
  }
  // The lock is needed because g_variable is shared by all threads, unlike g_sim, and Le_Variaveis
  // reads it under the same mutex.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_variable = value;
  return 0;
}

int Cmd::ServiceFlags() {
  // Needs exactly 16 characters, all '0' or '1'. Character i sets rate i+1 to 'S' for '1' and 'T'
  // for '0'; positions past the programmed rates are ignored.
  if (!fields(1) || f[0].size() != 16 || f[0].find_first_not_of("01") != std::string::npos) return kMalformed;
  for (size_t i = 0; i < s.rates.size() && i < 16; ++i) s.rates[i].kind = f[0][i] == '1' ? 'S' : 'T';
  return 0;
}

int Cmd::Truncation() {
  if (!fields(1) || (f[0] != "0" && f[0] != "1")) return kMalformed;
  // "0" selects truncation and "1" rounding. The setting changes without going through the
  // simulator.
  s.truncate = f[0] == "0";
  return 0;
}

int Cmd::VoucherName() {
  int64_t i;
  // The slot must pass ParseDigits at width 2; its range and the untrimmed name are left to
  // SetVoucherName.
  if (!fields(2) || !ParseDigits(f[0], 2)) return kMalformed;
  i = *ParseDigits(f[0], 2);
  return Code(sim.SetVoucherName(static_cast<int>(i), f[1]));
}

int Cmd::Cheque() {
  int64_t bank, v;
  // Eight fields: a 3-digit bank, a 14-digit amount, payee, city, a 2-digit day, a non-empty
  // month, a 4-digit year, and a last empty field left by the final '|'.
  if (!fields(8) || !Digits(f[0], 3, &bank) || !Digits(f[1], 14, &v) || f[4].size() != 2 || !AllDigits(f[4]) ||
      f[6].size() != 4 || !AllDigits(f[6]) || f[5].empty() || !f[7].empty())
    return kMalformed;
  // Day, month and year are joined with single spaces.
  return Code(sim.Cheque(static_cast<int>(bank), v, f[2], f[3], f[4] + " " + f[5] + " " + f[6], {}));
}

int Cmd::OpenLinked() {
  // The field needs at least 16 characters, and the name is trimmed before it is looked up.
  if (!fields(1) || f[0].size() < 16) return kMalformed;
  return Code(sim.OpenLinked(Trim(f[0])));
}

int Cmd::LinkedLine() {
  if (!fields(1)) return kMalformed;
  // Allowed only while a linked voucher is open. Unlike command 20, the text is printed as it is,
  // with no line ending required.
  if (s.doc != Doc::Linked) return Code(Err::NoDocument);
  return Code(sim.PrintLine(f[0]));
}

int Cmd::XLines() {
  if (!fields(0)) return kMalformed;
  // Allowed only with no document open. The lines are joined with CR and end with a single CR LF.
  if (s.doc != Doc::None) return Code(Err::DocumentOpen);
  Reply("mp20fi.ret", Join(sim.XReadingLines(), '\r') + "\r\n");
  return 0;
}

using Entry = CommandEntry<const char*, int (Cmd::*)()>;
// The middle flag marks commands that only read; Frame passes its negation to Gate.
const Entry kCommands[] = {
    {"00", false, &Cmd::OpenCoupon},
    {"05", false, &Cmd::ReductionZ},
    {"06", false, &Cmd::ReadingX},
    {"07", false, &Cmd::ProgramRate},
    {"8", false, &Cmd::Memory},
    {"09", false, &Cmd::SellItem},
    {"13", false, &Cmd::CancelItem},
    {"14", false, &Cmd::CancelCoupon},
    {"18", false, &Cmd::SwitchDaylightSaving},
    {"19", true, &Cmd::Status},
    {"20", false, &Cmd::Line},
    {"21", false, &Cmd::CloseDocument},
    {"22", false, &Cmd::Drawer},
    {"25", false, &Cmd::Voucher},
    {"26", true, &Cmd::Rates},
    {"30", true, &Cmd::CouponNumber},
    {"31", false, &Cmd::CancelItemNumber},
    {"32", false, &Cmd::Adjust},
    {"33", false, &Cmd::Pay},
    {"34", false, &Cmd::Close},
    {"35", true, &Cmd::Variable},
    {"38", false, &Cmd::ServiceFlags},
    {"39", false, &Cmd::Truncation},
    {"40", false, &Cmd::VoucherName},
    {"57", false, &Cmd::Cheque},
    {"66", false, &Cmd::OpenLinked},
    {"67", false, &Cmd::LinkedLine},
    {"69", false, &Cmd::XLines},
};

int Frame(Simulator& sim, const std::string& frame) {
  // Five characters is the shortest frame: ESC, '|', one code digit, '|', ESC.
  if (frame.size() < 5 || frame.compare(0, 2, "\x1B|") != 0 || frame.compare(frame.size() - 2, 2, "|\x1B") != 0)
    return kMalformed;
  // Strips both delimiters. For example, ESC "|39|1|" ESC leaves "39|1", which gives code "39" and
  // fields {"1"}.
  std::string inner = frame.substr(2, frame.size() - 4);
  // An ESC inside the frame would be a second frame boundary, so it is refused.
  if (inner.find('\x1B') != std::string::npos) return kMalformed;
  std::vector<std::string> parts = Split(inner, '|');
  const std::string code = parts[0];
  std::vector<std::string> f(parts.begin() + 1, parts.end());
  if (code.empty() || !AllDigits(code)) return kMalformed;
  const Entry* e = FindCommand(kCommands, code);
  // The gate is asked before the unknown-code check, and an unknown code counts as a non-reading
  // command. So a gate refusal wins over kMalformed.
  if (Err g = sim.Gate(!(e && e->reads)); g != Err::None) return Code(g);
  if (!e) return kMalformed;
  Cmd c{sim, sim.state(), f};
  const int r = (c.*e->run)();
  // A lost answer replaces the command's own result with -1, even after its work was done.
  return sim.AnswerLost() ? Code(Err::NoAnswer) : r;
}

}  // namespace

extern "C" int IniPortaStr(const char* port) {
  return Guard(-1, [&] {
    std::string p = FromC(port);
    Simulator sim(kPrinter);
    // Returns 1 for "COM" followed by digits only, such as "COM3", and 0 otherwise, including
    // "COM" alone.
    int code = p.size() > 3 && p.compare(0, 3, "COM") == 0 && AllDigits(p.substr(3)) ? 1 : 0;
    Finish(sim, "IniPortaStr", {p}, Str(code));
    return code;
  });
}

extern "C" int FormataTX(const char* frame) {
  return Guard(-1, [&] {
    std::string f = FromC(frame);
    Simulator sim(kPrinter);
    // Clears g_sim on every way out of this call, including when Frame throws.
    struct Current {
      explicit Current(Simulator* s) { g_sim = s; }
      ~Current() { g_sim = nullptr; }
    } current(&sim);
    int code = Frame(sim, f);
    Finish(sim, "FormataTX", {f}, Str(code));
    return code;
  });
}

extern "C" int FechaPorta_MP20FI32(void) {
  return Guard(0, [&] {
    Simulator sim(kPrinter);
    // Always reports 1; nothing about the port is checked.
    Finish(sim, "FechaPorta", {}, "1");
    return 1;
  });
}

extern "C" int Le_Variaveis(char* buffer) {
  return Guard(-1, [&] {
    std::string value;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      value = g_variable;
    }
    if (buffer) {
      // Copies at most 1007 bytes plus the terminator, so longer values are cut. With a null
      // buffer nothing is copied, but the call is still recorded and returns 0.
      size_t n = value.size() < 1007 ? value.size() : 1007;
      std::memcpy(buffer, value.data(), n);
      buffer[n] = '\0';
    }
    Simulator sim(kPrinter);
    Finish(sim, "Le_Variaveis", {}, value);
    return 0;
  });
}
