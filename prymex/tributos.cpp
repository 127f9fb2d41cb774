// Tax rates, payment-method and voucher-type names.
#include <cstring>
#include <fstream>

#include "platform/rtl/codepage.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
char gLerBuf[kBuf], gConsultaBuf[kBuf];

bool SchalterModel() { return Fam() == Family::Schalter; }

// Bematech flag word from Le_Variaveis' first two bytes.
uint16_t FlagWord(const unsigned char* b, bool ii3) {
  if (!ii3) return static_cast<uint16_t>(b[0] | (b[1] << 8));
  const uint16_t w = static_cast<uint16_t>((b[0] << 8) | b[1]);
  uint16_t r = 0;
  for (int k = 0; k < 16; ++k)
    if (w & (1u << k)) r |= static_cast<uint16_t>(1u << (15 - k));
  return r;
}
}  // namespace

std::string lerTributosTexto() {
  auto& s = St();
  auto& fn = s.fn;
  std::string t;
  switch (Fam()) {
    case Family::NCR: {
      std::string reply;
      if (auto r = Ncr("40", &reply)) SetError(*r), t = reply;
      break;
    }
    case Family::Bematech: {
      auto r = Bema("35", {"29"});
      if (!r) break;
      SetError(*r);
      if (*r != 0) break;
      std::string prefix;
      if (Is("BEMATECH_IIM")) {
        auto l = FirstLine("mp20fi.ret");
        if (!l) return "Erro ao ler arquivo";
        WriteFile("tavro.log", *l + "\r\n");
        unsigned char b0 = l->size() > 0 ? (*l)[0] : 0, b1 = l->size() > 1 ? (*l)[1] : 0;
        prefix = byteEmBits(b0) + byteEmBits(b1);
        for (auto& c : prefix) c = c == '0' ? 'T' : 'S';
      } else {
        unsigned char vars[kBuf] = {};
        if (!Call(fn.Le_Variaveis, reinterpret_cast<char*>(vars))) break;
        prefix = Pic(FlagWord(vars, Is("BEMATECH_II3")), 5);
      }
      // Then the rate values.
      auto r2 = Bema("26");
      if (!r2) break;
      SetError(*r2);
      if (*r2 != 0) break;
      auto values = FirstLine("mp20fi.ret");
      if (!values) return "Erro ao ler arquivo";
      if (Is("BEMATECH_IIM")) AppendLine("tavro.log", *values);
      t = prefix + *values;
      break;
    }
    case Family::Sweda:
      t = Trim(Copy(EnviaSwedaDireto("293"), 49, 28));
      t += Trim(Copy(EnviaSwedaDireto("294"), 8, 49));
      break;
    case Family::Schalter:
      if (!fn.ecfStatusAliquotas) {
        SetError(kFunctionMissing);
        break;
      }
      for (int i = 0; i <= 15; ++i) {
        const char* p = fn.ecfStatusAliquotas(i);
        const std::string a = p ? std::string(p) : std::string();
        if (a.size() >= 2 && (a[1] == 'T' || a[1] == 'S')) t += Copy(a, 2, 3) + Copy(a, 6, 2);
      }
      break;
    case Family::Sigtron: {
      auto r = CallE(fn.DAR_LeAliquotas, 0);
      if (r && *r == 0 && fn.DAR_Resposta) {
        char buf[kBuf] = {};
        fn.DAR_Resposta(buf, kBuf);
        WriteFile("sigtron.log", std::string(buf, strnlen(buf, kBuf)));
      }
      break;
    }
    case Family::Elgin:
      for (int reg = 16; reg <= 30; ++reg) {
        if (!CallE(fn.EcfPar, Pic(reg, 2).c_str())) break;
        char buf[kBuf] = {};
        if (!Call(fn.ObtemRetorno, buf)) break;
        t += "T" + std::string(buf, strnlen(buf, 4));
      }
      break;
    case Family::Zanthus: {
      if (!fn.ZAPIF) {
        SetError(kFunctionMissing);
        break;
      }
      char a[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(49, "", a, 200, e, x);
      std::string first(a, strnlen(a, kBuf));
      char b[1024] = {};
      memset(e, 0, sizeof e);
      fn.ZAPIF(46, "", b, 200, e, x);
      std::string second(b, strnlen(b, kBuf));
      t = first + second;
      if (t.empty()) {
        t = "Erro ao acessar impressora";
        SetError(-1);
      }
      break;
    }
    case Family::Urano:
      for (int reg = 34; reg <= 40; ++reg) {
        char buf[kBuf] = {};
        auto r = CallE(fn.ecf_LeRegistrador, SText(std::to_string(reg)), buf);
        if (!r) break;
        if (*r == 33) t += "T" + std::string(buf, strnlen(buf, 4));
      }
      break;
    case Family::Yanco:
      s.yancoData.clear();
      SetError(comandoYanco("2E", ""));
      t = s.yancoData == "54" ? std::string() : s.yancoData;
      break;
    case Family::Itautec:
      for (int k = 20; k <= 39; ++k) {
        char buf[kBuf] = {};
        if (!CallE(fn.E4ValAtu, k, buf)) break;
        t += std::string(buf, strnlen(buf, kBuf));
      }
      WriteFile("bematech.log", t + "\r\n");
      break;
    case Family::Corisco:
      for (int n = 1; n <= 20; ++n) {
        const int r = comandoCorisco("3I", "L" + Pic(n, 2));
        SetError(r);
        if (r != 0) continue;
        if (s.lastReply.size() < 3) break;
        t += "T" + s.lastReply.substr(1, s.lastReply.size() - 2);
      }
      for (int n = 1; n <= 10; ++n) {
        const int r = comandoCorisco("3i", "L" + Pic(n, 2));
        SetError(r);
        if (r != 0) break;
        if (s.lastReply.size() > 2) t += "S" + s.lastReply.substr(1, s.lastReply.size() - 2);
      }
      break;
    default: break;
  }
  if (t.size() > kBuf - 1) t.resize(kBuf - 1);
  return t;
}

void avaliarTributosImpl() {
  auto& s = St();
  for (int i = 1; i <= 16; ++i) s.rates[i] = RateEntry{};
  if (SchalterModel()) s.rates[0] = RateEntry{};
  s.rates[17] = {'F', ""};
  s.rates[18] = {'I', ""};
  s.rates[19] = {'N', ""};
  if (!HasModel()) {
    NoModel("Erro ao avaliar tributos");
    return;
  }
  std::string t = lerTributosTexto();
  if (t.size() > 255) t.resize(255);
  ParseTributos(t);
}

void ParseTributos(const std::string& t) {
  auto& s = St();
  int pos = SchalterModel() ? 0 : 1;
  const int first = pos;
  auto put = [&](char kind, const std::string& digits) {
    if (pos > 16) return;
    s.rates[pos] = {kind, digits};
    s.rateCount = static_cast<uint8_t>(pos);
    ++pos;
  };
  long long n = 0;
  switch (Fam()) {
    case Family::NCR: {
      size_t b = 0;
      while (b <= t.size()) {
        size_t e = t.find('\\', b);
        if (e == std::string::npos) e = t.size();
        const std::string f = t.substr(b, e - b);
        if (f.size() >= 5 && (f[0] == 'T' || f[0] == 'S')) put(f[0], f.substr(1, 4));
        b = e + 1;
      }
      break;
    }
    case Family::Bematech:
      if (Is("BEMATECH_IIM")) {
        if (t.size() < 18 || !ToInt(t.substr(16, 2), n)) break;
        for (int i = 0; i < n && i < 16 && 18 + 4 * i + 4 <= static_cast<int>(t.size()); ++i)
          put(t[i], t.substr(18 + 4 * i, 4));
      } else {
        long long word = 0;
        if (t.size() < 7 || !ToInt(t.substr(0, 5), word) || !ToInt(t.substr(5, 2), n)) break;
        for (int i = 1; i <= n && i <= 16 && 7 + 4 * i <= static_cast<int>(t.size()); ++i)
          put((word >> (i - 1)) & 1 ? 'S' : 'T', t.substr(7 + 4 * (i - 1), 4));
      }
      break;
    case Family::Sweda:
      for (size_t i = 0; i + 7 <= t.size(); i += 7) {
        long long reg = 0;
        ToInt(t.substr(i + 1, 2), reg);
        if (pos <= 16) s.swedaRegister[pos] = static_cast<uint8_t>(reg);
        put(t[i], t.substr(i + 3, 4));
      }
      break;
    case Family::Zanthus: {
      size_t i = 0;
      while (i < t.size() && t[i] == '\\') ++i;
      if (i >= t.size()) break;
      const bool icForm = t[i] == 'I';
      if (!icForm && t[i] != 'T' && t[i] != 'S') break;
      while (i < t.size()) {
        if (icForm) {
          const bool ic = t.compare(i, 2, "IC") == 0;
          const size_t d = i + (ic ? 6 : 5);
          if (d + 4 > t.size()) break;
          put(ic ? 'T' : 'S', t.substr(d, 4));
          i = d + 4;
        } else {
          if (i + 8 > t.size()) break;
          put(t[i] == 'T' ? 'T' : 'S', t.substr(i + 4, 4));
          i += 8;
        }
        // Whatever follows up to the next entry belongs to this one.
        while (i < t.size() && t[i] != '\\') ++i;
        while (i < t.size() && t[i] == '\\') ++i;
      }
      break;
    }
    case Family::Yanco:
    case Family::Elgin:
    case Family::Urano:
    case Family::Schalter:
      for (size_t i = 0; i + 5 <= t.size() && (t[i] == 'T' || t[i] == 'S'); i += 5) put(t[i], t.substr(i + 1, 4));
      break;
    default: return;  // Corisco, Sigtron, Itautec: no entry, count kept
  }
  if (pos == first) s.rateCount = 0;
}

int posicaoAliquota(const std::string& aliquota, int ocorrencia) {
  const auto& s = St();
  if (aliquota.empty()) return -1;
  const int want = ocorrencia == 0 ? 1 : ocorrencia;
  const char kind = aliquota[0];
  const std::string digits = Copy(aliquota, 2, 4);
  int seen = 0;
  for (int p = SchalterModel() ? 0 : 1; p <= 20; ++p)
    if (s.rates[p].kind == kind && s.rates[p].digits == digits && ++seen == want) return p;
  return -1;
}

namespace {
// Names of slots 1..last joined by '\' (NCR) or each padded to 15 (Sweda, Yanco).
std::string Joined(const std::string* names, int last) {
  std::string c;
  for (int i = 1; i <= last; ++i) c += (i > 1 ? "\\" : "") + San(names[i]);
  return c;
}
std::string Padded15(const std::string* names, int last) {
  std::string p;
  for (int i = 1; i <= last; ++i) p += campoTexto(San(names[i]), 15, "D");
  return p;
}
// Corisco programs slots 0-9: clear, then enter each name.
void CoriscoNames(const std::string& code, const std::string* names) {
  for (int r = 0; r <= 9; ++r) {
    SetError(comandoCorisco(code, "C" + std::to_string(r)));
    SetError(comandoCorisco(code, "E" + std::to_string(r) + San(names[r]) + "\r"));
  }
}
}  // namespace

void atualizaTipoCNFImpl() {
  auto& s = St();
  auto& fn = s.fn;
  auto name = [&](int i) { return San(s.cnfNames[i]); };
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("85" + Joined(s.cnfNames, 10))) SetError(*r);
      break;
    case Family::Bematech:
      for (int i = 1; i <= 10; ++i)
        if (!s.cnfNames[i].empty())
          if (auto r = Bema("40", {std::to_string(i), name(i)})) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("38", Padded15(s.cnfNames, 10))); break;
    case Family::Schalter:
      for (int i = 1; i <= 10; ++i)
        if (!s.cnfNames[i].empty())
          CallE(fn.ecfProgNFComprov, SText(Pic(i, 2)), SText(name(i)), SText("N"), SText("N"), SText("N"),
                SText("S"), SText("N"), SText("0"));
      break;
    case Family::Zanthus:
      for (int i = 1; i <= 10; ++i)
        if (!s.cnfNames[i].empty()) comandoZanthus(93, ZParams({Pic(i, 2), name(i), "+"}));
      break;
    case Family::Urano:
      for (int i = 1; i <= 10; ++i)
        if (!s.cnfNames[i].empty())
          CallE(fn.ecf_CargaNaoVinculado, SText(Pic(i, 2)), SText(campoTexto(name(i), 30, "D")));
      break;
    case Family::Yanco:
      for (int i = 1; i <= 10; ++i)
        if (!s.cnfNames[i].empty()) SetError(comandoYanco("10", std::to_string(i % 10) + campoTexto(name(i), 15, "D")));
      break;
    case Family::Corisco: CoriscoNames("3N", s.cnfNames); break;
    default: break;
  }
}

