// Fiscal day and reports: day start, Z, X, the serial X and the fiscal memory readings.
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

// "dd/mm/yyyy" from a reply holding yyyy at 2-5, mm at 6-7 and dd at 8-9.
std::string dataDaResposta(const std::string& resposta) {
  return Copy(resposta, 8, 2) + "/" + Copy(resposta, 6, 2) + "/" + Copy(resposta, 2, 4);
}

namespace {
// Days since an epoch of a "dd/mm/yyyy" date; false when it is not one.
bool DiaDe(const std::string& ddmmyyyy, long& days) {
  long long d, m, y;
  if (ddmmyyyy.size() < 10 || !ToInt(ddmmyyyy.substr(0, 2), d) || !ToInt(ddmmyyyy.substr(3, 2), m) ||
      !ToInt(ddmmyyyy.substr(6, 4), y) || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  std::tm t{};
  t.tm_mday = static_cast<int>(d);
  t.tm_mon = static_cast<int>(m - 1);
  t.tm_year = static_cast<int>(y - 1900);
  t.tm_hour = 12;
  days = static_cast<long>(timegm(&t) / 86400);
  return true;
}

std::string Hoje(const char* fmt) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char b[16];
  strftime(b, sizeof b, fmt, &t);
  return b;
}

void IniciaDia(const std::string& operadorRaw) {
  auto& s = St();
  avaliarTributosImpl();
  if (HasModel()) atualizaTipoCNFImpl();
  else NoModel("Erro ao atualizar comprovante não fiscal");
  if (!HasModel()) return NoModel("Erro ao inicializar dia");
  const std::string op = Trim(San(operadorRaw));
  const std::string D = std::to_string(s.dst), G = std::to_string(s.managerial);
  switch (Fam()) {
    case Family::NCR:
      if (Is("NCR_I")) {
        if (auto r = Ncr("01" + D + "\\" + op)) SetError(*r);
      } else {
        atualizaCondicaoPagamentoImpl();
        if (auto r = Ncr("01" + D + "\\" + op + "\\" + G)) SetError(*r);
      }
      break;
    case Family::Bematech: {
      WriteFile("mp20fi.ret", "");
      auto r = Bema("35", {"17"});
      if (!r) return;
      SetError(*r);
      if (*r != 0) return;
      auto l = FirstLine("mp20fi.ret");
      if (!l) return SetError(1);
      const int bit = l->empty() ? 0 : (static_cast<unsigned char>((*l)[0]) >> 2) & 1;
      if (bit != (s.dst == 1 ? 1 : 0))
        if (auto r2 = Bema("18")) SetError(*r2);
      break;
    }
    case Family::Sweda: SetError(comandoSweda("36", s.dst == 1 ? "S" : "N")); break;
    case Family::Schalter: atualizaCondicaoPagamentoImpl(); break;
    case Family::Zanthus:
      atualizaCondicaoPagamentoImpl();
      comandoZanthus(90, ZParams({"", s.dst == 1 ? "S" : "N"}));
      comandoZanthus(1, ZParams({G}));
      break;
    case Family::Urano:
      atualizaCondicaoPagamentoImpl();
      // The maker library offers no daylight-saving entry the library could
      // call; report it rather than call an unresolved function.
      if (s.dst != 0) SetError(kFunctionMissing);
      break;
    case Family::Yanco:
      atualizaCondicaoPagamentoImpl();
      comandoYanco("08", D);
      SetError(comandoYanco("12", std::to_string(1 - s.managerial)));
      break;
    case Family::Corisco: {
      atualizaCondicaoPagamentoImpl();
      SetError(comandoCorisco("E", ""));
      if (s.lastReply.rfind("0", 0) != 0) break;
      SetError(comandoCorisco("2P", ""));
      if (s.lastReply.rfind("1", 0) != 0) break;
      SetError(comandoCorisco("4T", "24"));
      const std::string a = dataDaResposta(s.lastReply);
      SetError(comandoCorisco("4D", ""));
      const std::string b = s.lastReply.size() >= 2 ? s.lastReply.substr(1, s.lastReply.size() - 2) : "";
      long da = 0, db = 0;
      if (DiaDe(a, da) && DiaDe(b, db) && db >= da + 1) {
        SetError(comandoCorisco("3p", "1"));
        SetError(comandoCorisco("2Y", ""));
        if (s.lastReply.rfind("1", 0) == 0) SetError(comandoCorisco("1A", ""));
      }
      break;
    }
    default: break;
  }
}

void ReducaoZ() {
  auto& s = St();
  auto& fn = s.fn;
  const std::string G = std::to_string(s.managerial);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr(Is("NCR_I") ? "09" : "09" + G)) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("05")) SetError(*r);
      break;
    case Family::Sweda: {
      const std::string l = s.managerial != 0 ? "S" : "N";
      int r = comandoSweda("14", l);
      if (r != 0) r = comandoSweda("14", l + Hoje("%d%m%y"));
      SetError(r);
      break;
    }
    case Family::Schalter:
      if (s.managerial == 0) CallE(fn.ecfReducaoZ, SText(""));
      else CallE(fn.ecfRZGerencial, SText(""));
      break;
    case Family::Elgin:
      if (!Call(fn.OpenCif)) break;
      CallE(fn.ReducaoZ, 48);
      if (fn.CloseCif) fn.CloseCif();
      break;
    case Family::Zanthus: comandoZanthus(9, ZParams({G})); break;
    case Family::Urano: CallE(fn.ecf_Relatorio_XZ, SText("1")); break;
    case Family::Yanco: SetError(comandoYanco("22", std::to_string(1 - s.managerial))); break;
    case Family::Corisco: SetError(comandoCorisco("1F", "}")); break;
    case Family::Itautec: CallE(fn.E4RedZ, 0, Hoje("%H%M").c_str()); break;
    default: break;
  }
}

