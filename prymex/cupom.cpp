// The fiscal coupon: opening, items, discount and surcharge, payments, total,
// closing and the four cancellations.
#include <utility>

#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
// A coupon step the family cannot send fails: a coupon step that did nothing would let the caller
// record a sale the printer never printed.
template <class Op, class... A>
void Passo(Op op, A&&... a) {
  // A null step sends nothing and leaves kCouponStepMissing as the last error for the caller to
  // read.
  if (op)
    op(std::forward<A>(a)...);
  else
    SetError(kCouponStepMissing);
}

void AbreCupom() { Passo(Drv().abreCupom); }

// Throws the export's "invalid value" for an amount no printer's field can hold, before any family
// sends a part of the command.
void CheckAmount(double valor) { Scaled(valor, 4); }

void InsereItem(const std::string& codigoRaw, const std::string& descricaoRaw, const std::string& aliquota,
                const std::string& unidadeRaw, int ocorrencia, double q, double v, double d) {
  // All three amounts are checked first, so an oversize quantity, price or discount throws before
  // the rate lookup or any change to State.
  for (double amount : {q, v, d}) CheckAmount(amount);
  auto& s = St();
  const std::string codigo = San(codigoRaw), descricao = San(descricaoRaw);
  // The unit is sanitised, limited by Copy to two characters and then trimmed.
  const std::string unidade = Trim(Copy(San(unidadeRaw), 1, 2));
  const int pos = posicaoAliquota(aliquota, ocorrencia);
  // The item's rate is recorded before the model and rate checks, so it is set even for an item
  // that is then refused.
  s.lastItemRate = aliquota;
  if (!HasModel()) return NoModel("Erro ao inserir item");
  // A negative position means the rate was not found; the error code for that depends on the
  // selected model.
  if (pos < 0) return SetError(RateMissingCode(s.model));
  // The first character of the rate text, or a blank when it is empty.
  const char letter = aliquota.empty() ? ' ' : aliquota[0];
  // pos <= 16 flags a position inside the range Tabela::Poe fills; the table entry's kind and the
  // rate's first letter travel with the item.
  Passo(Drv().insereItem,
        ItemVenda{codigo, descricao, aliquota, unidade, pos, pos <= 16, s.rates[pos].kind, letter, q, v, d});
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  CheckAmount(valor);
  // One driver step serves both: true for a discount, false for a surcharge.
  Passo(Drv().descontoOuAcrescimo, desconto, valor);
}

void DefineCondicao(int indice, double valor) {
  CheckAmount(valor);
  // Only indexes 1 to 15 are accepted, matching payNames; any other shows a message and sends
  // nothing, without setting the last error.
  if (indice == 0 || indice > 15) {
    ShowError("Erro ao definir condição de pagamento. Valor informado em tipo de pagamento é inválido");
    return;
  }
  Passo(Drv().defineCondicao, indice, valor);
}

void Totaliza(double valor) {
  CheckAmount(valor);
  // Unlike the Passo steps, a family without totaliza does nothing and sets no error.
  if (auto op = Drv().totaliza) op(valor);
}

// cancelaCupomFiscal passes true with its amount; abortaCupomFiscal passes false and 0 to the same
// step.
void Cancela(bool ultimo, double valor) { Passo(Drv().cancela, ultimo, valor); }

void CancelaItem(double valor) {
  // The amount is scaled to two decimals and formatted by Pic before the family gets it as text.
  const std::string centavos = Pic(Scaled(valor, 2), 3);
  if (auto op = Drv().cancelaItem) op(centavos);
}

void CancelaDeterminado(const std::string& numeroRaw, const std::string& codigoRaw, const std::string& descricaoRaw,
                        const std::string& aliquota, int ocorrencia, double valor) {
  const std::string numero = San(numeroRaw);
  // Number, code and description are sanitised; the rate text and occurrence pass unchanged, and
  // the value is scaled to two decimals and formatted by Pic.
  ItemCancelado it{numero, San(codigoRaw), San(descricaoRaw), aliquota, ocorrencia, Pic(Scaled(valor, 2), 1)};
  Passo(Drv().cancelaDeterminado, it);
}
}  // namespace

void insereDescontoImpl(double valor) { DescontoOuAcrescimo(true, valor); }

void fechaCupomFiscalImpl() {
  Passo(Drv().fechaCupom);
  // Cleared whether or not the family had the close step, so the next coupon starts with no item
  // rate.
  St().lastItemRate.clear();
}

}  // namespace prymex

using namespace prymex;

extern "C" void informePublicitario(const char* Linha) {
  Guard([&] {
    auto& p = St().promo;
    // At most 8 promotional lines are kept: a ninth call empties the list first, leaving only the
    // new line.
    if (p.size() >= 8) p.clear();
    p.push_back(ArgText(Linha));
  });
}

extern "C" void limpaInformePublicitario() {
  Guard([] { St().promo.clear(); });
}

extern "C" void abreCupomFiscal() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao abrir cupom");
    AbreCupom();
  });
}

extern "C" void insereItemVenda(const char* Codigo, const char* Descricao, const char* Aliquota, const char* Unidade,
                                uint8_t Ocorrencia, double Quantidade, double ValorUnitario, double Desconto) {
  Guard([&] {
    InsereItem(ArgText(Codigo), ArgText(Descricao), ArgText(Aliquota), ArgText(Unidade), Ocorrencia, Quantidade,
               ValorUnitario, Desconto);
  });
}

extern "C" void insereDesconto(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao inserir desconto");
    DescontoOuAcrescimo(true, Valor);
  });
}

extern "C" void insereAcrescimo(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao inserir acréscimo");
    DescontoOuAcrescimo(false, Valor);
  });
}

extern "C" void defineCondicaoPagamento(uint8_t Indice, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao definir condição de pagamento");
    DefineCondicao(Indice, Valor);
  });
}

extern "C" void totalizaCupomFiscal(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Totaliza Cupom fiscal");
    Totaliza(Valor);
  });
}

extern "C" void fechaCupomFiscal() {
  Guard([] {
    // With a model, fechaCupomFiscalImpl clears lastItemRate itself; without one it is cleared
    // below, after the message.
    if (HasModel()) return fechaCupomFiscalImpl();
    NoModel("Erro ao fechar cupom");
    St().lastItemRate.clear();
  });
}

extern "C" void cancelaCupomFiscal(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar cupom");
    Cancela(true, Valor);
  });
}

extern "C" void abortaCupomFiscal() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao cancelar cupom");
    Cancela(false, 0);
  });
}

extern "C" void cancelaItemVenda(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar item");
    CancelaItem(Valor);
  });
}

extern "C" void cancelaDeterminadoItem(const char* Numero, const char* Codigo, const char* Descricao,
                                       const char* Aliquota, uint8_t Ocorrencia, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar item");
    CancelaDeterminado(ArgText(Numero), ArgText(Codigo), ArgText(Descricao), ArgText(Aliquota), Ocorrencia, Valor);
  });
}
