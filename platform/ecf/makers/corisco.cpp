// ECFCOM32 stand-in: ESC + code + params handed over as a counted text; the
// answer (data + ETX) is fetched with efQtdRxBuf / eRecebeString.
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {

// Simulates a fiscal printer library that takes each command as a counted text and hands the
// answer back through a receive buffer. eEnviaString checks the text's length, asks the
// simulator's gate, and runs Command. It stores the reply in the thread's g_rx together with a
// ready time set by the fault delay. efQtdRxBuf reports the reply's size once that time has
// passed, and eRecebeString hands it over once and empties it. The other entry points check only
// their arguments or record the call.
const char kPrinter[] = "ECFCOM32";
const char kEtx = '\x03';

// The Err's number is returned unchanged, so 0 means accepted.
int Code(Err e) { return static_cast<int>(e); }

// The answer waiting in the receive buffer, and when it arrives.
struct Pending {
  std::string data;
  std::chrono::steady_clock::time_point ready;
};
thread_local Pending g_rx;

// Both take a yyyymmdd number; DateText rearranges it as dd/mm/yyyy.
std::string Date8(int yyyymmdd) { return Zeros(yyyymmdd, 8); }
std::string DateText(int yyyymmdd) {
  return Zeros(yyyymmdd % 100, 2) + "/" + Zeros(yyyymmdd / 100 % 100, 2) + "/" + Zeros(yyyymmdd / 10000, 4);
}

// The n-th rate (1-based) of a kind.
const Rate* NthRate(const State& s, char kind, int n) {
  // Only rates of the given kind count toward n. An n of 0, or one past the last rate of that
  // kind, gives null.
  for (const Rate& r : s.rates)
    if (r.kind == kind && --n == 0) return &r;
  return nullptr;
}

Err Command(Simulator& sim, const std::string& frame, std::string* reply) {
  if (frame.size() < 2 || frame[0] != '\x1B') return Err::InvalidField;
  State& s = sim.state();
  if (frame[1] == 'E' && frame.size() == 2) {  // state: "0" the day waits to be opened
    *reply = std::string(s.day == DayState::Open && s.day_date == sim.Today() ? "1" : "0") + kEtx;
    return Err::None;
  }
  // 'E' and 'K' are the only two-byte commands; every other command has a two-character code after
  // ESC.
  if (frame[1] == 'K' && frame.size() == 2) return sim.OpenDrawer();
  if (frame.size() < 3) return Err::InvalidField;
  const std::string code = frame.substr(1, 2), p = frame.substr(3);
  if (code == "0V") return p.empty() ? sim.OpenCoupon() : Err::InvalidField;
  if (code == "0C") {
    // 'D' cancels the last coupon and 'C' aborts the open one.
    if (p == "D") return sim.CancelLastCoupon();
    if (p == "C") return sim.AbortCoupon();
    return Err::InvalidField;
  }
  if (code == "0L") return sim.PrintLine(p);
  if (code == "2P" || code == "2Y") {
    if (!p.empty()) return Err::InvalidField;
    *reply = std::string("1") + kEtx;
    return Err::None;
  }
  if (code == "4T") {  // the date of the last day opened
    if (p != "24") return Err::InvalidField;
    // With no day date recorded (0), the answer falls back to Today() - 1.
    int last = s.day_date ? s.day_date : sim.Today() - 1;
    *reply = "D" + Date8(last) + kEtx;
    return Err::None;
  }
  if (code == "4D") {
    if (!p.empty()) return Err::InvalidField;
    *reply = "D" + DateText(sim.Today()) + kEtx;
    return Err::None;
  }
  if (code == "3p") return p == "1" ? Err::None : Err::InvalidField;
  if (code == "1A") return p.empty() ? sim.StartDay("") : Err::InvalidField;
  if (code == "1F") return p == "}" ? sim.ReductionZ(false) : Err::InvalidField;
  if (code == "1X") return p == "}" ? sim.ReadingX(false) : Err::InvalidField;
  if (code == "3I" || code == "3i") {  // "Lnn": the nn-th ICMS / ISS rate
    // Takes "L" and two digits: "L02" asks for the second rate of the kind, 'T' for "3I" and 'S'
    // for "3i". A missing rate answers ETX alone.
    auto n = p.size() == 3 && p[0] == 'L' ? ParseDigits(p.substr(1), 2) : std::nullopt;
    if (!n) return Err::InvalidField;
    const Rate* r = NthRate(s, code == "3I" ? 'T' : 'S', static_cast<int>(*n));
    *reply = r ? "L" + Zeros(r->hundredths, 4) + kEtx : std::string(1, kEtx);
    return Err::None;
  }
  if (code == "3N" || code == "3P") {  // C r: clear slot r; E r name CR: name it
    // The slot is a single digit, 0 to 9.
    if (p.size() < 2 || (p[0] != 'C' && p[0] != 'E') || p[1] < '0' || p[1] > '9') return Err::InvalidField;
    int slot = p[1] - '0';
    std::string name;
    if (p[0] == 'E') {
      if (p.back() != '\r') return Err::InvalidField;
      // For 'E', the trailing CR is dropped: "E3CASH\r" names slot 3 "CASH". Control characters in
      // the name are refused.
      name = p.substr(2, p.size() - 3);
      for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return Err::InvalidField;
    } else if (p.size() != 2) {
      return Err::InvalidField;
    }
    if (code == "3N") return sim.SetVoucherName(slot, name);
    // Payment slot 0 is accepted and nothing is changed.
    return slot == 0 ? Err::None : sim.SetPaymentName(slot, name);
  }
  return Err::InvalidField;
}

Err Stub(Simulator&) { return Err::None; }

}  // namespace

