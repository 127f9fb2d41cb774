// Urano: one maker function per operation, every argument a short text.
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace urano {
// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_URANO_FUNCTIONS(X)                   \
  X(ecf_InicializaDLL, "ecf_InicializaDLL")         \
  X(ecf_FinalizaDLL, "ecf_FinalizaDLL")             \
  X(ecf_Relatorio_XZ, "ecf_Relatorio_XZ")           \
  X(ecf_CargaAliquota, "ecf_CargaAliquota")         \
  X(ecf_LeECF, "ecf_LeECF")                         \
  X(ecf_ImprimeCabecalho, "ecf_ImprimeCabecalho")   \
  X(ecf_VendaItem, "ecf_VendaItem")                 \
  X(ecf_Pagamento, "ecf_Pagamento")                 \
  X(ecf_FormaPagamento, "ecf_FormaPagamento")       \
  X(ecf_FechaCupom, "ecf_FechaCupom")               \
  X(ecf_CancelaCupom, "ecf_CancelaCupom")           \
  X(ecf_AbreGaveta, "ecf_AbreGaveta")               \
  X(ecf_EstadoImpressora, "ecf_EstadoImpressora")   \
  X(ecf_LeSensor, "ecf_LeSensor")                   \
  X(ecf_CancelaVenda, "ecf_CancelaVenda")           \
  X(ecf_CancelaItem, "ecf_CancelaItem")             \
  X(ecf_AcrescimoSubtotal, "ecf_AcrescimoSubtotal") \
  X(ecf_DescontoSubtotal, "ecf_DescontoSubtotal")   \
  X(ecf_LeRegistrador, "ecf_LeRegistrador")         \
  X(ecf_CargaNaoVinculado, "ecf_CargaNaoVinculado") \
  X(ecf_EmiteNaoVinculado, "ecf_EmiteNaoVinculado") \
  X(ecf_EmiteVinculado, "ecf_EmiteVinculado")       \
  X(ecf_LinhasLivres, "ecf_LinhasLivres")
PRYMEX_MAKERS(PRYMEX_URANO_FUNCTIONS)
Makers& Fn() {
  // One instance, built on first call and filled when resolveFuncoes hands Resolve the loaded
  // library; each operation below reads its members at the moment it runs.
  static Makers m;
  return m;
}
}  // namespace urano