void LeituraX() {
  auto& s = St();
  auto& fn = s.fn;
  const std::string G = std::to_string(s.managerial);
  switch (Fam()) {
    case Family::NCR:
      if (Is("NCR_I")) {
        if (auto r = Ncr("70")) SetError(*r);
      } else if (auto r = Ncr("700")) {
        SetError(*r);
        if (*r == 0)
          if (auto r2 = Ncr("190")) SetError(*r2);
      }
      break;
    case Family::Bematech:
      if (auto r = Bema("06")) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("13", s.managerial == 0 ? "N" : "S")); break;
    case Family::Sigtron: CallE(fn.DAR_LeituraX, 0); break;
    case Family::Schalter:
      if (s.managerial == 0) CallE(fn.ecfLeituraX, SText(""));
      else CallE(fn.ecfLXGerencial, SText(""));
      break;
    case Family::Elgin: CallE(fn.LeituraX, s.managerial == 0 ? '0' : '1'); break;
    case Family::Zanthus: comandoZanthus(70, ZParams({G})); break;
    case Family::Urano: CallE(fn.ecf_Relatorio_XZ, SText(s.managerial == 0 ? "0" : "2")); break;
    case Family::Yanco: SetError(comandoYanco("24", std::to_string(1 - s.managerial))); break;
    case Family::Corisco: SetError(comandoCorisco("1X", "}")); break;
    case Family::Itautec: CallE(fn.E4IniCup, 4); break;
    default: break;
  }
}

