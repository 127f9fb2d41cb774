// Zanthus: numbered functions of ZAPIF with "\field\field\" parameters.
#include <unistd.h>

#include <cstring>
#include <limits>

#include "prymex/driver.h"
#include "prymex/families/zanthus/zanthus.h"

namespace prymex {

namespace {
// Native codes of the common messages.
constexpr CodigosNativos kCodigos = Codigos({
    {Mensagem::FimDoPapel, 11},
    {Mensagem::ValoresInvalidos, 2},
    {Mensagem::TimeOut, 27},
    {Mensagem::MemoriaFiscalEsgotada, 5},
    {Mensagem::DataAnteriorAMemoria, 18},
    {Mensagem::AliquotaInvalida, 31},
    {Mensagem::SemErro, 0},
    {Mensagem::CancelamentoNaoPermitido, 25},
    {Mensagem::SemCupomParaAutenticar, 30},
    {Mensagem::MemoriaFiscalViolada, 13},
    {Mensagem::CampoNumericoInvalido, 3},
    {Mensagem::SemInicioDoDia, 9},
    {Mensagem::NecessitaReducaoZ, 16},
    {Mensagem::NaoResponde, 12},
    {Mensagem::EstadoNaoPermite, 1},
});

// The direct calls need ZAPIF; without it the error says so.
bool SemZapif() {
  if (zanthus::Fn().ZAPIF) return false;
  SetError(kFunctionMissing);
  return true;
}

void AbreCupom() { comandoZanthus(10, ZParams({FirstPromo()})); }

void InsereItem(const ItemVenda& it) {
  comandoZanthus(12, ZParams({campoZeros(Trim(it.codigo), 11)}));
  comandoZanthus(13, ZParams({Copy(Trim(it.descricao), 1, 40)}));
  comandoZanthus(11, ZParams({PicDec(it.v, 1, St().truncMode == 0 ? 2 : 3, true), std::to_string(Scaled(it.q, 3)),
                              it.unidade, std::to_string(Scaled(it.d, 2)), San(it.aliquota), ""}));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  comandoZanthus(desconto ? 16 : 23,
                 ZParams({Cp(desconto ? "Desconto" : "Acréscimo"), Pic(Scaled(valor, 2), 3), "", ""}));
}

void DefineCondicao(int indice, double valor) {
  comandoZanthus(24, ZParams({Pic(indice, 2), "", Pic(Scaled(valor, 2), 3)}));
}

void Totaliza(double valor) { comandoZanthus(17, ZParams({"", std::to_string(Scaled(valor, 2))})); }

void Cancela(bool ultimo, double) { comandoZanthus(ultimo ? 2 : 20, ZParams({""})); }

void CancelaItem(const std::string& centavos) { comandoZanthus(18, ZParams({"", centavos, San(St().lastItemRate)})); }

void CancelaDeterminado(const ItemCancelado& it) {
  comandoZanthus(19, ZParams({NumeroCampo(it.numero, 3), campoZeros(Trim(it.codigo), 11),
                              Copy(Trim(it.descricao), 1, 40), it.v9, San(it.aliquota)}));
}

// Closing with the eight advertising lines, empty ones included.
void FechaCupom() {
  const auto& promo = St().promo;
  std::vector<std::string> f{"0"};
  for (size_t i = 0; i < 8; ++i) f.push_back(i < promo.size() ? San(promo[i]) : "");
  comandoZanthus(21, ZParams(f));
}

void IniciaDia(const std::string&) {
  const auto& s = St();
  atualizaCondicaoPagamentoImpl();
  comandoZanthus(90, ZParams({"", s.dst == 1 ? "S" : "N"}));
  comandoZanthus(1, ZParams({std::to_string(s.managerial)}));
}

void ReducaoZ() { comandoZanthus(9, ZParams({std::to_string(St().managerial)})); }

void LeituraX() { comandoZanthus(70, ZParams({std::to_string(St().managerial)})); }

void LeituraXSerial(char* retorno) {
  WriteFile("leituraX.fis", "");
  if (SemZapif()) return;
  char reply[1024] = {}, e[1024] = {}, x[1024] = {};
  zanthus::Fn().ZAPIF(48, "", reply, 1024, e, x);
  WriteFile("leituraX.fis", std::string(reply, strnlen(reply, sizeof reply)) + "\r\n");
  if (retorno) memcpy(retorno, reply, kBuf);
}

void LeituraMemoria(const std::string& ini, const std::string& fim) {
  unlink(WorkPath("memory.fis").c_str());
  comandoZanthus(53, ZParams({"memory.fis", completaZeros(San(ini), 8), completaZeros(San(fim), 8)}));
}

void LeituraImpressa(const std::string& ini, const std::string& fim) {
  comandoZanthus(71, ZParams({completaZeros(ini, 8), completaZeros(fim, 8)}));
}

void FechaRelatorio() { fechaCupomFiscalImpl(); }

void AvancaLinha(int32_t) {
  const auto r = comandoZanthus(6, "\\1\\");
  if (zanthus::Fn().ZAPIF) SetError(r.result);
}

void AbreGaveta() { comandoZanthus(3, "2"); }

void ImprimeCheque(const Cheque& c) {
  comandoZanthus(
      27, ZParams({std::to_string(c.banco), Pic(c.v100, 3), c.favorecido, c.cidade, c.data, "", "", "REAL", "REAIS"}));
}

// The taxed rates (49), then the service ones (46).
std::string LerTributos() {
  if (SemZapif()) return {};
  auto& fn = zanthus::Fn();
  char a[1024] = {}, e[1024] = {}, x[1024] = {};
  fn.ZAPIF(49, "", a, 200, e, x);
  std::string first(a, strnlen(a, kBuf));
  char b[1024] = {};
  memset(e, 0, sizeof e);
  fn.ZAPIF(46, "", b, 200, e, x);
  std::string second(b, strnlen(b, kBuf));
  std::string t = first + second;
  if (t.empty()) {
    t = "Erro ao acessar impressora";
    SetError(-1);
  }
  return t;
}

// Entries "\Tnn1700" / "\Snn0500" or "\IC..." / "\IS...", each up to the next '\'.
void ParseTributos(const std::string& t, Tabela& tabela) {
  size_t i = 0;
  while (i < t.size() && t[i] == '\\') ++i;
  if (i >= t.size()) return;
  const bool icForm = t[i] == 'I';
  if (!icForm && t[i] != 'T' && t[i] != 'S') return;
  while (i < t.size()) {
    if (icForm) {
      const bool ic = t.compare(i, 2, "IC") == 0;
      const size_t d = i + (ic ? 6 : 5);
      if (d + 4 > t.size()) break;
      tabela.Poe(ic ? 'T' : 'S', t.substr(d, 4));
      i = d + 4;
    } else {
      if (i + 8 > t.size()) break;
      tabela.Poe(t[i] == 'T' ? 'T' : 'S', t.substr(i + 4, 4));
      i += 8;
    }
    // Whatever follows up to the next entry belongs to this one.
    while (i < t.size() && t[i] != '\\') ++i;
    while (i < t.size() && t[i] == '\\') ++i;
  }
}

// The printer numbers the rate itself: the table is read again.
void CadastraTributo(const std::string& aliquota, char, const std::string& digits) {
  comandoZanthus(91, ZParams({San(aliquota), San(digits)}));
  avaliarTributosImpl();
}

void AtualizaTipoCNF() {
  const auto& s = St();
  for (int i = 1; i <= 10; ++i)
    if (!s.cnfNames[i].empty()) comandoZanthus(93, ZParams({Pic(i, 2), San(s.cnfNames[i]), "+"}));
}

void AtualizaCondicaoPagamento() {
  for (int i = 1; i <= 15; ++i) comandoZanthus(92, ZParams({Pic(i, 2), PayName(i)}));
}

void ImprimeTexto(const std::string& t) { comandoZanthus(8, ZParams({"0", t, ""})); }

// The end of a voucher, with the first advertising line.
void FechaNaoFiscal() { comandoZanthus(21, "\\0\\" + FirstPromo() + std::string(9, '\\')); }

// A refused step stops the rest and stays the answer: totalling, paying and ending after it would
// close the voucher as if taken, or pay and close the fiscal coupon that was open.
void EmiteCNF(const std::string& texto, int tipo, double, int64_t v100) {
  const auto& s = St();
  comandoZanthus(4, ZParams({texto}));
  if (s.lastError == 0) comandoZanthus(26, "\\0\\\\" + Pic(v100, 3) + "\\");
  if (s.lastError == 0) comandoZanthus(17, "\\\\" + Pic(v100, 3) + "\\");
  if (s.lastError == 0) comandoZanthus(24, "\\" + Pic(tipo, 2) + "\\\\" + Pic(v100, 3) + "\\");
  if (s.lastError == 0) FechaNaoFiscal();
}

// Printed as free lines of the printer's width (its sixth field of function 55, 42 when it says none).
void EmiteVinculado(int condicao, const std::vector<std::string>& linhas) {
  const auto w = comandoZanthus(55, "\\\\", 150);  // no fields
  int width = 42;
  size_t p = 0;
  int slashes = 0;
  while (p < w.text.size() && slashes < 5)
    if (w.text[p++] == '\\') ++slashes;
  if (slashes == 5) {
    const size_t e = w.text.find('\\', p);
    long long n = 0;
    // A width past the int range is no width: cut down to int it could come out 0 and never end the loop.
    if (ToInt(w.text.substr(p, e == std::string::npos ? std::string::npos : e - p), n) && n > 0 &&
        n <= std::numeric_limits<int>::max())
      width = static_cast<int>(n);
  }
  std::vector<std::string> pieces;
  for (const auto& l : linhas)
    for (size_t i = 0; i < l.size(); i += static_cast<size_t>(width)) pieces.push_back(Trim(l.substr(i, width)));
  // A refused step stops the rest and stays the answer: the end after a refused opening would
  // close the fiscal coupon that was open.
  const auto& s = St();
  comandoZanthus(4, "\\00\\");
  if (s.lastError == 0) comandoZanthus(6, "\\1\\");
  if (s.lastError == 0) comandoZanthus(8, "\\0\\Forma de pagamento: " + PayName(condicao) + "\\\\");
  for (const auto& piece : pieces)
    if (s.lastError == 0 && !piece.empty()) comandoZanthus(8, "\\0\\" + piece + "\\\\");
  if (s.lastError == 0) comandoZanthus(6, "\\1\\");
  if (s.lastError == 0) FechaNaoFiscal();
}

// The model's name after "ZANTHUS_" tells the maker which printer it drives.
void DefinePorta(uint8_t porta) {
  comandoZanthus(0, ZParams({std::to_string(porta), ModelName().substr(8), porta < 10 ? "N" : "S"}));
}

// A function of ZAPIF called directly; its answer area is the result.
std::string Zapif(int funcao, const std::string& params, int tamanho) {
  char a[1024] = {}, e[1024] = {}, x[1024] = {};
  zanthus::Fn().ZAPIF(funcao, params.c_str(), a, tamanho, e, x);
  return Area(a);
}

// The number between the first two '\' of function 57's answer.
std::string NumeroCupom() {
  if (SemZapif()) return {};
  const std::string t = Zapif(57, "", 64);
  const size_t b1 = t.find('\\');
  const size_t b2 = b1 == std::string::npos ? b1 : t.find('\\', b1 + 1);
  return NumeroLido(b2 == std::string::npos ? std::string() : t.substr(b1 + 1, b2 - b1 - 1));
}

std::string NumeroImpressora() {
  if (SemZapif()) return {};
  return NumeroLido(Copy(Zapif(52, "", 16), 2, 8));
}

// The name is the function's number, then '|' and its parameters.
std::string LeVariavel(const std::string& nome) {
  const size_t bar = nome.find('|');
  long long f = 0;
  if (!ToInt(nome.substr(0, bar), f)) return {};
  if (SemZapif()) return {};
  return Zapif(static_cast<int>(f), bar == std::string::npos ? std::string() : nome.substr(bar + 1), 1024);
}

std::string LerStatus() {
  if (SemZapif()) return {};
  const std::string t = Zapif(41, ZParams(std::vector<std::string>(16, "1")), 40);
  Lista l;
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
}  // namespace

extern const Driver kDriverZanthus = {
    .delimitador = '\\',
    .codigos = kCodigos.linha,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { zanthus::Fn().Resolve(library); },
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
    .avancaLinha = AvancaLinha,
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
    .leVariavel = LeVariavel,
    .lerStatus = LerStatus,
};

}  // namespace prymex
