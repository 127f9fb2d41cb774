// Printer status as a list of texts.
#include <cstring>

#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {
std::string TextoDoErro();

namespace {
char gStatusBuf[kBuf];

struct Lista {
  std::string t;
  void add(const char* utf8) { t += " | " + Cp(utf8); }
  // Leading separator removed; nothing flagged gives "Status OK" when asked.
  std::string fecha(bool statusOk) {
    if (t.empty() && statusOk) t = " | Status OK";
    return t.size() >= 3 ? t.substr(3) : t;
  }
};

bool At(const std::string& s, size_t pos1, char c) { return s.size() >= pos1 && s[pos1 - 1] == c; }

std::string LerStatus() {
  auto& s = St();
  auto& fn = s.fn;
  Lista l;
  switch (Fam()) {
    case Family::NCR: {
      std::string reply;
      auto r = Ncr("31", &reply);
      if (!r) return {};
      SetError(*r);
      return *r == 0 && ehNumero(reply) ? reply : std::string();
    }
    case Family::Bematech: {
      WriteFile("status.ret", "");
      auto r = Bema("19");
      if (!r) return {};
      SetError(*r);
      if (*r != 0) return "Erro ao acessar impressora";
      auto line = FirstLine("status.ret");
      return line ? *line : std::string("Erro ao ler arquivo");
    }
    case Family::Sweda: {
      if (!fn.EnviaComando) return SetError(kFunctionMissing), std::string();
      const std::string a = EnviaSwedaDireto("22"), b = EnviaSwedaDireto("23"), c = EnviaSwedaDireto("28");
      // A printer that answers nothing is not "Status OK".
      if (a.empty() || b.empty() || c.empty()) l.add("Impressora não responde");
      if (At(a, 3, '0')) l.add("Gaveta aberta");
      auto any = [&](char ch) { return At(b, 4, ch) || At(b, 5, ch) || At(b, 6, ch); };
      if (any('1')) l.add("Impressora off-line");
      if (any('6')) l.add("Timeout de recepção");
      if (any('2')) l.add("Timeout de transmissão");
      if (At(b, 4, '5')) l.add("Sem documento para autenticar");
      if (At(b, 5, '5')) l.add("Sem folha solta presente");
      if (At(b, 6, '5')) l.add("Impressora sem papel");
      if (At(c, 10, 'P')) l.add("Transação pendente");
      else if (At(c, 10, 'E')) l.add("Erro no ultimo comando");
      if (At(c, 20, 'F')) l.add("Necessita redução Z");
      if (At(c, 45, '@')) l.add("Erro na impressora");
      if (At(c, 56, 'S')) l.add("Horário de verão configurado");
      return l.fecha(true);
    }
    case Family::Schalter: {
      auto r = Call(fn.ecfStatusImp);
      if (!r || !*r) return {};
      const std::string t = *r;
      long long n = 0;
      if (!ToInt(Copy(t, 3, 3), n)) return {};
      static const std::pair<int, const char*> kStates[] = {
          {0, "Impressora livre"},        {65, "Em venda"},
          {83, "Memória não inicializada"}, {84, "Erro na memória fiscal"},
          {85, "Perda de memória RAM"},    {90, "Cupom fiscal aberto"},
          {99, "Em intervenção técnica"},  {100, "Em período de venda"},
          {109, "Erro irrecuperável"},     {113, "Necessita redução Z"},
          {115, "Redução Z já realizada"}, {122, "Relatório não fiscal"},
          {123, "Em pagamento"},           {124, "Em linha comercial"}};
      for (const auto& [k, text] : kStates)
        if (k == n) l.add(text);
      if (At(t, 6, '1')) l.add("Impressora sem papel");
      if (At(t, 7, '0')) l.add("Aguardando autenticação");
      if (At(t, 8, '0')) l.add("Gaveta aberta");
      return l.fecha(false);
    }
    case Family::Elgin: {
      char a[kBuf] = {};
      if (!CallE(fn.TransStatus, 0, a)) return {};
      const std::string t(a, strnlen(a, kBuf));
      if (At(t, 5, '1')) l.add("Intervenção técnica");
      if (At(t, 23, '1')) l.add("Gaveta aberta");
      if (At(t, 8, '1')) l.add("Cupom fiscal aberto");
      if (At(t, 12, '1')) l.add("Cupom totalizado e não finalizado");
      if (At(t, 3, '1')) l.add("Necessita redução Z");
      if (At(t, 29, '1')) l.add("Impressora sem papel");
      if (At(t, 21, '1')) l.add("Impressora com erro");
      return l.fecha(true);
    }
    case Family::Zanthus: {
      if (!fn.ZAPIF) return SetError(kFunctionMissing), std::string();
      char a[1024] = {}, e[1024] = {}, x[1024] = {};
      fn.ZAPIF(41, ZParams(std::vector<std::string>(16, "1")).c_str(), a, 40, e, x);
      const std::string t(a, strnlen(a, kBuf));
      if (t.empty()) l.add("Impressora não responde");
      if (At(t, 4, '1')) l.add("Intervenção técnica");
      if (At(t, 6, '1')) l.add("Gaveta aberta");
      if (At(t, 8, '0')) l.add("Dia não iniciado");
      if (At(t, 10, '1')) l.add("Cupom fiscal aberto");
      if (At(t, 12, '1')) l.add("Cupom totalizado e não finalizado");
      if (At(t, 14, '1')) l.add("Necessita redução Z");
      if (At(t, 20, '0')) l.add("Impressora sem papel");
      if (At(t, 22, '1')) l.add("Impressora com erro");
      return l.fecha(true);
    }
    case Family::Urano: {
      auto r = Call(fn.ecf_EstadoImpressora);
      if (!r) return {};
      static const std::pair<int, const char*> kStates[] = {
          {117, "Em intervenção técnica"}, {118, "Em período de venda"}, {119, "Em venda de item"},
          {120, "Em pagamento"},          {121, "Em comercial"},        {124, "Dia fechado"},
          {126, "Em relatorio gerencial"}};
      for (const auto& [k, text] : kStates)
        if (k == *r) l.add(text);
      static const char* const kSensors[] = {"Impressora sem papel", "Impressora com pouco papel",
                                             "Necessita autenticação", "Gaveta aberta"};
      for (int i = 0; i < 4; ++i) {
        auto v = Call(fn.ecf_LeSensor, SText(std::to_string(i)));
        if (v && *v == 49) l.add(kSensors[i]);
      }
      return l.t;  // the Urano list keeps its leading separator
    }
    case Family::Yanco: {
      SetError(comandoYanco("25", ""));
      const std::string d = s.yancoData;
      if (!At(d, 2, '\\')) return TextoDoErro();
      if (At(d, 1, '1')) l.add("Erro de inicialização");
      if (At(d, 1, '4')) l.add("Erro de escrita na memória fiscal");
      if (At(d, 3, '0')) l.add("Inativo");
      if (At(d, 3, '4')) l.add("Intervenção");
      if (d.size() >= 5 && d[4] != '0') l.add("Falha física da impressora");
      if (At(d, 7, '0')) l.add("Gaveta aberta");
      if (At(d, 9, '1')) l.add("Impressora sem papel");
      if (At(d, 11, '2')) l.add("Cupom fiscal aberto");
      return l.fecha(true);
    }
    default: return {};
  }
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" const char* lerStatus() {
  return GuardText(gStatusBuf, [] {
    if (!HasModel()) return NoModel("Erro na leitura de status"), std::string();
    return LerStatus();
  });
}
