// Schalter (and its emulator): one maker function per operation; version '2'
// (SCHALTER_2.4) and the others differ in the item, payment and cancel calls.
#include <climits>
#include <optional>
#include <stdexcept>

#include "prymex/driver.h"
#include "prymex/families/schalter/schalter.h"

namespace prymex {

namespace schalter {
Makers& Fn() {
  static Makers m;
  return m;
}

Estado& Est() {
  static Estado e;
  return e;
}
}  // namespace schalter

namespace {
// Native codes of the common messages.
constexpr CodigosNativos kCodigos = Codigos({
    {Mensagem::FimDoPapel, 81},
    {Mensagem::InicializacaoIncompleta, 114},
    {Mensagem::ValoresInvalidos, 70},
    {Mensagem::VendaAcimaDoPermitido, 137},
    {Mensagem::TimeOut, 2},
    {Mensagem::SemReducoesNoIntervalo, 97},
    {Mensagem::SemPapelNaAutenticacao, 127},
    {Mensagem::DataAnteriorAMemoria, 133},
    {Mensagem::AliquotaInvalida, 94},
    {Mensagem::ReinicioAposReducaoZ, 114},
    {Mensagem::PagamentoExcedeTotal, 74},
    {Mensagem::SemErro, 0},
    {Mensagem::AposTotalizacao, 87},
    {Mensagem::DescontoNaoPermitido, 102},
    {Mensagem::CancelamentoNaoPermitido, 91},
    {Mensagem::CancelamentoDiferente, 95},
    {Mensagem::TotalZero, 152},
    {Mensagem::SemOperacaoFiscalOuNaoFiscal, 69},
    {Mensagem::SemTotalizacao, 104},
    {Mensagem::MemoriaFiscalViolada, 84},
    {Mensagem::CampoNumericoInvalido, 105},
    {Mensagem::DuranteOperacao, 65},
    {Mensagem::NecessitaReducaoZ, 113},
    {Mensagem::NaoResponde, 4},
});

const unsigned char kCancelFlags[2] = {1, 0};

// A whole number for an int of the maker: a wider one would be cut to another number.
int ParaInt(const std::string& t) {
  const long long n = Numero(t);
  if (n < INT_MIN || n > INT_MAX) throw std::invalid_argument("numero");
  return static_cast<int>(n);
}

void AbreCupom() {
  CallE(schalter::Fn().ecfImpCab, 31);
  schalter::Est().itens = 0;
}

void InsereItem(const ItemVenda& it) {
  auto& fn = schalter::Fn();
  const std::string code = Copy(it.codigo, 1, 13);
  if (Has(kTextItemLine)) {
    // The printer reads the quantity in hundredths from a pair of 16 characters: a quantity with
    // thousandths, or a pair cut to fit, would be sold as another amount.
    const std::string pair = PicDec(it.q, 1, 2) + "x" + PicDec(it.v, 1, 2);
    if (Scaled(it.q, 3) % 10 != 0 || pair.size() > 16) throw std::invalid_argument("quantidade ou valor");
    const std::string line = code + " " + alinhaTexto(pair, 16, "E") + Copy(it.descricao, 1, 30);
    CallE(fn.ecfVendaItem, SText(line), SText(Pic(Scaled(it.d, 2), 3)), it.numbered ? it.pos : it.PorLetra(12, 13, 14));
  } else {
    const int64_t mills = Scaled(it.q, 3);
    auto r = CallE(fn.ecfVenda_Item, code.c_str(), campoTexto(Copy(it.descricao, 1, 62), 62, "D").c_str(),
                   PicCampo(mills / 1000, 3).c_str(), PicCampo(mills % 1000, 3).c_str(),
                   Pic(Scaled(it.v, 2), 3).c_str(), it.numbered ? it.pos : it.PorLetra(16, 17, 18));
    if (r && *r == 0) schalter::Est().itens++;
  }
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  CallE(schalter::Fn().ecfCancAcresDescSubTotal, desconto ? 0 : 1, 0, SText(Cp(desconto ? "Desconto" : "Acréscimo")),
        SText(PicCampo(Scaled(valor, 2), 10)));
}

// Payment of method `indice`, the amount in its field of 10 (PicCampo); the voucher pays the same way.
void Paga(int indice, const std::string& v10) {
  auto& fn = schalter::Fn();
  if (Has(kPaysByName))
    CallE(fn.ecfPagCancPag, 0, SText(PayName(indice)), SText(v10), 1, 0);
  else
    CallE(fn.ecfPagamento, 0, SText(Pic(indice, 2)), SText(v10), 0);
}

void DefineCondicao(int indice, double valor) { Paga(indice, PicCampo(Scaled(valor, 2), 10)); }

void Totaliza(double) { CallE(schalter::Fn().ecfSubTotal); }

void Cancela(bool ultimo, double) {
  auto& fn = schalter::Fn();
  if (ultimo)
    CallE(fn.ecfCancDoc, kCancelFlags);
  else
    CallE(fn.ecfCancVenda, kCancelFlags);
}

void CancelaItem(const std::string&) {
  if (Has(kTextItemLine))
    CallE(schalter::Fn().ecfCancItem, SText(""));
  else
    CallE(schalter::Fn().ecfCancItemDef, NumeroCampo(std::to_string(schalter::Est().itens), 4).c_str(), " ");
}

void CancelaDeterminado(const ItemCancelado& it) {
  CallE(schalter::Fn().ecfCancItemDef, NumeroCampo(it.numero, 4).c_str(), "");
}

// The advertising lines as free text, then the end of the transaction.
void FechaCupom() {
  for (const auto& l : St().promo) imprimeTextoNaoFiscalImpl(l);
  CallE(schalter::Fn().ecfFimTrans, SText(""));
}

void IniciaDia(const std::string&) { atualizaCondicaoPagamentoImpl(); }

void ReducaoZ() {
  auto& s = St();
  if (s.managerial == 0)
    CallE(schalter::Fn().ecfReducaoZ, SText(""));
  else
    CallE(schalter::Fn().ecfRZGerencial, SText(""));
}

void LeituraX() {
  auto& s = St();
  if (s.managerial == 0)
    CallE(schalter::Fn().ecfLeituraX, SText(""));
  else
    CallE(schalter::Fn().ecfLXGerencial, SText(""));
}

// Fiscal memory by reduction numbers: modo 4 into memory.fis, 2 printed.
void MemoriaFiscal(int modo, const std::string& ini, const std::string& fim) {
  const int de = ParaInt(ini), ate = ParaInt(fim);
  CallE(schalter::Fn().ecfLeitMemFisc, modo, SText(""), SText(""), de, ate, SText("memory.fis"));
}

void LeituraMemoria(const std::string& ini, const std::string& fim) { MemoriaFiscal(4, ini, fim); }

void LeituraImpressa(const std::string& ini, const std::string& fim) { MemoriaFiscal(2, ini, fim); }

void AvancaLinha(int32_t linhas) { CallE(schalter::Fn().ecfLineFeed, 1, static_cast<int>(linhas)); }

void AbreGaveta() { CallE(schalter::Fn().ecfAbreGaveta); }

void ImprimeCheque(const Cheque& c) {
  CallE(schalter::Fn().ecfImpCheque, static_cast<unsigned short>(c.banco), SText(Pic(c.v100, 3)), SText(c.favorecido),
        SText(c.cidade), SText(c.d6), SText(""));
}

// Slots 0-15, the ones in use marked 'T' or 'S' in their second character.
std::string LerTributos() {
  auto& fn = schalter::Fn();
  if (!fn.ecfStatusAliquotas) {
    SetError(kFunctionMissing);
    return {};
  }
  std::string t;
  for (int i = 0; i <= 15; ++i) {
    const char* p = fn.ecfStatusAliquotas(i);
    const std::string a = p ? std::string(p) : std::string();
    if (a.size() >= 2 && (a[1] == 'T' || a[1] == 'S')) t += Copy(a, 2, 3) + Copy(a, 6, 2);
  }
  return t;
}

void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  auto& s = St();
  // The count is the last slot read, 0 on an empty printer too: there slot 0 is still free.
  const int p = s.rates[0].kind == ' ' ? 0 : s.rateCount + 1;
  if (p > 15) return AliquotasExcedidas();
  s.rateCount = static_cast<uint8_t>(p);
  s.rates[p] = {kind, digits};
  if (Has(kRateKinds))
    CallE(schalter::Fn().ecfCargaAliqSelect, SText(Pic(p, 2)), SText(std::string(1, kind)), SText(digits));
  else
    CallE(schalter::Fn().ecfCargaTabAliq, p, SText(digits));
}

void AtualizaTipoCNF() {
  const auto& s = St();
  for (int i = 1; i <= 10; ++i)
    if (!s.cnfNames[i].empty())
      CallE(schalter::Fn().ecfProgNFComprov, SText(Pic(i, 2)), SText(San(s.cnfNames[i])), SText("N"), SText("N"),
            SText("N"), SText("S"), SText("N"), SText("0"));
}

void AtualizaCondicaoPagamento() {
  const auto& s = St();
  for (int i = 1; i <= 15; ++i)
    if (!s.payNames[i].empty()) CallE(schalter::Fn().ecfPayPatterns, SText(Pic(i, 2)), San(s.payNames[i]).c_str());
}

void ImprimeTexto(const std::string& t) { CallE(schalter::Fn().ecfImpLinha, SText(t)); }

// The maker's coupon counter: the open coupon's number, else the number the next coupon takes.
std::string ContadorCupom() {
  auto r = Call(schalter::Fn().ecfStatusCupom, 0);
  return r ? NumeroLido(Copy(*r ? *r : "", 6, 6)) : std::string();
}

// The printer's state code (characters 3-5 of its status); none when unanswered or unreadable.
std::optional<int> EstadoImpressora(std::string* texto = nullptr) {
  auto r = Call(schalter::Fn().ecfStatusImp);
  if (!r || !*r) return std::nullopt;
  const std::string t = *r;
  long long n = 0;
  if (!ToInt(Copy(t, 3, 3), n)) return std::nullopt;
  if (texto) *texto = t;
  return static_cast<int>(n);
}

// A fiscal coupon is open: in sale, open, or in payment.
bool CupomAberto(int estado) { return estado == 65 || estado == 90 || estado == 123; }

// A non-fiscal coupon of one line whose register is the voucher's number. A refusal stops the
// rest and stays the answer: paying and ending after it would close the voucher as if taken, or
// pay and close a fiscal coupon that was open.
void EmiteCNF(const std::string& texto, int tipo, double, int64_t v100) {
  auto& fn = schalter::Fn();
  // Both refused before the voucher opens.
  const int registro = ParaInt(texto);
  const std::string v10 = PicCampo(v100, 10);
  const auto aceito = [](std::optional<int> r) { return r && *r == 0; };
  if (!aceito(CallE(fn.ecfImpCab, 31)) || !aceito(CallE(fn.ecfInicCupomNFiscal, 1)) ||
      !aceito(CallE(fn.ecfVendaItem, SText(campoTexto(Cp("Operação não fiscal...."), 60, "D")), SText(Pic(v100, 9)),
                    registro)))
    return;
  Paga(tipo, v10);
  if (St().lastError == 0) FechaCupom();
}

// Linked to the coupon before the one the printer counts now (the voucher follows a closed coupon).
void EmiteVinculado(int condicao, const std::vector<std::string>&) {
  const long long coupon = Numero(ContadorCupom());
  CallE(schalter::Fn().ecfInicCNFVinculado, SText(std::to_string(coupon - 1)), SText(Pic(condicao, 2)), SText("12345"));
}

// The maker counts ports from 0 and answers the port it opened.
void DefinePorta(uint8_t porta) {
  auto& s = St();
  if (auto r = Call(schalter::Fn().ChangePort, porta - 1)) {
    SetError(*r == porta - 1 ? 0 : 1);
    if (*r != porta - 1) s.lastReply = Cp("Falha na comunicação ou acesso à porta serial");
  }
}

std::string NumeroCupom() {
  const std::string n = ContadorCupom();
  if (n.empty()) return n;
  // The counter names the open coupon, or the next one while none is open: the export names
  // the open or the last coupon, so the printer's state at this moment says which it is.
  const std::optional<int> estado = EstadoImpressora();
  if (!estado) return SetError(kUnreadableReply), std::string();
  if (CupomAberto(*estado)) return n;
  const long long ultimo = Numero(n) - 1;
  return ultimo < 0 ? std::string() : Pic(ultimo, static_cast<int>(n.size()));
}

std::string NumeroImpressora() {
  char a[kBuf] = {};
  if (!Call(schalter::Fn().ecfStatusEquipo, a)) return {};
  const std::string t = Area(a);
  return t.rfind("Err", 0) == 0 ? std::string() : NumeroLido(Copy(t, 31, 9));
}

std::string LerStatus() {
  std::string t;
  const std::optional<int> estado = EstadoImpressora(&t);
  if (!estado) return {};
  const int n = *estado;
  Lista l;
  static const std::pair<int, const char*> kStates[] = {{0, "Impressora livre"},
                                                        {65, "Em venda"},
                                                        {83, "Memória não inicializada"},
                                                        {84, "Erro na memória fiscal"},
                                                        {85, "Perda de memória RAM"},
                                                        {90, "Cupom fiscal aberto"},
                                                        {99, "Em intervenção técnica"},
                                                        {100, "Em período de venda"},
                                                        {109, "Erro irrecuperável"},
                                                        {113, "Necessita redução Z"},
                                                        {115, "Redução Z já realizada"},
                                                        {122, "Relatório não fiscal"},
                                                        {123, "Em pagamento"},
                                                        {124, "Em linha comercial"}};
  for (const auto& [k, text] : kStates)
    if (k == n) l.add(text);
  if (At(t, 6, '1')) l.add("Impressora sem papel");
  if (At(t, 7, '0')) l.add("Aguardando autenticação");
  if (At(t, 8, '0')) l.add("Gaveta aberta");
  return l.fecha(false);
}
}  // namespace

extern const Driver kDriverSchalter = {
    .delimitador = 0,
    .codigos = kCodigos.linha,
    .aliquotaZero = true,
    .recadastraAliquota = false,
    .reiniciaEstado = [] { schalter::Est() = schalter::Estado{}; },
    .resolveFuncoes = [](void* library) { schalter::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = nullptr,
    .textoDoErro = nullptr,
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = Totaliza,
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
    .avancaLinha = AvancaLinha,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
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
