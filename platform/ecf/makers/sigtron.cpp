// FS345_32 stand-in: the port, the rate reading and the X reading.
#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/makers/maker_support.h"

using namespace ecfmaker;
using namespace ecfsim;

namespace {
const char kPrinter[] = "FS345_32";
int Code(Err e) { return static_cast<int>(e); }
Err Stub(Simulator&) { return Err::None; }
// Holds the reply text that DAR_LeAliquotas builds and DAR_Resposta hands out. Being thread_local,
// each calling thread sees only its own reply, and the text stays until the next rate reading
// overwrites it.
thread_local std::string g_answer;
}  // namespace

// Accepts only "COM", a port number and exactly ":9600,n,8,1"; for "COM3:9600,n,8,1" the colon is
// at offset 4, so the port digits are the single "3".
extern "C" int DAR_AbreSerial(const char* settings) {
  std::string t = Text(settings);
  return Op(kPrinter, "DAR_AbreSerial", {t}, Code, false, [&](Simulator&) {
    size_t colon = t.find(':');
    bool ok = t.compare(0, 3, "COM") == 0 && colon != std::string::npos && AllDigits(t.substr(3, colon - 3)) &&
              t.substr(colon) == ":9600,n,8,1";
    return ok ? Err::None : Err::InvalidField;
  });
}

extern "C" int DAR_Envia(void) { return Op(kPrinter, "DAR_Envia", {}, Code, false, Stub); }
extern "C" int DAR_FechaSerial(void) { return Op(kPrinter, "DAR_FechaSerial", {}, Code, false, Stub); }
extern "C" int DAR_Status(void) { return Op(kPrinter, "DAR_Status", {}, Code, false, Stub); }

extern "C" int DAR_Resposta(char* buffer, int size) {
  return Guard(Code(Err::NoAnswer), [&] {
    // The last reply is copied into the caller's buffer, cut to size, before the call is logged; a
    // size of zero or less leaves the buffer untouched and only logs.
    if (size > 0) ToBuffer(g_answer, buffer, static_cast<size_t>(size));
    Simulator sim(kPrinter);
    Finish(sim, "DAR_Resposta", {Str(size)}, g_answer);
    return 0;
  });
}

extern "C" int DAR_Erro(void) { return Op(kPrinter, "DAR_Erro", {}, Code, false, Stub); }
extern "C" int DAR_AbreCupomFiscal(void) { return Op(kPrinter, "DAR_AbreCupomFiscal", {}, Code, false, Stub); }

// Only kind 0 is read. Each programmed rate becomes its kind letter and four-digit hundredths, so
// a 'T' rate of 1800 adds "T1800".
extern "C" int DAR_LeAliquotas(int kind) {
  return Op(kPrinter, "DAR_LeAliquotas", {Str(kind)}, Code, false, [&](Simulator& sim) {
    if (kind != 0) return Err::InvalidField;
    g_answer.clear();
    for (const Rate& r : sim.state().rates) g_answer += std::string(1, r.kind) + Zeros(r.hundredths, 4);
    return Err::None;
  });
}

extern "C" int DAR_LeituraX(int kind) {
  return Op(kPrinter, "DAR_LeituraX", {Str(kind)}, Code, true,
            [&](Simulator& sim) { return kind == 0 ? sim.ReadingX(false) : Err::InvalidField; });
}

extern "C" int DAR_ReducaoZ(void) { return Op(kPrinter, "DAR_ReducaoZ", {}, Code, false, Stub); }
extern "C" int DAR_FechaCupom(void) { return Op(kPrinter, "DAR_FechaCupom", {}, Code, false, Stub); }
extern "C" int DAR_Totaliza(void) { return Op(kPrinter, "DAR_Totaliza", {}, Code, false, Stub); }
