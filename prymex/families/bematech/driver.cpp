// Bematech: frames ESC "|" code ("|" field)* "|" ESC through FormataTX; the
// answers of the queries come in the work folder's mp20fi.ret.
#include <cstring>

#include "prymex/driver.h"
#include "prymex/families/bematech/bematech.h"

namespace prymex {

namespace {
// Native codes of the common messages.
constexpr CodigosNativos kCodigos = Codigos({
    {Mensagem::AliquotaInvalida, kRateMissing},
    {Mensagem::SemErro, 0},
});

// A frame whose answer code becomes the last error.
void Envia(const std::string& code, const std::vector<std::string>& fields = {}) {
  if (auto r = Bema(code, fields)) SetError(*r);
}

// A command whose answer the maker leaves in mp20fi.ret: the file is emptied first, so that an
// answer that never came is not the one an earlier command left there.
std::optional<int> Pergunta(const std::string& code, const std::vector<std::string>& fields = {}) {
  WriteFile("mp20fi.ret", "");
  return Bema(code, fields);
}

void AbreCupom() {
  bematech::Est().descontoDado = 0;
  Envia("00");
}

void InsereItem(const ItemVenda& it) {
  const std::string rate = it.numbered ? Pic(it.pos, 2) : San(it.aliquota + it.aliquota);
  const std::string qty = Whole(it.q) ? PicCampo(Scaled(it.q, 0), 4) : PicCampo(Scaled(it.q, 3), 7);
  Envia("09", {campoZeros(Trim(it.codigo), 13), campoTexto(Copy(it.descricao, 1, 29), 29, "D"), rate, qty,
               PicCampo(Scaled(it.v, 2), 8), "0000"});
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  if (auto r = Bema("32", {desconto ? "d" : "a", Pic(Scaled(valor, 2), 3)})) {
    SetError(*r);
    bematech::Est().descontoDado = *r == 0 ? 1 : 0;
  }
}

// The printer totals only after a discount: a zero one when none was given.
void DescontoAntesDoTotal() {
  if (bematech::Est().descontoDado == 0) DescontoOuAcrescimo(true, 0);
}

void DefineCondicao(int indice, double valor) {
  const std::string v100 = PicCampo(Scaled(valor, 2), 14);  // refused before the discount goes
  DescontoAntesDoTotal();
  Envia("33", {campoTexto(PayName(indice), 22, "D"), v100});
}

void Totaliza(double) { DescontoAntesDoTotal(); }

void Cancela(bool, double) { Envia("14"); }

void CancelaItem(const std::string&) { Envia("13"); }

void CancelaDeterminado(const ItemCancelado& it) { Envia("31", {NumeroCampo(it.numero, 4)}); }

void FechaCupom() { Envia("34", {campoTexto(FirstPromo(), 8, "D")}); }

// Day start: the daylight-saving flag is switched only when the printer's differs.
void IniciaDia(const std::string&) {
  auto r = Pergunta("35", {"17"});
  if (!r) return;
  SetError(*r);
  if (*r != 0) return;
  auto l = FirstLine("mp20fi.ret");
  if (!l) return SetError(1);
  // No flag came (the file was emptied first): switching on a guess could turn it the wrong way.
  if (l->empty()) return SetError(kUnreadableReply);
  const int bit = (static_cast<unsigned char>((*l)[0]) >> 2) & 1;
  if (bit != (St().dst == 1 ? 1 : 0)) Envia("18");
}

void ReducaoZ() { Envia("05"); }

void LeituraX() { Envia("06"); }

void LeituraXSerial(char* retorno) {
  if (retorno) memset(retorno, 0, kBuf);
  auto r = Pergunta("69");
  if (!r) return;
  SetError(*r);
  // Only a reading that came goes into leituraX.fis, never what an earlier command left.
  if (*r == 0 && !FirstLine("mp20fi.ret").value_or("").empty()) {
    CopyFile("mp20fi.ret", "leituraX.fis");
    return;
  }
  WriteFile("leituraX.fis", "");
  if (*r == 0) SetError(kUnreadableReply);
}

// Fiscal memory from reduction to reduction: "R" read into mp20fi.ret, "I" printed.
std::vector<std::string> Faixa(const std::string& ini, const std::string& fim, const char* modo) {
  return {completaZeros(ini, 4), completaZeros(fim, 4), modo};
}

// Only a reading that came goes into memory.fis, never what an earlier command left.
void LeituraMemoria(const std::string& ini, const std::string& fim) {
  auto r = Pergunta("8", Faixa(San(ini), San(fim), "R"));
  if (!r) return;
  SetError(*r);
  CopyFile("mp20fi.ret", "memory.fis");
  if (*r == 0 && FirstLine("mp20fi.ret").value_or("").empty()) SetError(kUnreadableReply);
}

void LeituraImpressa(const std::string& ini, const std::string& fim) { Envia("8", Faixa(ini, fim, "I")); }

void FechaRelatorio() { Envia("21"); }

void Truncamento(uint8_t modo) { Envia("39", {std::to_string(modo)}); }

void AbreGaveta() { Envia("22", {"100"}); }

// Long month names of the system's language, whatever the machine's locale.
std::string NomeDoMes(const std::string& mm) {
  static const char* const kMeses[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                         "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  long long m = 0;
  return ToInt(mm, m) && m >= 1 && m <= 12 ? Cp(kMeses[m - 1]) : std::string();
}

void ImprimeCheque(const Cheque& c) {
  const std::string& D = c.data;
  Envia("57", {PicCampo(c.banco, 3), PicCampo(c.v100, 14), c.favorecido, c.cidade, Copy(D, 1, 2),
               NomeDoMes(Copy(D, 3, 2)), Copy(D, 5, 4), ""});
}

// Flag word from Le_Variaveis' first two bytes, high byte first and bits reversed on some models.
uint16_t FlagWord(const unsigned char* b, bool reversed) {
  if (!reversed) return static_cast<uint16_t>(b[0] | (b[1] << 8));
  const uint16_t w = static_cast<uint16_t>((b[0] << 8) | b[1]);
  uint16_t r = 0;
  for (int k = 0; k < 16; ++k)
    if (w & (1u << k)) r |= static_cast<uint16_t>(1u << (15 - k));
  return r;
}

// Which rates are services (a prefix), then the rate values.
std::string LerTributos() {
  auto r = Bema("35", {"29"});
  if (!r) return {};
  SetError(*r);
  if (*r != 0) return {};
  std::string prefix;
  if (Has(kRateMapInReply)) {
    auto l = FirstLine("mp20fi.ret");
    if (!l) return "Erro ao ler arquivo";
    WriteFile("tavro.log", *l + "\r\n");
    unsigned char b0 = l->size() > 0 ? (*l)[0] : 0, b1 = l->size() > 1 ? (*l)[1] : 0;
    prefix = byteEmBits(b0) + byteEmBits(b1);
    for (auto& c : prefix) c = c == '0' ? 'T' : 'S';
  } else {
    unsigned char vars[kBuf] = {};
    if (!Call(bematech::Fn().Le_Variaveis, reinterpret_cast<char*>(vars))) return {};
    prefix = Pic(FlagWord(vars, Has(kFlagWordReversed)), 5);
  }
  auto r2 = Bema("26");
  if (!r2) return {};
  SetError(*r2);
  if (*r2 != 0) return {};
  auto values = FirstLine("mp20fi.ret");
  if (!values) return "Erro ao ler arquivo";
  if (Has(kRateMapInReply)) AppendLine("tavro.log", *values);
  return prefix + *values;
}

void ParseTributos(const std::string& t, Tabela& tabela) {
  long long n = 0;
  if (Has(kRateMapInReply)) {
    if (t.size() < 18 || !ToInt(t.substr(16, 2), n)) return;
    for (int i = 0; i < n && i < 16 && 18 + 4 * i + 4 <= static_cast<int>(t.size()); ++i)
      tabela.Poe(t[i], t.substr(18 + 4 * i, 4));
  } else {
    long long word = 0;
    if (t.size() < 7 || !ToInt(t.substr(0, 5), word) || !ToInt(t.substr(5, 2), n)) return;
    for (int i = 1; i <= n && i <= 16 && 7 + 4 * i <= static_cast<int>(t.size()); ++i)
      tabela.Poe((word >> (i - 1)) & 1 ? 'S' : 'T', t.substr(7 + 4 * (i - 1), 4));
  }
}

void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  auto& s = St();
  if (s.rateCount >= 16) return AliquotasExcedidas();
  s.rates[s.rateCount + 1] = {kind, digits};
  if (Has(kRateKinds)) return Envia("07", {digits, kind == 'S' ? "1" : "0"});
  // Otherwise the value alone, then the service flags of all sixteen.
  auto r = Bema("07", {digits});
  if (!r) return;
  SetError(*r);
  std::string flags;
  for (int p = 1; p <= 16; ++p) flags += s.rates[p].kind == 'S' ? '1' : '0';
  Envia("38", {flags});
}

void AtualizaTipoCNF() {
  const auto& s = St();
  for (int i = 1; i <= 10; ++i)
    if (!s.cnfNames[i].empty()) Envia("40", {std::to_string(i), San(s.cnfNames[i])});
}

void ImprimeTexto(const std::string& t) { Envia("20", {t + "\n\r"}); }

void EmiteCNF(const std::string& texto, int, double, int64_t v100) {
  std::vector<std::string> f{texto, PicCampo(v100, 14)};
  if (Has(kPromoOnNonFiscal)) f.push_back(FirstPromo());
  auto r = Bema("25", f);
  if (!r) return;
  SetError(*r);
  if (*r == 0) Envia("21");
}

void AbreVinculado(int indice) { Envia("66", {campoTexto(PayName(indice), 16, "D")}); }

void LinhaVinculado(const std::string& linha) { Envia("67", {San(linha)}); }

void FechaVinculado() { Envia("21"); }

// Opened, its lines, closed; a refusal stops the rest.
void EmiteVinculado(int condicao, const std::vector<std::string>& linhas) {
  const auto& s = St();
  AbreVinculado(condicao);
  for (const auto& l : linhas) {
    if (s.lastError != 0) break;
    Envia("67", {l});
  }
  if (s.lastError == 0) FechaVinculado();
}

void DefinePorta(uint8_t porta) {
  if (Call(bematech::Fn().IniPortaStr, ("COM" + std::to_string(porta)).c_str())) SetError(0);
}

// The maker answers 1 for a port closed.
void FechaPorta() {
  if (auto r = Call(bematech::Fn().FechaPorta_MP20FI32)) SetError(*r == 1 ? 0 : *r);
}

std::string NumeroCupom() {
  auto r = Pergunta("30");
  if (!r) return {};
  SetError(*r);
  if (*r != 0) return {};
  auto l = FirstLine("mp20fi.ret");
  if (!l) return SetError(kFileError), std::string();
  return NumeroLido(*l);
}

std::string NumeroImpressora() {
  auto r = Pergunta("35", {"14"});
  if (!r) return {};
  SetError(*r);
  if (*r != 0) return {};
  auto l = FirstLine("mp20fi.ret");
  if (!l)
    SetError(kFileError);
  else if (!NumeroLido(*l).empty())
    return *l;
  return "Erro ao obter numero";
}

std::string LeVariavel(const std::string& nome) {
  auto& fn = bematech::Fn();
  // The name is the command and its field ("35|0"); only ESC would break the frame.
  std::string n;
  for (char c : nome)
    if (static_cast<unsigned char>(c) >= 0x20) n += c;
  if (!Call(fn.FormataTX, (std::string(1, ESC) + "|" + n + "|" + std::string(1, ESC)).c_str())) return {};
  char a[kBuf] = {};
  if (!Call(fn.Le_Variaveis, a)) return {};
  return Area(a);
}

std::string NumeroSerie() {
  auto r = Bema("35", {"0"});
  if (!r) return {};
  SetError(*r);
  if (*r != 0) return {};
  char a[kBuf] = {};
  if (!Call(bematech::Fn().Le_Variaveis, a)) return {};
  return SerieLida(Area(a));
}

std::string LerStatus() {
  WriteFile("status.ret", "");
  auto r = Bema("19");
  if (!r) return {};
  SetError(*r);
  if (*r != 0) return "Erro ao acessar impressora";
  auto line = FirstLine("status.ret");
  return line ? *line : std::string("Erro ao ler arquivo");
}
}  // namespace

extern const Driver kDriverBematech = {
    .delimitador = '|',
    .codigos = kCodigos.linha,
    .aliquotaZero = false,
    .recadastraAliquota = true,
    .reiniciaEstado = [] { bematech::Est() = bematech::Estado{}; },
    .resolveFuncoes = [](void* library) { bematech::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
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
    .truncamento = Truncamento,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
    .lerTributos = LerTributos,
    .parseTributos = ParseTributos,
    .cadastraTributo = CadastraTributo,
    .atualizaTipoCNF = AtualizaTipoCNF,
    .atualizaCondicaoPagamento = nullptr,
    .imprimeTexto = ImprimeTexto,
    .emiteCNF = EmiteCNF,
    .emiteVinculado = EmiteVinculado,
    .abreVinculado = AbreVinculado,
    .linhaVinculado = LinhaVinculado,
    .fechaVinculado = FechaVinculado,
    .numeroCupom = NumeroCupom,
    .numeroImpressora = NumeroImpressora,
    .numeroSerie = NumeroSerie,
    .leVariavel = LeVariavel,
    .lerStatus = LerStatus,
};

}  // namespace prymex