extern "C" int eEnviaString(const char* const* text) {
  return Guard(Code(Err::NoAnswer), [&] {
    Simulator sim(kPrinter);
    std::string frame;
    bool counted = false;
    if (text && *text) {
      // The length sits 4 bytes before the first character.
      int32_t len;
      // The 32-bit length is read from the four bytes before the first character.
      std::memcpy(&len, *text - 4, sizeof len);
      // the text's own end first: a count larger than the text must not be read past it
      if (len >= 0 && len < 4096 && strnlen(*text, 4096) == static_cast<size_t>(len)) {
        frame.assign(*text, static_cast<size_t>(len));
        counted = true;
      }
    }
    std::string reply;
    // A slow printer: the answer arrives after the delay, the send returns at once.
    Err e = counted ? sim.Gate(true, false) : Err::InvalidField;
    if (e == Err::None) e = Command(sim, frame, &reply);
    if (sim.AnswerLost()) e = Err::NoAnswer;
    // An answer that did not arrive leaves nothing to receive. Other errors answer NAK ETX, and
    // success without data answers "0" ETX.
    if (e == Err::NoAnswer)
      reply.clear();
    else if (e != Err::None)
      reply = std::string("\x15") + kEtx;
    else if (reply.empty())
      reply = std::string("0") + kEtx;
    g_rx.data = reply;
    // A zero delay makes the answer available at once.
    g_rx.ready = std::chrono::steady_clock::now() + std::chrono::milliseconds(sim.state().faults.delay_ms);
    Finish(sim, "eEnviaString", {frame}, Str(Code(e)) + " " + reply);
    return Code(e);
  });
}

extern "C" int eAbrePorta(int port, int mode, int flags) {
  // Accepts only a non-negative port with mode 3 and flags 0.
  return Op(kPrinter, "eAbrePorta", {Str(port), Str(mode), Str(flags)}, Code, false,
            [&](Simulator&) { return port >= 0 && mode == 3 && flags == 0 ? Err::None : Err::InvalidField; });
}

extern "C" int eRecebeString(char* buffer, short* count) {
  return Guard(Code(Err::NoAnswer), [&] {
    // Before the ready time, nothing is handed out and the answer stays waiting. Once handed out,
    // it is cleared, so a second call gets nothing.
    std::string data = std::chrono::steady_clock::now() >= g_rx.ready ? g_rx.data : std::string();
    if (!data.empty()) g_rx.data.clear();
    // At most 512 bytes are copied, and count gets the number copied.
    size_t n = data.size() < 512 ? data.size() : 512;
    if (buffer) std::memcpy(buffer, data.data(), n);
    if (count) *count = static_cast<short>(n);
    Simulator sim(kPrinter);
    Finish(sim, "eRecebeString", {}, data);
    return 0;
  });
}

extern "C" int eFechaPorta(void) { return Op(kPrinter, "eFechaPorta", {}, Code, false, Stub); }
extern "C" int eHouveEtx(void) { return Op(kPrinter, "eHouveEtx", {}, Code, false, Stub); }

extern "C" int eLimpafEtx(void) {
  // Drops the waiting answer; the default ready time has already passed, so efQtdRxBuf then
  // reports 0.
  g_rx = Pending{};
  return 0;
}

extern "C" int efQtdRxBuf(void) {
  return Guard(0, [&] {
    // Reports 0 until the answer's ready time, then the answer's full length.
    if (std::chrono::steady_clock::now() < g_rx.ready) return 0;
    return static_cast<int>(g_rx.data.size());
  });
}

extern "C" int ePegaTimeoutDeTransmissao(void) {
  return Op(kPrinter, "ePegaTimeoutDeTransmissao", {}, Code, false, Stub);
}
