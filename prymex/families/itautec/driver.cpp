// Itautec (and its emulator): the E4 functions; items are not sold through the library.
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace itautec {
// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_ITAUTEC_FUNCTIONS(X) \
  X(E4Open, "E4Open")               \
  X(E4Close, "E4Close")             \
  X(E4RedZ, "E4RedZ")               \
  X(E4IniCup, "E4IniCup")           \
  X(E4Print, "E4Print")             \
  X(E4DesCup, "E4DesCup")           \
  X(E4AcrCup, "E4AcrCup")           \
  X(E4FimCup, "E4FimCup")           \
  X(E4CanCup, "E4CanCup")           \
  X(E4InfECF, "E4InfECF")           \
  X(E4ValAtu, "E4ValAtu")           \
  X(E4OpenGv, "E4OpenGv")
PRYMEX_MAKERS(PRYMEX_ITAUTEC_FUNCTIONS)
Makers& Fn() {
  // One table per process, filled by resolveFuncoes; every handler below calls the maker through
  // it.
  static Makers m;
  return m;
}
}  // namespace itautec

namespace {
// Mode 2 of E4IniCup opens a coupon; LeituraX uses the same call with mode 4.
void AbreCupom() { CallE(itautec::Fn().E4IniCup, 2); }

void DescontoOuAcrescimo(bool desconto, double valor) {
  auto& fn = itautec::Fn();
  // Both branches format the amount the same way, nine wide with two decimals, and pass the label
  // the maker prints.
  if (desconto)
    CallE(fn.E4DesCup, 0, PicDec(valor, 9, 2).c_str(), "DESCONTO");
  else
    CallE(fn.E4AcrCup, 0, PicDec(valor, 9, 2).c_str(), "ACRESCIMO");
}

void Cancela(bool, double) { CallE(itautec::Fn().E4CanCup); }

void FechaCupom() { CallE(itautec::Fn().E4FimCup); }

// The Z carries the time of the call, hours and minutes with no separator.
void ReducaoZ() { CallE(itautec::Fn().E4RedZ, 0, Hoje("%H%M").c_str()); }

void LeituraX() { CallE(itautec::Fn().E4IniCup, 4); }

void AbreGaveta() { CallE(itautec::Fn().E4OpenGv); }

// Areas 20-39; the reading is kept in bematech.log, the library's table keeps nothing of it.
std::string LerTributos() {
  std::string t;
  // Areas are read in order until the first failing call. Their texts are joined with nothing
  // between them, so the result has no separators of its own.
  for (int k = 20; k <= 39; ++k) {
    char buf[kBuf] = {};
    if (!CallE(itautec::Fn().E4ValAtu, k, buf)) break;
    t += std::string(buf, strnlen(buf, kBuf));
  }
  // The log is rewritten on every reading with a closing CRLF, even when it is empty because the
  // first area failed.
  WriteFile("bematech.log", t + "\r\n");
  return t;
}

// Only the first 48 characters of the text are printed; the rest is dropped.
void ImprimeTexto(const std::string& t) { CallE(itautec::Fn().E4Print, Copy(t, 1, 48).c_str()); }

// The emulator is told apart by the maker's second argument.
void DefinePorta(uint8_t porta) { CallE(itautec::Fn().E4Open, static_cast<int>(porta), Has(kEmulator) ? 2 : 1); }

// Closes what DefinePorta opened with E4Open.
void FechaPorta() { CallE(itautec::Fn().E4Close); }

// Information areas: 0 the serial number, 6 the printer number.
std::string Informacao(int k) {
  // The seven buffers are static and reused by every call. Clearing their first byte beforehand
  // means an area the maker leaves untouched reads as empty, not as the previous reading. k must
  // be 0 to 6.
  static char a[7][kBuf];
  for (auto& x : a) x[0] = 0;
  return CallE(itautec::Fn().E4InfECF, a[0], a[1], a[2], a[3], a[4], a[5], a[6], static_cast<unsigned char>(0))
             ? Area(a[k])
             : std::string();
}

std::string NumeroImpressora() {
  const std::string t = Informacao(6);
  // NumeroLido is applied only when the last error is 0; otherwise the area text is returned as
  // read, and it is empty when the call failed.
  return St().lastError == 0 ? NumeroLido(t) : t;
}

std::string NumeroSerie() {
  // Same rule as NumeroImpressora, applied to area 0 through SerieLida.
  const std::string t = Informacao(0);
  return St().lastError == 0 ? SerieLida(t) : t;
}
}  // namespace

// resolveFuncoes fills itautec::Fn() from the loaded library. LerTributos' output has no parser
// here, since parseTributos is null.
extern const Driver kDriverItautec = {
    .delimitador = 0,
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { itautec::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = nullptr,
    .abreCupom = AbreCupom,
    .insereItem = nullptr,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = nullptr,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = nullptr,
    .cancelaDeterminado = nullptr,
    .fechaCupom = FechaCupom,
    .iniciaDia = nullptr,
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
    .atualizaTipoCNF = nullptr,
    .atualizaCondicaoPagamento = nullptr,
    .imprimeTexto = ImprimeTexto,
    .emiteCNF = nullptr,
    .emiteVinculado = nullptr,
    .abreVinculado = nullptr,
    .linhaVinculado = nullptr,
    .fechaVinculado = nullptr,
    .numeroCupom = nullptr,
    .numeroImpressora = NumeroImpressora,
    .numeroSerie = NumeroSerie,
    .leVariavel = nullptr,
    .lerStatus = nullptr,
};

}  // namespace prymex
