// Bematech: frames ESC "|" code ("|" field)* "|" ESC through FormataTX; the
// answers of the queries come in the work folder's mp20fi.ret.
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
};

}  // namespace prymex
