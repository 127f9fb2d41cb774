// ECF4000 stand-in: the twelve functions the fiscal library calls, the rest
// answer 0. There is no item sale through this set.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {
// Printer name that every Simulator in these functions is opened with and that each call is
// journaled under.
const char kPrinter[] = "ECF4000";
// Turns the Err's underlying integer into the result code unchanged, so Err::None returns 0 and no
// translation table is involved.
int Code(Err e) { return static_cast<int>(e); }
// Body for calls that need nothing beyond Op's gate: once the gate passes, the call succeeds and
// changes no state.
Err Stub(Simulator&) { return Err::None; }

// "000000001,00" (or with a point): exactly nine integer digits and two decimals.
bool Amount(const std::string& t, int64_t* cents) {
  // Twelve characters are needed: nine integer digits, a comma or point at index 9, then two
  // decimals. For example, "000000012,34" gives 12 * 100 + 34 = 1234 cents. Any other length or
  // separator is refused before std::stoll runs.
  if (t.size() != 12 || (t[9] != ',' && t[9] != '.') || !AllDigits(t.substr(0, 9)) || !AllDigits(t.substr(10)))
    return false;
  *cents = std::stoll(t.substr(0, 9)) * 100 + std::stoll(t.substr(10));
  return true;
}
}  // namespace

// Defines a no-argument C entry that runs only Op's non-printing gate, so it returns the gate's
// code. #name makes the journal show the entry's own name.
#define ECF_STUB(name) \
  extern "C" int name(void) { return Op(kPrinter, #name, {}, Code, false, Stub); }

// Only checks its arguments: port must be at least 1 and mode 1 or 2. Nothing is stored, so later
// calls are not affected by port or mode.
extern "C" int E4Open(int port, int mode) {
  return Op(kPrinter, "E4Open", {Str(port), Str(mode)}, Code, false,
            [&](Simulator&) { return port >= 1 && (mode == 1 || mode == 2) ? Err::None : Err::InvalidField; });
}
extern "C" int E4Close(void) { return Op(kPrinter, "E4Close", {}, Code, false, Stub); }
ECF_STUB(E4Reset)
ECF_STUB(E4RdData)
ECF_STUB(E4Verao)

extern "C" int E4RedZ(int kind, const char* time_hhmm) {
  std::string t = Text(time_hhmm);
  return Op(kPrinter, "E4RedZ", {Str(kind), t}, Code, true, [&](Simulator& sim) {
    // Needs kind 0 and a four-digit time, for example "2359". The time is checked for form only
    // and is not passed to the reduction.
    return kind == 0 && t.size() == 4 && AllDigits(t) ? sim.ReductionZ(false) : Err::InvalidField;
  });
}

extern "C" int E4IniCup(int kind) {
  return Op(kPrinter, "E4IniCup", {Str(kind)}, Code, true, [&](Simulator& sim) {
    // kind 2 opens a coupon and kind 4 runs an X reading through the same entry; any other kind is
    // InvalidField.
    if (kind == 2) return sim.OpenCoupon();
    if (kind == 4) return sim.ReadingX(false);
    return Err::InvalidField;
  });
}

ECF_STUB(E4IteCF)
ECF_STUB(E4OpeCNF)

extern "C" int E4Print(const char* text) {
  std::string t = Text(text);
  // Lines longer than 48 characters are refused before anything is printed.
  return Op(kPrinter, "E4Print", {t}, Code, true,
            [&](Simulator& sim) { return t.size() <= 48 ? sim.PrintLine(t) : Err::InvalidField; });
}

ECF_STUB(E4DesIt)
ECF_STUB(E4CanIt)

extern "C" int E4DesCup(int kind, const char* amount, const char* label) {
  std::string a = Text(amount), l = Text(label);
  // The label is journaled but not checked here. The false flag makes the adjustment a discount on
  // the subtotal.
  return Op(kPrinter, "E4DesCup", {Str(kind), a, l}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    if (kind != 0 || !Amount(a, &cents)) return Err::InvalidField;
    return sim.AdjustSubtotal(cents, false);
  });
}

extern "C" int E4AcrCup(int kind, const char* amount, const char* label) {
  std::string a = Text(amount), l = Text(label);
  return Op(kPrinter, "E4AcrCup", {Str(kind), a, l}, Code, true, [&](Simulator& sim) {
    int64_t cents;
    // Unlike the discount, a surcharge needs kind 0, a valid amount and the exact label
    // "ACRESCIMO".
    if (kind != 0 || !Amount(a, &cents) || l != "ACRESCIMO") return Err::InvalidField;
    return sim.AdjustSubtotal(cents, true);
  });
}

ECF_STUB(E4TotCup)
ECF_STUB(E4RegPag)
ECF_STUB(E4Troco)
ECF_STUB(E4Cons)

extern "C" int E4FimCup(void) {
  // Closes the coupon with no promotional lines.
  return Op(kPrinter, "E4FimCup", {}, Code, true, [](Simulator& sim) { return sim.CloseCoupon({}); });
}

ECF_STUB(E4InfCup)

extern "C" int E4CanCup(void) {
  // The same entry aborts an open coupon, or cancels the last coupon when none is open.
  return Op(kPrinter, "E4CanCup", {}, Code, true,
            [](Simulator& sim) { return sim.state().doc == Doc::Coupon ? sim.AbortCoupon() : sim.CancelLastCoupon(); });
}

ECF_STUB(E4LMF)
ECF_STUB(E4IniDoc)
ECF_STUB(E4Aut)
ECF_STUB(E4ImpChq)
ECF_STUB(E4FimDoc)

extern "C" int E4InfECF(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6, char* a7, unsigned char what) {
  // Does not go through Op, because it fills several buffers. An exception anywhere inside still
  // returns the NoAnswer code.
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    Err e = sim.Gate(false);
    const State& s = sim.state();
    char* areas[] = {a1, a2, a3, a4, a5, a6, a7};
    // Every buffer is emptied first, so a failed gate leaves seven empty texts and no stale data
    // from the caller.
    for (char* a : areas) ToBuffer("", a, 1008);
    if (e == Err::None) {
      // One answer: garbled as a whole or not at all.
      const bool garbled = sim.TakeCorruptReply();
      // One TakeCorruptReply draw covers all three fields, so either all of them are garbled or
      // none are.
      auto answer = [&](const std::string& t) { return garbled ? std::string("\x01?#") : t; };
      // Only a1, a2 and a7 are filled: the serial, the six-digit counter and the number. a3 to a6
      // stay empty, and `what` is only journaled.
      ToBuffer(answer(s.serial), a1, 1008);
      ToBuffer(answer(Zeros(s.coo, 6)), a2, 1008);
      ToBuffer(answer(s.number), a7, 1008);
    }
    // Commits and journals even when the gate failed.
    Finish(sim, "E4InfECF", {Str(what)}, Str(Code(e)));
    return Code(e);
  });
}