void atualizaCondicaoPagamentoImpl() {
  auto& s = St();
  auto& fn = s.fn;
  auto name = [&](int i) { return San(s.payNames[i]); };
  switch (Fam()) {
    case Family::NCR:
      if (Is("NCR_II"))
        if (auto r = Ncr("88" + Joined(s.payNames, 15))) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("39", Padded15(s.payNames, 10))); break;
    case Family::Schalter:
      for (int i = 1; i <= 15; ++i)
        if (!s.payNames[i].empty()) CallE(fn.ecfPayPatterns, SText(Pic(i, 2)), name(i).c_str());
      break;
    case Family::Elgin:
      for (int i = 1; i <= 15; ++i) CallE(fn.ProgramaLegenda, Pic(i, 2).c_str(), name(i).c_str());
      break;
    case Family::Zanthus:
      for (int i = 1; i <= 15; ++i) comandoZanthus(92, ZParams({Pic(i, 2), name(i)}));
      break;
    case Family::Urano:
      for (int i = 1; i <= 10; ++i) CallE(fn.ecf_FormaPagamento, SText(Pic(i, 2)), SText(name(i)));
      break;
    case Family::Yanco: SetError(comandoYanco("0E", Padded15(s.payNames, 15))); break;
    case Family::Corisco: CoriscoNames("3P", s.payNames); break;
    default: break;
  }
}

