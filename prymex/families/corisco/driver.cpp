// Corisco: ESC code parameters sent as the platform's counted strings; the
// library sells nothing through it, the printer keeps its own coupon.
#include <ctime>

#include "prymex/driver.h"
#include "prymex/families/corisco/corisco.h"

namespace prymex {

namespace {
// A command whose result becomes the last error.
void Envia(const std::string& codigo, const std::string& parametros) { SetError(comandoCorisco(codigo, parametros)); }

void AbreCupom() { Envia("0V", ""); }

void Cancela(bool ultimo, double) { Envia("0C", ultimo ? "D" : "C"); }

// Nothing to send: the item was never sold through the library.
void CancelaDeterminado(const ItemCancelado&) { SetError(0); }

// "dd/mm/yyyy" from a reply holding yyyy at 2-5, mm at 6-7 and dd at 8-9.
std::string DataDaResposta(const std::string& resposta) {
  return Copy(resposta, 8, 2) + "/" + Copy(resposta, 6, 2) + "/" + Copy(resposta, 2, 4);
}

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

// Day start: when the printer's date is a day or more past its last
// movement, the day is opened on it (and an open day closed first).
void IniciaDia(const std::string&) {
  const auto& s = St();
  atualizaCondicaoPagamentoImpl();
  Envia("E", "");
  if (s.lastReply.rfind("0", 0) != 0) return;
  Envia("2P", "");
  if (s.lastReply.rfind("1", 0) != 0) return;
  Envia("4T", "24");
  const std::string a = DataDaResposta(s.lastReply);
  Envia("4D", "");
  const std::string b = s.lastReply.size() >= 2 ? s.lastReply.substr(1, s.lastReply.size() - 2) : "";
  long da = 0, db = 0;
  if (DiaDe(a, da) && DiaDe(b, db) && db >= da + 1) {
    Envia("3p", "1");
    Envia("2Y", "");
    if (s.lastReply.rfind("1", 0) == 0) Envia("1A", "");
  }
}

void ReducaoZ() { Envia("1F", "}"); }

void LeituraX() { Envia("1X", "}"); }

void AbreGaveta() { Envia("K", ""); }

// Taxed rates L01-L20 (a refusal skips one), then service rates L01-L10 (a refusal ends them).
std::string LerTributos() {
  const auto& s = St();
  std::string t;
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
  return t;
}

// Slots 0-9: cleared, then each name entered.
void Nomes(const std::string& code, const std::string* names) {
  for (int r = 0; r <= 9; ++r) {
    Envia(code, "C" + std::to_string(r));
    Envia(code, "E" + std::to_string(r) + San(names[r]) + "\r");
  }
}

void AtualizaTipoCNF() { Nomes("3N", St().cnfNames); }

void AtualizaCondicaoPagamento() { Nomes("3P", St().payNames); }

void ImprimeTexto(const std::string& t) { Envia("0L", t); }

// Port 0 is taken as port 5; the maker counts ports from 0.
void DefinePorta(uint8_t porta) {
  auto& s = St();
  if (porta == 0) s.port = 5;
  CallE(corisco::Fn().eAbrePorta, s.port - 1, 3, 0);
}

void FechaPorta() { CallE(corisco::Fn().eFechaPorta); }
}  // namespace

extern const Driver kDriverCorisco = {
    .delimitador = 0,
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { corisco::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = nullptr,
    .abreCupom = AbreCupom,
    .insereItem = nullptr,
    .descontoOuAcrescimo = nullptr,
    .defineCondicao = nullptr,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = nullptr,
    .cancelaDeterminado = CancelaDeterminado,
    .fechaCupom = nullptr,
    .iniciaDia = IniciaDia,
    .reducaoZ = ReducaoZ,
    .leituraX = LeituraX,
    .leituraXSerial = nullptr,
    .leituraMemoria = nullptr,
    .leituraImpressa = nullptr,
    .fechaRelatorio = nullptr,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = nullptr,
    .lerTributos = LerTributos,
    .parseTributos = nullptr,
    .cadastraTributo = nullptr,
    .atualizaTipoCNF = AtualizaTipoCNF,
    .atualizaCondicaoPagamento = AtualizaCondicaoPagamento,
    .imprimeTexto = ImprimeTexto,
    .emiteCNF = nullptr,
    .emiteVinculado = nullptr,
    .abreVinculado = nullptr,
    .linhaVinculado = nullptr,
    .fechaVinculado = nullptr,
    .numeroCupom = nullptr,
    .numeroImpressora = nullptr,
    .numeroSerie = nullptr,
    .leVariavel = nullptr,
    .lerStatus = nullptr,
};

}  // namespace prymex