void LeituraXSerial(char* retorno) {
  auto& fn = St().fn;
  switch (Fam()) {
    case Family::NCR: {
      WriteFile("leituraX.fis", "");
      char reply[kBuf] = {};
      auto r = Call(fn.IF_SendCmd, "38", reply, kBuf);
      if (!r) return;
      SetError(*r);
      WriteFile("leituraX.fis", std::string(reply, strnlen(reply, kBuf)) + "\r\n");
      if (retorno) memcpy(retorno, reply, kBuf);
      break;
    }
    case Family::Bematech:
      if (auto r = Bema("69")) SetError(*r);
      CopyFile("mp20fi.ret", "leituraX.fis");
      if (retorno) memset(retorno, 0, kBuf);
      break;
    case Family::Zanthus: {
      WriteFile("leituraX.fis", "");
      if (!fn.ZAPIF) return SetError(kFunctionMissing);
      char reply[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(48, "", reply, 1024, e, x);
      WriteFile("leituraX.fis", std::string(reply, strnlen(reply, sizeof reply)) + "\r\n");
      if (retorno) memcpy(retorno, reply, kBuf);
      break;
    }
    default: break;
  }
}

long long Numero(const std::string& t) {
  long long n = 0;
  if (!ToInt(t, n)) throw std::invalid_argument("numero");
  return n;
}

void LeituraMemoria(const std::string& ini, const std::string& fim) {
  auto& fn = St().fn;
  switch (Fam()) {
    case Family::NCR: {
      const long long a = Numero(ini), b = Numero(fim);
      WriteFile("memory.fis", "");
      if (!fn.IF_SendCmd) return SetError(kFunctionMissing);
      for (long long n = a; n <= b; ++n) {
        char reply[kBuf] = {};
        SetError(fn.IF_SendCmd(("46" + Pic(n, 4)).c_str(), reply, kBuf));
        AppendLine("memory.fis", std::string(reply, strnlen(reply, kBuf)));
        if (static_cast<unsigned char>(reply[0]) == 255) break;
      }
      break;
    }
    case Family::Bematech:
      if (auto r = Bema("8", {completaZeros(San(ini), 4), completaZeros(San(fim), 4), "R"})) SetError(*r);
      CopyFile("mp20fi.ret", "memory.fis");
      break;
    case Family::Schalter:
      CallE(fn.ecfLeitMemFisc, 4, SText(""), SText(""), static_cast<int>(Numero(ini)), static_cast<int>(Numero(fim)),
            SText("memory.fis"));
      break;
    case Family::Zanthus:
      unlink(WorkPath("memory.fis").c_str());
      comandoZanthus(53, ZParams({"memory.fis", completaZeros(San(ini), 8), completaZeros(San(fim), 8)}));
      break;
    case Family::Urano:
      CallE(fn.ecf_LeECF, SText("3"), SText(ini), SText(fim), SText("3"), SText("memory.fis"));
      break;
    default: break;
  }
}

void LeituraImpressa(const std::string& iniRaw, const std::string& fimRaw) {
  auto& fn = St().fn;
  const std::string ini = San(iniRaw), fim = San(fimRaw);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("66" + completaZeros(ini, 4) + "\\" + completaZeros(fim, 4))) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("8", {completaZeros(ini, 4), completaZeros(fim, 4), "I"})) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("15", completaZeros(ini, 4) + completaZeros(fim, 4))); break;
    case Family::Schalter:
      CallE(fn.ecfLeitMemFisc, 2, SText(""), SText(""), static_cast<int>(Numero(ini)), static_cast<int>(Numero(fim)),
            SText("memory.fis"));
      break;
    case Family::Zanthus: comandoZanthus(71, ZParams({completaZeros(ini, 8), completaZeros(fim, 8)})); break;
    case Family::Urano:
      CallE(fn.ecf_LeECF, SText("1"), SText(ini), SText(fim), SText("3"), SText("memory.fis"));
      break;
    case Family::Yanco:
      SetError(comandoYanco("28", "000000000000" + completaZeros(ini, 4) + completaZeros(fim, 4) + "1"));
      break;
    default: break;
  }
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" void iniciaDia(const char* Operador) {
  Guard([&] { IniciaDia(ArgText(Operador)); });
}

extern "C" void reducaoZ() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao executar redução Z");
    ReducaoZ();
  });
}

extern "C" void leituraX() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao executar leitura X");
    LeituraX();
  });
}

extern "C" void leituraXSerial(char* Retorno) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    LeituraXSerial(Retorno);
  });
}

extern "C" void leituraMemoriaFiscal(const char* Inicio, const char* Fim) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    LeituraMemoria(ArgText(Inicio), ArgText(Fim));
  });
}

extern "C" void leituraImpressaMemoriaFiscal(const char* Inicio, const char* Fim) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    LeituraImpressa(ArgText(Inicio), ArgText(Fim));
  });
}
