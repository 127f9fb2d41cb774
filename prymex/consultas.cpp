// Printer queries: coupon, printer and serial numbers, and named variables.
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
char gCupomBuf[kBuf], gImpressoraBuf[kBuf], gSerieBuf[kBuf], gVariavelBuf[kBuf];

std::string Area(const char* a, size_t n = kBuf) { return std::string(a, strnlen(a, n)); }

// NCR query: the code of the answer is the last error; a part of the reply when 0.
std::string NcrPart(const char* code, size_t pos1, size_t count) {
  std::string reply;
  auto r = Ncr(code, &reply);
  if (!r) return {};
  SetError(*r);
  return *r == 0 ? Copy(reply, pos1, count) : std::string();
}

// Itautec information areas: 0 the serial number, 6 the printer number.
std::string ItautecArea(int k) {
  static char a[7][kBuf];
  for (auto& x : a) x[0] = 0;
  return CallE(St().fn.E4InfECF, a[0], a[1], a[2], a[3], a[4], a[5], a[6], static_cast<unsigned char>(0))
             ? Area(a[k])
             : std::string();
}
}  // namespace

std::string obtemNumeroCupomImpl() {
  auto& s = St();
  auto& fn = s.fn;
  switch (Fam()) {
    case Family::NCR: return NcrPart("30", 2, 6);
    case Family::Bematech: {
      if (access(WorkPath("mp20fi.ret").c_str(), F_OK) != 0) WriteFile("mp20fi.ret", "");
      auto r = Bema("30");
      if (!r) return {};
      SetError(*r);
      if (*r != 0) return {};
      auto l = FirstLine("mp20fi.ret");
      return l && ehNumero(*l) ? *l : std::string();
    }
    case Family::Sweda: {
      if (!s.fn.EnviaComando) return SetError(kFunctionMissing), std::string();
      const std::string reply = EnviaSwedaDireto("271");
      const bool ok = reply.size() >= 2 && reply[1] == '+';
      SetError(ok ? 0 : -1);
      return ok ? Copy(reply, 121, 4) : std::string();
    }
    case Family::Schalter: {
      auto r = Call(fn.ecfStatusCupom, 0);
      return r && *r ? Copy(*r, 6, 6) : std::string();
    }
    case Family::Zanthus: {
      if (!fn.ZAPIF) return SetError(kFunctionMissing), std::string();
      char a[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(57, "", a, 64, e, x);
      const std::string t = Area(a);
      const size_t b1 = t.find('\\');
      const size_t b2 = b1 == std::string::npos ? b1 : t.find('\\', b1 + 1);
      return b2 == std::string::npos ? std::string() : t.substr(b1 + 1, b2 - b1 - 1);
    }
    case Family::Urano: {
      char a[kBuf] = {};
      return CallE(fn.ecf_LeRegistrador, SText("18"), a) ? Area(a) : std::string();
    }
    case Family::Yanco: {
      SetError(comandoYanco("2EC", ""));
      const std::string& d = s.yancoData;
      const long p = static_cast<long>(d.size()) - 4;
      return Copy(d, static_cast<size_t>(p < 1 ? 1 : p), 4);
    }
    default: return {};
  }
}

std::string leVariavelImpl(const std::string& nome) {
  auto& fn = St().fn;
  switch (Fam()) {
    case Family::Bematech: {
      // The name is the command and its field ("35|0"); only ESC would break the frame.
      std::string n;
      for (char c : nome)
        if (static_cast<unsigned char>(c) >= 0x20) n += c;
      if (!Call(fn.FormataTX, (std::string(1, ESC) + "|" + n + "|" + std::string(1, ESC)).c_str())) return {};
      char a[kBuf] = {};
      if (!Call(fn.Le_Variaveis, a)) return {};
      return Area(a);
    }
    case Family::Zanthus: {
      const size_t bar = nome.find('|');
      long long f = 0;
      if (!ToInt(nome.substr(0, bar), f)) return {};
      if (!fn.ZAPIF) return SetError(kFunctionMissing), std::string();
      const std::string params = bar == std::string::npos ? std::string() : nome.substr(bar + 1);
      char a[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(static_cast<int>(f), params.c_str(), a, 1024, e, x);
      return Area(a);
    }
    default: return {};
  }
}

namespace {
std::string NumeroImpressora() {
  auto& s = St();
  auto& fn = s.fn;
  switch (Fam()) {
    case Family::NCR: return NcrPart("37", 6, 4);
    case Family::Bematech: {
      auto r = Bema("35", {"14"});
      if (!r) return {};
      SetError(*r);
      if (*r != 0) return {};
      auto l = FirstLine("mp20fi.ret");
      return l && ehNumero(*l) ? *l : std::string("Erro ao obter numero");
    }
    case Family::Sweda: {
      if (!fn.EnviaComando) return SetError(kFunctionMissing), std::string();
      const std::string reply = EnviaSwedaDireto("273");
      const bool ok = reply.size() >= 2 && reply[1] == '+';
      SetError(ok ? 0 : -1);
      return ok ? Copy(reply, 4, 3) : reply;
    }
    case Family::Schalter: {
      char a[kBuf] = {};
      if (!Call(fn.ecfStatusEquipo, a)) return {};
      const std::string t = Area(a);
      return t.rfind("Err", 0) == 0 ? std::string() : Copy(t, 31, 9);
    }
    case Family::Zanthus: {
      if (!fn.ZAPIF) return SetError(kFunctionMissing), std::string();
      char a[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(52, "", a, 16, e, x);
      return Copy(Area(a), 2, 8);
    }
    case Family::Urano: {
      char a[kBuf] = {};
      return CallE(fn.ecf_LeRegistrador, SText("025"), a) ? Area(a) : std::string();
    }
    case Family::Yanco:
      SetError(comandoYanco("34", "076"));
      return s.yancoData == "54" ? std::string() : s.yancoData;
    case Family::Itautec: return ItautecArea(6);
    default: return {};
  }
}

std::string NumeroSerie() {
  auto& s = St();
  auto& fn = s.fn;
  switch (Fam()) {
    case Family::Yanco: SetError(comandoYanco("34", "079")); return s.yancoData;
    case Family::Bematech: return leVariavelImpl("35|0");
    case Family::Sweda:
      if (!fn.EnviaComando) return SetError(kFunctionMissing), std::string();
      return EnviaSwedaDireto("273");
    case Family::Itautec: return ItautecArea(0);
    default: return {};
  }
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" const char* obtemNumeroCupom() {
  return GuardText(gCupomBuf, [] {
    if (!HasModel()) return NoModel("Erro ao obter o numero do cupom"), std::string();
    return obtemNumeroCupomImpl();
  });
}

extern "C" const char* obtemNumeroImpressora() {
  return GuardText(gImpressoraBuf, [] {
    if (!HasModel()) return NoModel("Erro ao obter o numero da impressora"), std::string();
    return NumeroImpressora();
  });
}

extern "C" const char* obtemNumeroSerie() {
  return GuardText(gSerieBuf, [] {
    if (!HasModel()) return NoModel("Erro ao ler número de série"), std::string();
    return NumeroSerie();
  });
}

extern "C" const char* leVariavel(const char* Nome) {
  return GuardText(gVariavelBuf, [&] { return HasModel() ? leVariavelImpl(ArgText(Nome)) : std::string(); });
}
