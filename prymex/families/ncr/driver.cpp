// NCR: commands through _IF_SendCmd, the fields separated by '\'.
#include <cstring>

#include "prymex/driver.h"
#include "prymex/extenso.h"
#include "prymex/families/ncr/ncr.h"

namespace prymex {

namespace {
// Native codes of the common messages.
constexpr CodigosNativos kCodigos = Codigos({
    {Mensagem::FimDoPapel, 34},
    {Mensagem::InicializacaoIncompleta, 35},
    {Mensagem::ValoresInvalidos, 36},
    {Mensagem::SemOperacaoFiscal, 37},
    {Mensagem::VendaAcimaDoPermitido, 38},
    {Mensagem::TimeOut, 39},
    {Mensagem::MemoriaFiscalEsgotada, 41},
    {Mensagem::SemReducoesNoIntervalo, 42},
    {Mensagem::SemPapelNaAutenticacao, 45},
    {Mensagem::DataAnteriorAMemoria, 47},
    {Mensagem::AliquotaInvalida, 48},
    {Mensagem::AposInicioDoDia, 51},
    {Mensagem::ReinicioAposReducaoZ, 57},
    {Mensagem::PagamentoExcedeTotal, 58},
    {Mensagem::SemErro, 0},
    {Mensagem::AposTotalizacao, 65},
    {Mensagem::DescontoNaoPermitido, 66},
    {Mensagem::CancelamentoNaoPermitido, 68},
    {Mensagem::CancelamentoDiferente, 69},
    {Mensagem::MaisDeUmDesconto, 70},
    {Mensagem::CancelamentoSemDesconto, 71},
    {Mensagem::TotalZero, 72},
    {Mensagem::DescontoMaiorQueVenda, 73},
    {Mensagem::ItemDeValorZero, 74},
    {Mensagem::TotalDiferente, 75},
    {Mensagem::SemOperacaoFiscalOuNaoFiscal, 77},
    {Mensagem::SemCupomParaAutenticar, 78},
    {Mensagem::SemTotalizacao, 79},
    {Mensagem::MemoriaFiscalViolada, 80},
    {Mensagem::CampoNumericoInvalido, 85},
    {Mensagem::SemInicioDoDia, 87},
    {Mensagem::DuranteOperacao, 89},
    {Mensagem::NecessitaReducaoZ, 92},
    {Mensagem::NaoResponde, -1},
});

// A command whose answer code becomes the last error.
void Envia(const std::string& command) {
  // When Ncr gives no code, the last error keeps its earlier value; any code it gives, 0 included,
  // replaces it.
  if (auto r = Ncr(command)) SetError(*r);
}

void AbreCupom() { Envia("10"); }

void InsereItem(const ItemVenda& it) {
  std::string qty, price;
  // With kWholeAmounts the quantity and the price go as plain integers from Scaled with 3 and 2
  // digits; otherwise they go as PicDec text.
  if (Has(kWholeAmounts)) {
    qty = std::to_string(Scaled(it.q, 3));
    price = std::to_string(Scaled(it.v, 2));
  } else {
    qty = PicDec(it.q, 1, 3);
    // The price takes 3 decimals only when truncMode is 1, else 2.
    price = PicDec(it.v, 1, St().truncMode == 1 ? 3 : 2);
  }
  // The rate field is the kind letter, followed by the ordinal of the position when the item is
  // numbered; for example, kind 'T' with an ordinal of 2 gives "T2", and an unnumbered 'T' stays
  // "T".
  const std::string rate = std::string(1, it.kind) + (it.numbered ? std::to_string(OrdinalOfKind(it.pos)) : "");
  // The fields go in this order: code filled by campoZeros to 13, description cut by Copy to 20,
  // quantity, price, discount from Scaled with 2 digits, rate.
  Envia("11" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + qty + "\\" + price + "\\" +
        std::to_string(Scaled(it.d, 2)) + "\\" + San(rate));
}

// The amount is the same for both; only the command code tells a discount (13) from a surcharge
// (24).
void DescontoOuAcrescimo(bool desconto, double valor) { Envia((desconto ? "13" : "24") + Pic(Scaled(valor, 2), 3)); }

// Payment of method `indice` (by name or number); the voucher pays the same way.
void Paga(int indice, int64_t v100) {
  // The method is sent as its name when the printer pays by name, else as the index through
  // Pic(indice, 2).
  Envia("25" + (Has(kPaysByName) ? PayName(indice) : Pic(indice, 2)) + "\\" + Pic(v100, 3));
}

// Defining a condition is a payment command 25 with the amount from Scaled with 2 digits.
void DefineCondicao(int indice, double valor) { Paga(indice, Scaled(valor, 2)); }

void Totaliza(double valor) { Envia("14" + std::to_string(Scaled(valor, 2))); }

// Cancelling the last coupon carries the amount after "02"; the other case sends "18" with no
// fields.
void Cancela(bool ultimo, double valor) { Envia(ultimo ? "02" + Pic(Scaled(valor, 2), 3) : "18"); }

// The text is appended after "15" as given.
void CancelaItem(const std::string& centavos) { Envia("15" + centavos); }

void CancelaDeterminado(const ItemCancelado& it) {
  // The rate field is the position posicaoAliquota finds for the rate and its occurrence, not the
  // rate itself.
  Envia("22" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + it.v9 + "\\" +
        Pic(posicaoAliquota(it.aliquota, it.ocorrencia), 2));
}

// The first advertising line goes as a 40-character text field after the fixed "190\".
void FechaCupom() { Envia("190\\" + campoTexto(FirstPromo(), 40, "D")); }

void IniciaDia(const std::string& op) {
  const auto& s = St();
  const std::string D = std::to_string(s.dst);
  // Without managerial reports, the day opens with only the s.dst number and the operator.
  if (!Has(kManagerialReports)) return Envia("01" + D + "\\" + op);
  // With managerial reports, the payment conditions are updated before the opening command, which
  // then also carries the managerial number.
  atualizaCondicaoPagamentoImpl();
  Envia("01" + D + "\\" + op + "\\" + std::to_string(s.managerial));
}

// The managerial number is appended to "09" only on printers with managerial reports.
void ReducaoZ() { Envia(!Has(kManagerialReports) ? "09" : "09" + std::to_string(St().managerial)); }

void LeituraX() {
  if (!Has(kManagerialReports)) return Envia("70");
  // The managerial reading is "700"; the "190" ending is sent only after it is accepted with 0, so
  // a refused or unanswered reading sends nothing more.
  if (auto r = Ncr("700")) {
    SetError(*r);
    if (*r == 0) Envia("190");
  }
}

void LeituraXSerial(char* retorno) {
  // Emptying the file first means a call that gives no answer leaves leituraX.fis empty.
  WriteFile("leituraX.fis", "");
  char reply[kBuf] = {};
  // Call is used directly so the reply buffer can be kept.
  auto r = Call(ncr::Fn().IF_SendCmd, "38", reply, kBuf);
  if (!r) return;
  SetError(*r);
  // The reply is cut at its first zero byte, or at kBuf, and written as one CRLF-terminated line.
  WriteFile("leituraX.fis", std::string(reply, strnlen(reply, kBuf)) + "\r\n");
  // The whole buffer is copied, so retorno must have room for kBuf bytes.
  if (retorno) memcpy(retorno, reply, kBuf);
}

// One command per reduction, each answer a line of memory.fis, up to the first that starts with 255.
void LeituraMemoria(const std::string& ini, const std::string& fim) {
  auto& fn = ncr::Fn();
  // When a is greater than b the loop never runs and memory.fis stays empty.
  const long long a = Numero(ini), b = Numero(fim);
  WriteFile("memory.fis", "");
  // The file is emptied even when the function is missing, so a previous reading never remains.
  if (!fn.IF_SendCmd) return SetError(kFunctionMissing);
  for (long long n = a; n <= b; ++n) {
    char reply[kBuf] = {};
    // Every answer replaces the last error, so once the loop ends it holds the code of the last
    // command sent.
    SetError(fn.IF_SendCmd(("46" + Pic(n, 4)).c_str(), reply, kBuf));
    AppendLine("memory.fis", std::string(reply, strnlen(reply, kBuf)));
    // The line starting with 255 is written before the loop stops.
    if (static_cast<unsigned char>(reply[0]) == 255) break;
  }
}

void LeituraImpressa(const std::string& ini, const std::string& fim) {
  // Each reduction number is filled with zeros to 4 digits.
  Envia("66" + completaZeros(ini, 4) + "\\" + completaZeros(fim, 4));
}

void FechaRelatorio() {
  // Printers without managerial reports have nothing to close here.
  if (Has(kManagerialReports)) fechaCupomFiscalImpl();
}

void AbreGaveta() { Envia("21"); }

// The amount in words, where printed, on two lines of up to 64.
void ImprimeCheque(const Cheque& c) {
  // The command starts with the fixed fields "2070" and "67", then the amount.
  std::string cmd = "2070\\67\\" + Pic(c.v100, 3) + "\\";
  if (Has(kChequeInWords)) {
    TExtensoX x;
    x.ValorPorExtenso(PicDec(c.valor, 1, 2));
    std::string a = x.Extenso, b;
    // A text over 64 is cut after the last space among its first 64 characters. For example, a
    // 70-character text with that space at index 60 gives a first line of 61 characters, keeping
    // the space, and a second line of 9.
    if (a.size() > 64) {
      const size_t sp = a.substr(0, 64).rfind(' ');
      // With no space among the first 64 characters, the text stays whole on the first line and
      // the second line is empty.
      if (sp != std::string::npos) b = a.substr(sp + 1), a.resize(sp + 1);
    }
    // Without kChequeInWords the two word fields are left out, not sent empty.
    cmd += a + "\\" + b + "\\";
  }
  Envia(cmd + c.favorecido + "\\" + c.d6 + "\\");
}

std::string LerTributos() {
  std::string reply, t;
  // The reply is kept whenever the printer answered, whatever its code; with no answer the result
  // is empty and the last error is unchanged.
  if (auto r = Ncr("40", &reply)) SetError(*r), t = reply;
  return t;
}

// Entries separated by '\': a letter and four digits each.
void ParseTributos(const std::string& t, Tabela& tabela) {
  size_t b = 0;
  // Using <= lets the last field after the final '\' be read, and a text with no '\' is read as
  // one field; an empty text gives one empty field, which is skipped.
  while (b <= t.size()) {
    size_t e = t.find('\\', b);
    if (e == std::string::npos) e = t.size();
    const std::string f = t.substr(b, e - b);
    // Only fields of at least 5 characters starting with 'T' or 'S' count, and only the 4
    // characters after the letter are kept; for example, "T1800\S0500\X" gives T "1800" and S
    // "0500".
    if (f.size() >= 5 && (f[0] == 'T' || f[0] == 'S')) tabela.Poe(f[0], f.substr(1, 4));
    b = e + 1;
  }
}

// The nine slots are sent whole, then which of them are in use.
void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  auto& s = St();
  // Printers without rate kinds take only 'T'.
  if (!Has(kRateKinds) && kind != 'T') {
    ShowError("Erro ao cadastrar tributo. Aliquota não suportada pela impressora.");
    return;
  }
  // Slots run from 1 to 9, and the count is raised before storing, so the first rate goes to slot
  // 1.
  if (s.rateCount >= 9) return AliquotasExcedidas();
  s.rateCount++;
  s.rates[s.rateCount] = {kind, digits};
  std::string c = "94";
  for (int p = 1; p <= 9; ++p) {
    const auto& e = s.rates[p];
    // Empty slots go as "0000"; with rate kinds, a blank kind is sent as 'T'.
    const std::string d = e.digits.empty() ? "0000" : e.digits;
    c += (p > 1 ? "\\" : "") + (Has(kRateKinds) ? std::string(1, e.kind == ' ' ? 'T' : e.kind) + d : d);
  }
  auto r = Ncr(c);
  if (!r) return;
  SetError(*r);
  // The mask is sent once 94 has an answer. It has rateCount+9 ones and then 9-rateCount zeros,
  // always 18 characters before the fixed tail; for example, a count of 3 gives 12 ones and 6
  // zeros.
  Envia("98" + std::string(s.rateCount + 9, '1') + std::string(9 - s.rateCount, '0') + "0000000001110000");
}

// Names of slots 1..last joined by '\'.
std::string Joined(const std::string* names, int last) {
  std::string c;
  // Index 0 is skipped, so names needs at least last+1 entries.
  for (int i = 1; i <= last; ++i) c += (i > 1 ? "\\" : "") + San(names[i]);
  return c;
}

// All ten names go in one "85" command, empty ones included.
void AtualizaTipoCNF() { Envia("85" + Joined(St().cnfNames, 10)); }

void AtualizaCondicaoPagamento() {
  // When paying by name, each payment carries its name in Paga, so no table is sent.
  if (!Has(kPaysByName)) Envia("88" + Joined(St().payNames, 15));
}

void ImprimeTexto(const std::string& t) {
  // Without kTextLines nothing is printed and the last error is unchanged.
  if (Has(kTextLines)) Envia("08" + campoTexto(t, 40, "D"));
}

// A refused step stops the rest and stays the answer: paying and ending after it would close the
// voucher as if taken, or pay and close the fiscal coupon that was open.
void EmiteCNF(const std::string& texto, int tipo, double, int64_t v100) {
  // s refers to the live state, so lastError is read again after each command.
  const auto& s = St();
  Envia("04" + texto);
  if (s.lastError == 0) Envia("08Valor...\\" + Pic(v100, 3));
  if (s.lastError == 0) Paga(tipo, v100);
  if (s.lastError == 0) Envia("190");
}

// Opened, its lines, the payment's name, closed. A refused step stops the rest and stays the
// answer: the end after a refused opening would close the fiscal coupon that was open.
void EmiteVinculado(int condicao, const std::vector<std::string>& linhas) {
  const auto& s = St();
  // "04X0" opens the voucher; the line loop stops at the first refused command.
  Envia("04X0");
  for (const auto& l : linhas) {
    if (s.lastError != 0) break;
    Envia("08" + l);
  }
  // The payment's name is printed as one more text line.
  if (s.lastError == 0) Envia("08" + PayName(condicao));
  if (s.lastError == 0) Envia("190");
}

void DefinePorta(uint8_t porta) { CallE(ncr::Fn().IF_SetCommPort, static_cast<int>(porta)); }

// A query: the code of the answer is the last error; a part of the reply when 0.
std::string NcrNumero(const char* code, size_t pos1, size_t count) {
  std::string reply;
  auto r = Ncr(code, &reply);
  // With no answer, the result is empty and the last error stays as it was.
  if (!r) return {};
  SetError(*r);
  // Copy takes count characters from pos1, and NumeroLido reads them; a nonzero code gives an
  // empty text.
  return *r == 0 ? NumeroLido(Copy(reply, pos1, count)) : std::string();
}

std::string NumeroCupom() { return NcrNumero("30", 2, 6); }

std::string NumeroImpressora() { return NcrNumero("37", 6, 4); }

// The status is the printer's number as it answers it.
std::string LerStatus() {
  std::string reply;
  auto r = Ncr("31", &reply);
  if (!r) return {};
  SetError(*r);
  // A reply that is accepted but not all digits, as ehNumero judges it, also gives an empty text.
  return *r == 0 && ehNumero(reply) ? reply : std::string();
}
}  // namespace

extern const Driver kDriverNcr = {
    .delimitador = '\\',
    .codigos = kCodigos.linha,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { ncr::Fn().Resolve(library); },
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
    .leituraXSerial = LeituraXSerial,
    .leituraMemoria = LeituraMemoria,
    .leituraImpressa = LeituraImpressa,
    .fechaRelatorio = FechaRelatorio,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
    .lerTributos = LerTributos,
    .parseTributos = ParseTributos,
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