namespace {
void AbreCupom() { CallE(urano::Fn().ecf_ImprimeCabecalho); }

// The whole item goes in one ecf_VendaItem call as seven texts.
void InsereItem(const ItemVenda& it) {
  // Seven characters either way: 1000 or more with decimals would not fit "000,000".
  const std::string qty = Whole(it.q) ? PicCampo(Scaled(it.q, 0), 7) : PicDecCampo(it.q, 3, 3, 7);
  const std::string rate = it.numbered ? Pic(it.pos - 1, 2)
                                       : (it.letter == 'F'   ? "07"
                                          : it.letter == 'I' ? "08"
                                                             : "09");
  // The code is trimmed then zero-filled to 13, the description cut to its first 66 characters;
  // the last text is always "0".
  CallE(urano::Fn().ecf_VendaItem, SText(campoZeros(Trim(it.codigo), 13)), SText(Copy(it.descricao, 1, 66)), SText(qty),
        SText(Pic(Scaled(it.v, 2), 3)), SText(rate), SText(it.unidade), SText("0"));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  auto& fn = urano::Fn();
  // One amount text serves both calls; desconto only picks the function and the label sent with
  // it.
  const std::string v13 = Pic(Scaled(valor, 2), 3);
  if (desconto)
    CallE(fn.ecf_DescontoSubtotal, SText("Desconto"), SText(v13));
  else
    CallE(fn.ecf_AcrescimoSubtotal, SText(Cp("Acréscimo")), SText(v13));
}

void DefineCondicao(int indice, double valor) {
  // Only the index and amount vary; the second text is always empty and the last always "0".
  CallE(urano::Fn().ecf_Pagamento, SText(Pic(indice, 2)), SText(""), SText(Pic(Scaled(valor, 2), 3)), SText("0"));
}

void Cancela(bool ultimo, double) {
  auto& fn = urano::Fn();
  // The amount parameter is not used; ultimo alone picks the function, each given an empty text.
  if (ultimo)
    CallE(fn.ecf_CancelaCupom, SText(""));
  else
    CallE(fn.ecf_CancelaVenda, SText(""));
}

void CancelaItem(const std::string&) { CallE(urano::Fn().ecf_CancelaItem, SText("")); }

void CancelaDeterminado(const ItemCancelado& it) {
  // The same function as CancelaItem, with the item number fitted by NumeroCampo to three
  // characters instead of the empty text.
  CallE(urano::Fn().ecf_CancelaItem, SText(NumeroCampo(it.numero, 3)));
}

void FechaCupom() { CallE(urano::Fn().ecf_FechaCupom, SText("")); }

void IniciaDia(const std::string&) {
  // Payment names are reloaded on every start of day, before the dst check below.
  atualizaCondicaoPagamentoImpl();
  // The maker library offers no daylight-saving entry the library could
  // call; report it rather than call an unresolved function.
  if (St().dst != 0) SetError(kFunctionMissing);
}

void ReducaoZ() { CallE(urano::Fn().ecf_Relatorio_XZ, SText("1")); }

// The same function as ReducaoZ: a managerial of zero sends "0", any other value "2", where the Z
// sends "1".
void LeituraX() { CallE(urano::Fn().ecf_Relatorio_XZ, SText(St().managerial == 0 ? "0" : "2")); }

// Fiscal memory by reductions: tipo "3" into memory.fis, "1" printed.
void LeECF(const char* tipo, const std::string& ini, const std::string& fim) {
  // The fourth text is always "3" and the file always memory.fis; only tipo and the range change
  // between the two callers.
  CallE(urano::Fn().ecf_LeECF, SText(tipo), SText(ini), SText(fim), SText("3"), SText("memory.fis"));
}

void LeituraMemoria(const std::string& ini, const std::string& fim) { LeECF("3", ini, fim); }

void LeituraImpressa(const std::string& ini, const std::string& fim) { LeECF("1", ini, fim); }

void AbreGaveta() { CallE(urano::Fn().ecf_AbreGaveta); }

// Registers 34-40; a taxed rate where the register answers 33.
std::string LerTributos() {
  std::string t;
  // A failed read stops the loop and keeps the rates read before it; only registers answering 33
  // add "T" and up to four characters, so seven taxed registers give at most 35 characters.
  for (int reg = 34; reg <= 40; ++reg) {
    char buf[kBuf] = {};
    auto r = CallE(urano::Fn().ecf_LeRegistrador, SText(std::to_string(reg)), buf);
    if (!r) break;
    // strnlen caps the rate at four characters even when the buffer holds more, and ends it sooner
    // at a zero byte.
    if (*r == 33) t += "T" + std::string(buf, strnlen(buf, 4));
  }
  return t;
}

// The seven rate registers are loaded again whole.
void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  auto& s = St();
  if (s.rateCount >= 16) return AliquotasExcedidas();
  // Incremented before storing, so slots start at 1: the first rate lands in rates[1].
  s.rateCount++;
  s.rates[s.rateCount] = {kind, digits};
  // Slot p loads register p - 1, so slot 1 goes to register 00 and slot 7 to register 06.
  for (int p = 1; p <= 7; ++p) CallE(urano::Fn().ecf_CargaAliquota, SText(Pic(p - 1, 2)), SText(s.rates[p].digits));
}

void AtualizaTipoCNF() {
  const auto& s = St();
  // Slots with an empty name are skipped; each other goes as a two-digit index and its name in a
  // 30-character field.
  for (int i = 1; i <= 10; ++i)
    if (!s.cnfNames[i].empty())
      CallE(urano::Fn().ecf_CargaNaoVinculado, SText(Pic(i, 2)), SText(campoTexto(San(s.cnfNames[i]), 30, "D")));
}

void AtualizaCondicaoPagamento() {
  // All ten are sent, empty or not, each name taken from PayName.
  for (int i = 1; i <= 10; ++i) CallE(urano::Fn().ecf_FormaPagamento, SText(Pic(i, 2)), SText(PayName(i)));
}

void ImprimeTexto(const std::string& t) { CallE(urano::Fn().ecf_LinhasLivres, SText(t)); }

void EmiteCNF(const std::string& texto, int, double, int64_t v100) {
  // tipo and the double amount are unused; v100 is the value sent.
  CallE(urano::Fn().ecf_EmiteNaoVinculado, SText(texto), SText(Cp("Comprovante não fiscal")), SText(Pic(v100, 3)));
}