namespace {
void CadastraTributo(const std::string& aliquota) {
  auto& s = St();
  auto& fn = s.fn;
  avaliarTributosImpl();
  if (!HasModel()) {
    NoModel("Erro ao cadastrar tributo");
    return;
  }
  const Family f = Fam();
  if (posicaoAliquota(aliquota, 1) != -1 && f != Family::Bematech) return;
  const char kind = aliquota.empty() ? ' ' : aliquota[0];
  const std::string digits = Copy(aliquota, 2, 4);
  auto excedido = [] { ShowError("Erro ao cadastrar tributo. Número de alíquotas excedido."); };
  switch (f) {
    case Family::NCR: {
      if (Is("NCR_I") && kind != 'T') {
        ShowError("Erro ao cadastrar tributo. Aliquota não suportada pela impressora.");
        return;
      }
      if (s.rateCount >= 9) return excedido();
      s.rateCount++;
      s.rates[s.rateCount] = {kind, digits};
      std::string c = "94";
      for (int p = 1; p <= 9; ++p) {
        const auto& e = s.rates[p];
        const std::string d = e.digits.empty() ? "0000" : e.digits;
        c += (p > 1 ? "\\" : "") + (Is("NCR_II") ? std::string(1, e.kind == ' ' ? 'T' : e.kind) + d : d);
      }
      auto r = Ncr(c);
      if (!r) return;
      SetError(*r);
      if (auto r2 = Ncr("98" + std::string(s.rateCount + 9, '1') + std::string(9 - s.rateCount, '0') +
                        "0000000001110000"))
        SetError(*r2);
      break;
    }
    case Family::Bematech: {
      if (s.rateCount >= 16) return excedido();
      s.rates[s.rateCount + 1] = {kind, digits};
      if (!Is("BEMATECH_I")) {
        if (auto r = Bema("07", {digits, kind == 'S' ? "1" : "0"})) SetError(*r);
      } else {
        auto r = Bema("07", {digits});
        if (!r) return;
        SetError(*r);
        std::string flags;
        for (int p = 1; p <= 16; ++p) flags += s.rates[p].kind == 'S' ? '1' : '0';
        if (auto r2 = Bema("38", {flags})) SetError(*r2);
      }
      break;
    }
    case Family::Sweda:
      if (s.rateCount >= 16) return excedido();
      SetError(comandoSweda("33", std::string(1, kind) + Pic(s.rateCount + 1, 2) + digits));
      break;
    case Family::Schalter: {
      const int p = s.rateCount + 1;
      if (p > 15) return excedido();
      s.rateCount = static_cast<uint8_t>(p);
      s.rates[p] = {kind, digits};
      if (SchalterVersion() == '3')
        CallE(fn.ecfCargaAliqSelect, SText(Pic(p, 2)), SText(std::string(1, kind)), SText(digits));
      else
        CallE(fn.ecfCargaTabAliq, p, SText(digits));
      break;
    }
    case Family::Zanthus:
      comandoZanthus(91, ZParams({San(aliquota), San(digits)}));
      avaliarTributosImpl();
      break;
    case Family::Urano: {
      if (s.rateCount >= 16) return excedido();
      s.rateCount++;
      s.rates[s.rateCount] = {kind, digits};
      for (int p = 1; p <= 7; ++p) CallE(fn.ecf_CargaAliquota, SText(Pic(p - 1, 2)), SText(s.rates[p].digits));
      break;
    }
    case Family::Yanco: {
      if (s.rateCount >= 13) return excedido();
      s.rateCount++;
      s.rates[s.rateCount] = {kind, digits};
      std::string p;
      for (int i = 1; i <= 13; ++i) p += std::string(1, s.rates[i].kind) + s.rates[i].digits;
      SetError(comandoYanco("04", San(p)));
      break;
    }
    default: break;
  }
}

std::string ConsultaTexto(bool withHeader) {
  avaliarTributosImpl();
  if (!HasModel()) return {};
  const auto& s = St();
  const int first = SchalterModel() ? 0 : 1;
  const int n = s.rateCount + (SchalterModel() ? 1 : 0);
  std::string t = withHeader ? "Consulta de Tributos: " + std::to_string(n) : "";
  for (int p = first; p < first + n && p <= 20; ++p)
    t += (withHeader ? "\n\r" : "") + std::string(1, s.rates[p].kind) + s.rates[p].digits;
  if (t.size() > kBuf) t.resize(kBuf);
  return t;
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" const char* lerTributos() {
  return GuardText(gLerBuf, [] {
    if (!HasModel()) {
      NoModel("Erro na leitura de tributos");
      return std::string();
    }
    return lerTributosTexto();
  });
}

extern "C" void avaliarTributos() { Guard([] { avaliarTributosImpl(); }); }

extern "C" void consultarTributos() {
  Guard([] {
    const std::string t = ConsultaTexto(true);
    if (HasModel()) ShowInfo(rtl::Cp1252ToUtf8(t));
  });
}

extern "C" const char* consultarTributosStr() {
  return GuardText(gConsultaBuf, [] { return ConsultaTexto(false); });
}

extern "C" void cadastraTributo(const char* Aliquota) {
  Guard([&] { CadastraTributo(ArgText(Aliquota)); });
}

extern "C" void configuraCondicaoPagamento(uint8_t Indice, const char* Nome) {
  Guard([&] {
    if (Indice < 1 || Indice > 15) return SetError(kInvalidArgument);
    St().payNames[Indice] = ArgText(Nome);
  });
}

extern "C" void configuraTipoCNF(uint8_t Indice, const char* Nome) {
  Guard([&] {
    if (Indice > 10) return SetError(kInvalidArgument);
    St().cnfNames[Indice] = ArgText(Nome);
  });
}

extern "C" void atualizaTipoCNF() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao atualizar comprovante não fiscal");
    atualizaTipoCNFImpl();
  });
}

extern "C" void atualizaCondicaoPagamento() {
  Guard([] {
    if (!HasModel()) return NoModel("Configura condição de pagamento");
    atualizaCondicaoPagamentoImpl();
  });
}
