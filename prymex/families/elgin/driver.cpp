// Elgin: one maker function per operation; the port is named in cif.ini.
#include <algorithm>
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace elgin {
// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_ELGIN_FUNCTIONS(X)             \
  X(OpenCif, "OpenCif")                       \
  X(CloseCif, "CloseCif")                     \
  X(AbrirGaveta, "AbrirGaveta")               \
  X(LeituraX, "LeituraX")                     \
  X(ReducaoZ, "ReducaoZ")                     \
  X(AbreCupomFiscal, "AbreCupomFiscal")       \
  X(VendaItem, "VendaItem")                   \
  X(EcfPar, "EcfPar")                         \
  X(ObtemRetorno, "ObtemRetorno")             \
  X(CancelamentoItem, "CancelamentoItem")     \
  X(TotalizarCupom, "TotalizarCupom")         \
  X(Pagamento, "Pagamento")                   \
  X(FechaCupomFiscal, "FechaCupomFiscal")     \
  X(CancelaCupomFiscal, "CancelaCupomFiscal") \
  X(ProgramaLegenda, "ProgramaLegenda")       \
  X(TransStatus, "TransStatus")
PRYMEX_MAKERS(PRYMEX_ELGIN_FUNCTIONS)
Makers& Fn() {
  // One table per process, built on first call, which resolveFuncoes fills from the loaded
  // library; every handler below reads the maker's functions through it.
  static Makers m;
  return m;
}
}  // namespace elgin

