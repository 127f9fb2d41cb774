// Sweda: frames ESC "." code fields "}" through EnviaComando, logged in sweda.log.
#include "prymex/driver.h"
#include "prymex/families/sweda/sweda.h"

namespace prymex {

namespace {
// A command whose result becomes the last error.
void Envia(const std::string& codigo, const std::string& parametros) { SetError(comandoSweda(codigo, parametros)); }

void AbreCupom() {
  // A refused opening keeps its error: the number query after it would
  // otherwise report success for a coupon that was never opened.
  const int r = comandoSweda("17", "");
  SetError(r);
  if (r != 0) return;
  const std::string reply = EnviaSwedaDireto("271");
  if (reply.size() >= 2 && reply[1] == '+') {
    sweda::Est().cupom = Copy(reply, 14, 4);
    SetError(0);
  }
}

void InsereItem(const ItemVenda& it) {
  const std::string rate =
      std::string(1, it.kind) + (it.numbered ? Pic(sweda::Est().registro[it.pos], 2) : std::string(" "));
  // Fields by position: a number wider than its field would shift every field after it.
  Envia("01", campoZeros(it.codigo, 13) + PicCampo(Scaled(it.q, 3), 7) + PicCampo(Scaled(it.v, 3), 9) +
                  PicCampo(Scaled(it.d, 2), 12) + campoTexto(Copy("~" + it.descricao, 1, 24), 24, "D") + San(rate));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  const int64_t v100 = Scaled(valor, 2);
  if (desconto)
    Envia("03", std::string(10, ' ') + PicCampo(v100, 12) + "S");
  else
    Envia("11", "510000" + PicCampo(v100, 12) + "S");
}

void DefineCondicao(int indice, double valor) { Envia("10", Pic(indice, 2) + PicCampo(Scaled(valor, 2), 12)); }

void Totaliza(double) { Envia("10", ""); }

void Cancela(bool, double) { Envia("05", ""); }

void CancelaItem(const std::string&) { Envia("04", ""); }

void CancelaDeterminado(const ItemCancelado& it) { Envia("04", NumeroCampo(it.numero, 3)); }

void FechaCupom() {
  std::string p = "SN";
  for (const auto& l : St().promo) p += "0" + campoTexto(San(l), 40, "D");
  Envia("12", p);
}

void IniciaDia(const std::string&) { Envia("36", St().dst == 1 ? "S" : "N"); }

// A refused Z is sent again with today's date.
void ReducaoZ() {
  const std::string l = St().managerial != 0 ? "S" : "N";
  int r = comandoSweda("14", l);
  if (r != 0) r = comandoSweda("14", l + Hoje("%d%m%y"));
  SetError(r);
}

void LeituraX() { Envia("13", St().managerial == 0 ? "N" : "S"); }

// The range by position: a number wider than its four digits would move the end.
void LeituraImpressa(const std::string& ini, const std::string& fim) {
  const std::string de = NumeroCampo(ini, 4), ate = NumeroCampo(fim, 4);
  Envia("15", de + ate);
}

void FechaRelatorio() { Envia("08", ")"); }

void AvancaLinha(int32_t linhas) { Envia("08", "9" + std::to_string(linhas)); }

void AbreGaveta() {
  Envia("42", "");
  Envia("21", "");
}

void ImprimeCheque(const Cheque& c) {
  Envia("24", PicCampo(c.banco, 3) + PicCampo(c.v100, 12) + std::string(121, ' ') + "4" + c.data);
}

std::string LerTributos() {
  std::string t = Trim(Copy(EnviaSwedaDireto("293"), 49, 28));
  t += Trim(Copy(EnviaSwedaDireto("294"), 8, 49));
  return t;
}

// Entries of seven: the letter, the printer's register (two digits), the value.
void ParseTributos(const std::string& t, Tabela& tabela) {
  for (size_t i = 0; i + 7 <= t.size(); i += 7) {
    long long reg = 0;
    ToInt(t.substr(i + 1, 2), reg);
    if (tabela.pos <= 16) sweda::Est().registro[tabela.pos] = static_cast<uint8_t>(reg);
    tabela.Poe(t[i], t.substr(i + 3, 4));
  }
}

void CadastraTributo(const std::string&, char kind, const std::string& digits) {
  const auto& s = St();
  if (s.rateCount >= 16) return AliquotasExcedidas();
  Envia("33", std::string(1, kind) + Pic(s.rateCount + 1, 2) + digits);
}

void AtualizaTipoCNF() { Envia("38", Padded15(St().cnfNames, 10)); }

void AtualizaCondicaoPagamento() { Envia("39", Padded15(St().payNames, 10)); }

void ImprimeTexto(const std::string& t) { Envia("08", "0" + campoTexto(t, 40, "D")); }

// The end of a voucher, with the first advertising line.
void FechaNaoFiscal() { Envia("12", "NN0" + campoTexto(FirstPromo(), 40, "D")); }

// A refused step stops the rest and stays the answer: paying and ending after it would close the
// voucher as if taken, or pay the fiscal coupon that was open.
void EmiteCNF(const std::string& texto, int tipo, double, int64_t v100) {
  // Refused before the voucher opens.
  const std::string registro = NumeroCampo(texto, 2), t2 = PicCampo(tipo, 2), v12 = PicCampo(v100, 12);
  const auto& s = St();
  Envia("19", registro);
  if (s.lastError == 0) Envia("07", registro + v12 + "}");
  if (s.lastError == 0) Envia("10", t2 + v12 + "}");
  if (s.lastError == 0) FechaNaoFiscal();
}

// Linked to the coupon read when it was opened. A refused opening stops the rest and stays the
// answer: its lines would print loose, or be refused inside the open coupon, and the end's error
// would replace the opening's.
void EmiteVinculado(int condicao, const std::vector<std::string>& linhas) {
  const std::string c2 = PicCampo(condicao, 2);  // refused before the voucher opens
  Envia("19", "00" + sweda::Est().cupom + c2 + (Has(kLinkedOpeningPadded) ? "00" : ""));
  if (St().lastError != 0) return;
  for (const auto& l : linhas) Envia("08", "0" + l);
  FechaNaoFiscal();
}

void AoSelecionar() { WriteFile("sweda.log", ""); }

// Opening and closing the port answer true or false; the text is the error's.
void Porta(bool ok) {
  SetError(ok ? 0 : 1);
  St().lastReply = ok ? "Sem erro" : Cp("Falha na comunicação ou acesso à porta serial");
}

void DefinePorta(uint8_t porta) {
  if (auto r = Call(sweda::Fn().AbrePorta, static_cast<int>(porta), 5)) Porta(*r);
}

void FechaPorta() {
  auto& s = St();
  if (auto r = Call(sweda::Fn().FechaPorta_SERSWEDA, static_cast<int>(s.port))) Porta(*r);
}

// The printer's own text of its last answer.
std::string TextoDaImpressora() { return St().lastReply; }

// The direct frames of the queries need EnviaComando; without it the error says so.
bool SemEnviaComando() {
  if (sweda::Fn().EnviaComando) return false;
  SetError(kFunctionMissing);
  return true;
}

// A query answered with '+' in its second character is good.
std::string Consulta(const std::string& body, bool& ok) {
  const std::string reply = EnviaSwedaDireto(body);
  ok = reply.size() >= 2 && reply[1] == '+';
  SetError(ok ? 0 : -1);
  return reply;
}

std::string NumeroCupom() {
  if (SemEnviaComando()) return {};
  bool ok = false;
  const std::string reply = Consulta("271", ok);
  return ok ? NumeroLido(Copy(reply, 121, 4)) : std::string();
}

std::string NumeroImpressora() {
  if (SemEnviaComando()) return {};
  bool ok = false;
  const std::string reply = Consulta("273", ok);
  return ok ? NumeroLido(Copy(reply, 4, 3)) : reply;
}

// The serial follows the printer number, up to the reply's closing '}'.
std::string NumeroSerie() {
  if (SemEnviaComando()) return {};
  bool ok = false;
  const std::string reply = Consulta("273", ok);
  if (!ok) return {};
  return SerieLida(reply.size() > 7 && reply.back() == '}' ? reply.substr(6, reply.size() - 7) : std::string());
}

std::string LerStatus() {
  if (SemEnviaComando()) return {};
  Lista l;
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
  if (At(c, 10, 'P'))
    l.add("Transação pendente");
  else if (At(c, 10, 'E'))
    l.add("Erro no ultimo comando");
  if (At(c, 20, 'F')) l.add("Necessita redução Z");
  if (At(c, 45, '@')) l.add("Erro na impressora");
  if (At(c, 56, 'S')) l.add("Horário de verão configurado");
  return l.fecha(true);
}
}  // namespace

extern const Driver kDriverSweda = {
    .delimitador = '}',
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = [] { sweda::Est() = sweda::Estado{}; },
    .resolveFuncoes = [](void* library) { sweda::Fn().Resolve(library); },
    .aoSelecionar = AoSelecionar,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = TextoDaImpressora,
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
    .leituraMemoria = nullptr,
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
    .numeroSerie = NumeroSerie,
    .leVariavel = nullptr,
    .lerStatus = LerStatus,
};

}  // namespace prymex