ECF_STUB(E4StaECF)

extern "C" int E4ValAtu(int register_no, char* buffer) {
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    // Registers 20 to 39 map to table indexes 0 to 19; anything outside that range is InvalidField
    // before the gate runs.
    Err e = register_no >= 20 && register_no <= 39 ? sim.Gate(false) : Err::InvalidField;
    std::string value;
    size_t i = static_cast<size_t>(register_no - 20);
    // The index is used only after e is None, which means the register was in range. A register
    // past the programmed table answers an empty value with code 0. For kind 'T' with 1800
    // hundredths the value is "T1800".
    if (e == Err::None && i < sim.state().rates.size())
      value = std::string(1, sim.state().rates[i].kind) + Zeros(sim.state().rates[i].hundredths, 4);
    ToBuffer(value, buffer, 1008);
    Finish(sim, "E4ValAtu", {Str(register_no)}, Str(Code(e)) + " " + value);
    return Code(e);
  });
}

ECF_STUB(E4ValRed)
ECF_STUB(E4ValImp)
ECF_STUB(E4RPCria)
ECF_STUB(E4RPPrim)
ECF_STUB(E4RPProx)

extern "C" int E4OpenGv(void) {
  // Opening the drawer passes the non-printing gate.
  return Op(kPrinter, "E4OpenGv", {}, Code, false, [](Simulator& sim) { return sim.OpenDrawer(); });
}

ECF_STUB(E4StatGv)
ECF_STUB(E4CnfKit)