namespace {
// Opens the coupon with no arguments; items, discounts and payments that follow go to the coupon
// this opens.
void AbreCupom() { CallE(elgin::Fn().AbreCupomFiscal); }

void InsereItem(const ItemVenda& it) {
  // A description longer than 20 goes on up to six lines of 38.
  std::string desc = removeAcentos(it.descricao);
  // Count of 38-character lines passed to VendaItem; it stays 0 when the description fits the
  // 20-character field.
  int lines = 0;
  if (desc.size() > 20) {
    // Rounds up to whole lines and caps at six. A 50-character description gives (50+37)/38 = 2
    // lines and a 76-character field. A 300-character one gives 8, capped to 6, so only the first
    // 228 characters are sent.
    lines = std::min<int>(6, static_cast<int>((desc.size() + 37) / 38));
    desc = campoTexto(Copy(desc, 1, lines * 38), lines * 38, "D");
  } else {
    desc = campoTexto(desc, 20, "D");
  }
  // The rate is the item's kind letter followed by its two-digit position, or by "00" when the
  // rate is not numbered.
  const std::string rate = std::string(1, it.kind) + (it.numbered ? Pic(it.pos, 2) : "00");
  // The line count goes as a single digit character, '0' to '6', matching the length the
  // description was fitted to above.
  CallE(elgin::Fn().VendaItem, 0, PicCampo(Scaled(it.q, 3), 6).c_str(), PicCampo(Scaled(it.v, 2), 11).c_str(),
        rate.c_str(), 0, "0000", it.unidade.c_str(), campoZeros(it.codigo, 13).c_str(), static_cast<char>('0' + lines),
        desc.c_str(), "");
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  // The first argument picks between discount (0) and surcharge (64). The amount goes scaled to
  // two decimals in a 15-wide field.
  CallE(elgin::Fn().TotalizarCupom, desconto ? 0 : 64, 38, PicCampo(Scaled(valor, 2), 15).c_str(), "");
}

void DefineCondicao(int indice, double valor) {
  // The payment condition goes as a two-digit index, with its amount scaled to two decimals in a
  // 15-wide field.
  CallE(elgin::Fn().Pagamento, Pic(indice, 2).c_str(), PicCampo(Scaled(valor, 2), 15).c_str(), 49);
}

// Cancels the whole coupon whatever the flag or amount; the maker is given neither.
void Cancela(bool, double) { CallE(elgin::Fn().CancelaCupomFiscal); }

void CancelaDeterminado(const ItemCancelado& it) {
  // The item number goes to the maker as a three-character field.
  CallE(elgin::Fn().CancelamentoItem, NumeroCampo(it.numero, 3).c_str());
}

void FechaCupom() {
  const std::string l1 = FirstPromo();
  // The first promotional line is sent together with a header of "S" and its length in three
  // digits, so a 25-character line gives "S025".
  CallE(elgin::Fn().FechaCupomFiscal, ("S" + Pic(static_cast<int>(l1.size()), 3)).c_str(), l1.c_str());
}

// The Z runs between opening and closing the port file's connection.
void ReducaoZ() {
  auto& fn = elgin::Fn();
  // When Call yields no result for OpenCif, the Z is not attempted.
  if (!Call(fn.OpenCif)) return;
  CallE(fn.ReducaoZ, 48);
  // CloseCif is called directly rather than through CallE, only when it was resolved, and its
  // result is not kept.
  if (fn.CloseCif) fn.CloseCif();
}

// A managerial value of 0 sends '0'; any other value sends '1'.
void LeituraX() { CallE(elgin::Fn().LeituraX, St().managerial == 0 ? '0' : '1'); }

// Fixed arguments to the drawer function, passed unchanged on every call.
void AbreGaveta() { CallE(elgin::Fn().AbrirGaveta, 48, 12, 48); }

// Registers 16-30, each a taxed rate of four digits.
std::string LerTributos() {
  auto& fn = elgin::Fn();
  std::string t;
  // The first register whose EcfPar is refused, or whose ObtemRetorno yields nothing, ends the
  // reading; the rates gathered so far are still returned.
  for (int reg = 16; reg <= 30; ++reg) {
    if (!CallE(fn.EcfPar, Pic(reg, 2).c_str())) break;
    char buf[kBuf] = {};
    if (!Call(fn.ObtemRetorno, buf)) break;
    // Keeps at most four characters of the reply, so a reply of "1800" adds "T1800", and a shorter
    // reply adds what it has.
    t += "T" + std::string(buf, strnlen(buf, 4));
  }
  return t;
}

void AtualizaCondicaoPagamento() {
  // Programs legends 01 to 15 in turn; a failing call does not stop the loop.
  for (int i = 1; i <= 15; ++i) CallE(elgin::Fn().ProgramaLegenda, Pic(i, 2).c_str(), PayName(i).c_str());
}

// The maker reads the port from cif.ini when it opens.
void DefinePorta(uint8_t porta) {
  // The file must be written before OpenCif, which reads it. Port 2 gives "[PORT]", a blank line,
  // and "COM = 2", each ended by CRLF.
  WriteFile("cif.ini", "[PORT]\r\n\r\nCOM = " + std::to_string(porta) + "\r\n");
  CallE(elgin::Fn().OpenCif);
}

// Closes the connection that DefinePorta opened.
void FechaPorta() { CallE(elgin::Fn().CloseCif); }

std::string LerStatus() {
  char a[kBuf] = {};
  // A failed status request returns an empty list.
  if (!CallE(elgin::Fn().TransStatus, 0, a)) return {};
  const std::string t = Area(a);
  Lista l;
  // Each flag is a '1' at a fixed position of the status area, and each one set adds its message.
  // Several can hold at once, and the messages are joined by fecha.
  if (At(t, 5, '1')) l.add("Intervenção técnica");
  if (At(t, 23, '1')) l.add("Gaveta aberta");
  if (At(t, 8, '1')) l.add("Cupom fiscal aberto");
  if (At(t, 12, '1')) l.add("Cupom totalizado e não finalizado");
  if (At(t, 3, '1')) l.add("Necessita redução Z");
  if (At(t, 29, '1')) l.add("Impressora sem papel");
  if (At(t, 21, '1')) l.add("Impressora com erro");
  return l.fecha(true);
}
}  // namespace

// The handlers above are wired into Elgin's driver table. The resolveFuncoes lambda fills
// elgin::Fn(), which the handlers use.
extern const Driver kDriverElgin = {
    .delimitador = 0,
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { elgin::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = nullptr,
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = nullptr,
    .cancelaDeterminado = CancelaDeterminado,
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
    .parseTributos = ParseLetraEValor,
    .cadastraTributo = nullptr,
    .atualizaTipoCNF = nullptr,
    .atualizaCondicaoPagamento = AtualizaCondicaoPagamento,
    .imprimeTexto = nullptr,
    .emiteCNF = nullptr,
    .emiteVinculado = nullptr,
    .abreVinculado = nullptr,
    .linhaVinculado = nullptr,
    .fechaVinculado = nullptr,
    .numeroCupom = nullptr,
    .numeroImpressora = nullptr,
    .numeroSerie = nullptr,
    .leVariavel = nullptr,
    .lerStatus = LerStatus,
};

}  // namespace prymex