void EmiteVinculado(int condicao, const std::vector<std::string>&) {
  // The voucher is tied to the coupon number obtemNumeroCupomImpl reads at this moment; the lines
  // passed in are not sent.
  CallE(urano::Fn().ecf_EmiteVinculado, SText(obtemNumeroCupomImpl()), SText(Pic(condicao, 2)));
}

// The port number becomes "COM" and its digits, so 3 gives "COM3".
void DefinePorta(uint8_t porta) { CallE(urano::Fn().ecf_InicializaDLL, SText("COM" + std::to_string(porta))); }

void FechaPorta() { CallE(urano::Fn().ecf_FinalizaDLL); }

// Urano's own table of texts; a code it does not have is undocumented.
std::string TextoDaTabela() {
  // Keyed by the last error code; an empty text falls back to the undocumented-error message.
  const std::string t = MensagemUrano(St().lastError);
  return Cp(t.empty() ? ErroNaoDocumentado() : t);
}

// A register read into an answer area.
std::string Registrador(const char* reg) {
  char a[kBuf] = {};
  // A failed call gives an empty text rather than whatever the area holds.
  return CallE(urano::Fn().ecf_LeRegistrador, SText(reg), a) ? Area(a) : std::string();
}

// A counter register; a refused read keeps the printer's code.
std::string Numero(const char* reg) {
  const std::string t = Registrador(reg);
  // lastError is read right after the register read, so on a refusal the raw text returns instead
  // of a parsed number.
  return St().lastError == 0 ? NumeroLido(t) : t;
}

std::string NumeroCupom() { return Numero("18"); }

std::string NumeroImpressora() { return Numero("025"); }

std::string LerStatus() {
  auto& fn = urano::Fn();
  auto r = Call(fn.ecf_EstadoImpressora);
  // Without a state answer the status stays empty and no sensor is read.
  if (!r) return {};
  Lista l;
  static const std::pair<int, const char*> kStates[] = {{117, "Em intervenção técnica"}, {118, "Em período de venda"},
                                                        {119, "Em venda de item"},       {120, "Em pagamento"},
                                                        {121, "Em comercial"},           {124, "Dia fechado"},
                                                        {126, "Em relatorio gerencial"}};
  // Each code appears once in kStates, so at most one state text is added; codes outside it add
  // none.
  for (const auto& [k, text] : kStates)
    if (k == *r) l.add(text);
  static const char* const kSensors[] = {"Impressora sem papel", "Impressora com pouco papel", "Necessita autenticação",
                                         "Gaveta aberta"};
  // Sensors 0 to 3 are read in the order of kSensors; an answer of 49 adds that sensor's text, and
  // a failed read adds nothing.
  for (int i = 0; i < 4; ++i) {
    auto v = Call(fn.ecf_LeSensor, SText(std::to_string(i)));
    if (v && *v == 49) l.add(kSensors[i]);
  }
  return l.t;  // the Urano list keeps its leading separator
}
}  // namespace

// Null members mark operations this family does not offer, such as totaliza and numeroSerie; rates
// read by LerTributos are parsed by the shared ParseLetraEValor.
extern const Driver kDriverUrano = {
    .delimitador = 0,
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { urano::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = TextoDaTabela,
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = CancelaItem,
    .cancelaDeterminado = CancelaDeterminado,
    .fechaCupom = FechaCupom,
    .iniciaDia = IniciaDia,
    .reducaoZ = ReducaoZ,
    .leituraX = LeituraX,
    .leituraXSerial = nullptr,
    .leituraMemoria = LeituraMemoria,
    .leituraImpressa = LeituraImpressa,
    .fechaRelatorio = nullptr,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = nullptr,
    .lerTributos = LerTributos,
    .parseTributos = ParseLetraEValor,
    .cadastraTributo = CadastraTributo,
    .atualizaTipoCNF = AtualizaTipoCNF,
    .atualizaCondicaoPagamento = AtualizaCondicaoPagamento,
    .imprimeTexto = ImprimeTexto,
    .emiteCNF = EmiteCNF,
    .emiteVinculado = EmiteVinculado,
    .abreVinculado = nullptr,
    .linhaVinculado = nullptr,
    .fechaVinculado = nullptr,
    .numeroCupom = NumeroCupom,
    .numeroImpressora = NumeroImpressora,
    .numeroSerie = nullptr,
    .leVariavel = nullptr,
    .lerStatus = LerStatus,
};

}  // namespace prymex
