// Yanco: no maker library; commands go through the Y8000 command program's files.
#include "prymex/driver.h"
#include "prymex/families/yanco/yanco.h"

namespace prymex {

namespace {
// Native codes of the common messages.
constexpr CodigosNativos kCodigos = Codigos({
    {Mensagem::FimDoPapel, 10},
    {Mensagem::InicializacaoIncompleta, 17},
    {Mensagem::ValoresInvalidos, 36},
    {Mensagem::SemOperacaoFiscal, 41},
    {Mensagem::VendaAcimaDoPermitido, 38},
    {Mensagem::TimeOut, 57},
    {Mensagem::MemoriaFiscalEsgotada, 62},
    {Mensagem::DataAnteriorAMemoria, 52},
    {Mensagem::AliquotaInvalida, 34},
    {Mensagem::AposInicioDoDia, 47},
    {Mensagem::ReinicioAposReducaoZ, 49},
    {Mensagem::SemErro, 0},
    {Mensagem::AposTotalizacao, 31},
    {Mensagem::TotalZero, 30},
    {Mensagem::TotalDiferente, 20},
    {Mensagem::SemOperacaoFiscalOuNaoFiscal, 41},
    {Mensagem::SemTotalizacao, 32},
    {Mensagem::MemoriaFiscalViolada, 63},
    {Mensagem::CampoNumericoInvalido, 35},
    {Mensagem::SemInicioDoDia, 44},
    {Mensagem::DuranteOperacao, 43},
    {Mensagem::NecessitaReducaoZ, 50},
    {Mensagem::NaoResponde, 3},
    {Mensagem::EstadoNaoPermite, 54},
});

// A command whose result becomes the last error.
void Envia(const std::string& codigo, const std::string& parametros) { SetError(comandoYanco(codigo, parametros)); }

// Closing: the first four advertising lines in one block of 4 x 42.
void FechaComPromo() {
  const auto& promo = St().promo;
  std::string block;
  for (size_t i = 0; i < 4 && i < promo.size(); ++i) block += campoTexto(San(promo[i]), 42, "D");
  Envia("16", "00" + campoTexto(block, 168, "D"));
}

void AbreCupom() { Envia("13", "0"); }

void InsereItem(const ItemVenda& it) {
  const std::string rate = it.numbered ? Pic(it.pos, 2) : (it.kind == 'F' ? "14" : it.kind == 'I' ? "15" : "16");
  // Fields by position: a number wider than its field would shift every field after it.
  Envia("14", campoZeros(Trim(it.codigo), 13) + campoTexto(it.descricao, 30, "D") + PicCampo(Scaled(it.v, 3), 9) +
                  PicCampo(Scaled(it.q, 3), 7) + PicCampo(Scaled(it.d, 3), 12) + rate + "1");
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  Envia("1B", PicCampo(Scaled(valor, 3), 13) + (desconto ? "00000" : "00002"));
}

void DefineCondicao(int indice, double valor) { Envia("15", Pic(indice, 2) + PicCampo(Scaled(valor, 3), 13)); }

void Cancela(bool ultimo, double) { Envia(ultimo ? "1E" : "1D", ""); }

void CancelaItem(const std::string&) { Envia("1A", ""); }

void CancelaDeterminado(const ItemCancelado& it) {
  Envia("35", NumeroCampo(it.numero, 3) + campoTexto(it.descricao, 22, "D"));
}

void IniciaDia(const std::string&) {
  const auto& s = St();
  atualizaCondicaoPagamentoImpl();
  comandoYanco("08", std::to_string(s.dst));
  Envia("12", std::to_string(1 - s.managerial));
}

void ReducaoZ() { Envia("22", std::to_string(1 - St().managerial)); }

void LeituraX() { Envia("24", std::to_string(1 - St().managerial)); }

// The range by position: a number wider than its four digits would move the end and the flag.
void LeituraImpressa(const std::string& ini, const std::string& fim) {
  const std::string de = NumeroCampo(ini, 4), ate = NumeroCampo(fim, 4);
  Envia("28", "000000000000" + de + ate + "1");
}

void FechaRelatorio() { Envia("2C", ""); }

void AbreGaveta() { Envia("26", ""); }

// Bank, date and amount by position: a date other than "ddmmyyyy" would not give the six digits of
// its field and would move the amount, so it is refused unsent, as a number wider than its field.
void ImprimeCheque(const Cheque& c) {
  if (c.data.size() != 8 || c.data.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("data");
  Envia("33", PicCampo(c.banco, 3) + c.d6 + PicCampo(c.v100, 11));
}

// "54" is the printer's "no data".
std::string LerTributos() {
  auto& dados = yanco::Est().dados;
  dados.clear();
  Envia("2E", "");
  return dados == "54" ? std::string() : dados;
}

// The thirteen slots are sent whole.
void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  auto& s = St();
  if (s.rateCount >= 13) return AliquotasExcedidas();
  s.rateCount++;
  s.rates[s.rateCount] = {kind, digits};
  std::string p;
  for (int i = 1; i <= 13; ++i) p += std::string(1, s.rates[i].kind) + s.rates[i].digits;
  Envia("04", San(p));
}

void AtualizaTipoCNF() {
  const auto& s = St();
  for (int i = 1; i <= 10; ++i)
    if (!s.cnfNames[i].empty()) Envia("10", std::to_string(i % 10) + campoTexto(San(s.cnfNames[i]), 15, "D"));
}

void AtualizaCondicaoPagamento() { Envia("0E", Padded15(St().payNames, 15)); }

void ImprimeTexto(const std::string& t) { Envia("2A", "0" + campoTexto(t, 40, "D")); }

void EmiteCNF(const std::string& texto, int tipo, double valor, int64_t) {
  Envia("29", NumeroCampo(texto, 2) + PicCampo(tipo, 2) + PicCampo(Scaled(valor, 3), 13));
}

// The first line goes with the opening; the others as lines of 42. A refused step stops the rest
// and stays the answer: the end after a refused opening would close the fiscal coupon that was open.
void EmiteVinculado(int condicao, const std::vector<std::string>& linhas) {
  const auto& s = St();
  Envia("13", std::to_string(condicao));
  for (size_t i = 1; i < linhas.size() && s.lastError == 0; ++i) Envia("2B", "0" + campoTexto(linhas[i], 42, "D"));
  if (s.lastError == 0) FechaComPromo();
}

// The last four digits of the answer.
std::string NumeroCupom() {
  Envia("2EC", "");
  const std::string& d = yanco::Est().dados;
  const long p = static_cast<long>(d.size()) - 4;
  const std::string n = Copy(d, static_cast<size_t>(p < 1 ? 1 : p), 4);
  return St().lastError == 0 ? NumeroLido(n) : n;
}

std::string NumeroImpressora() {
  Envia("34", "076");
  const std::string& d = yanco::Est().dados;
  if (d == "54") return {};
  return St().lastError == 0 ? SerieLida(d) : d;
}

std::string NumeroSerie() {
  Envia("34", "079");
  const std::string& d = yanco::Est().dados;
  return St().lastError == 0 ? SerieLida(d) : d;
}

std::string LerStatus() {
  Envia("25", "");
  const std::string d = yanco::Est().dados;
  if (!At(d, 2, '\\')) return TextoDoErro();
  Lista l;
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
}  // namespace

extern const Driver kDriverYanco = {
    .delimitador = 0,
    .codigos = kCodigos.linha,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = [] { yanco::Est() = yanco::Estado{}; },
    .resolveFuncoes = nullptr,
    .aoSelecionar = nullptr,
    .definePorta = nullptr,
    .fechaPorta = nullptr,
    .textoDoErro = nullptr,
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = CancelaItem,
    .cancelaDeterminado = CancelaDeterminado,
    .fechaCupom = FechaComPromo,
    .iniciaDia = IniciaDia,
    .reducaoZ = ReducaoZ,
    .leituraX = LeituraX,
    .leituraXSerial = nullptr,
    .leituraMemoria = nullptr,
    .leituraImpressa = LeituraImpressa,
    .fechaRelatorio = FechaRelatorio,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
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
    .numeroSerie = NumeroSerie,
    .leVariavel = nullptr,
    .lerStatus = LerStatus,
};

}  // namespace prymex
