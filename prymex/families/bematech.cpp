// Bematech: frames ESC "|" code ("|" field)* "|" ESC through FormataTX; the
// answers of the queries come in the work folder's mp20fi.ret.
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace {
// A frame whose answer code becomes the last error.
void Envia(const std::string& code, const std::vector<std::string>& fields = {}) {
  if (auto r = Bema(code, fields)) SetError(*r);
}

void AbreCupom() {
  St().bemaDiscountGiven = 0;
  Envia("00");
}

void InsereItem(const ItemVenda& it) {
  const std::string rate = it.numbered ? Pic(it.pos, 2) : San(it.aliquota + it.aliquota);
  const std::string qty = Whole(it.q) ? Pic(Scaled(it.q, 0), 4) : Pic(Scaled(it.q, 3), 7);
  Envia("09", {campoZeros(Trim(it.codigo), 13), campoTexto(Copy(it.descricao, 1, 29), 29, "D"), rate, qty,
               Pic(Scaled(it.v, 2), 8), "0000"});
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  if (auto r = Bema("32", {desconto ? "d" : "a", Pic(Scaled(valor, 2), 3)})) {
    SetError(*r);
    St().bemaDiscountGiven = *r == 0 ? 1 : 0;
  }
}

// The printer totals only after a discount: a zero one when none was given.
void DescontoAntesDoTotal() {
  if (St().bemaDiscountGiven == 0) DescontoOuAcrescimo(true, 0);
}

void DefineCondicao(int indice, double valor) {
  DescontoAntesDoTotal();
  Envia("33", {campoTexto(PayName(indice), 22, "D"), Pic(Scaled(valor, 2), 14)});
}

void Totaliza(double) { DescontoAntesDoTotal(); }

void Cancela(bool, double) { Envia("14"); }

void CancelaItem(const std::string&) { Envia("13"); }

void CancelaDeterminado(const ItemCancelado& it) { Envia("31", {it.n4}); }

void FechaCupom() { Envia("34", {campoTexto(FirstPromo(), 8, "D")}); }

// Day start: the daylight-saving flag is switched only when the printer's differs.
void IniciaDia(const std::string&) {
  WriteFile("mp20fi.ret", "");
  auto r = Bema("35", {"17"});
  if (!r) return;
  SetError(*r);
  if (*r != 0) return;
  auto l = FirstLine("mp20fi.ret");
  if (!l) return SetError(1);
  const int bit = l->empty() ? 0 : (static_cast<unsigned char>((*l)[0]) >> 2) & 1;
  if (bit != (St().dst == 1 ? 1 : 0)) Envia("18");
}

void ReducaoZ() { Envia("05"); }

void LeituraX() { Envia("06"); }

void LeituraXSerial(char* retorno) {
  Envia("69");
  CopyFile("mp20fi.ret", "leituraX.fis");
  if (retorno) memset(retorno, 0, kBuf);
}

// Fiscal memory from reduction to reduction: "R" read into mp20fi.ret, "I" printed.
void MemoriaFiscal(const std::string& ini, const std::string& fim, const char* modo) {
  Envia("8", {completaZeros(ini, 4), completaZeros(fim, 4), modo});
}

void LeituraMemoria(const std::string& ini, const std::string& fim) {
  MemoriaFiscal(San(ini), San(fim), "R");
  CopyFile("mp20fi.ret", "memory.fis");
}

void LeituraImpressa(const std::string& ini, const std::string& fim) { MemoriaFiscal(ini, fim, "I"); }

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
  Envia("57", {Pic(c.banco, 3), Pic(c.v100, 14), c.favorecido, c.cidade, Copy(D, 1, 2), NomeDoMes(Copy(D, 3, 2)),
               Copy(D, 5, 4), ""});
}
}  // namespace

const Driver kDriverBematech = {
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
};

}  // namespace prymex
