/*
 * Turns a payment condition into the sale's installment plan and tracks what the operator receives
 * per means at the close. MontaParcelas finds the condition, reads it with LeCondicao, and builds
 * the installments. Their percentages come from AMO_CON (equal shares, or three-character groups)
 * and their values from the total, with the last taking the remainder. Due dates come from INT_CON
 * intervals; the settled flag and situation are taken by position from PAG_CON and SLA_CON. The
 * receiving side (IniciaRecebimentos, Recebe, Limpa) keeps per-row amounts by means and calls
 * AtualizaSaldo after each change; Fecha and EscrevePagamento carry the result into the sale.
 */
#include "pdv/sale/recording/parcelas.h"

#include <algorithm>
#include <exception>
#include <string>

#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/impostos.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace recording {
namespace {

// 100 as Currency, for percentage arithmetic.
const Currency kCem = Currency::FromInt(100);

// Group i (from 1) of three characters.
std::string Grupo(const std::string& texto, int i) { return rtl::Copy(texto, 3 * i - 2, 3); }

// A condition that gives no plan says why: the close goes back to the sale.
void Recusa(const std::string& motivo) { vcl::MessageDlg(motivo, vcl::DlgType::Information, vcl::DlgButtons::OK); }

}  // namespace

CondicaoPagamento LeCondicao(bde::TDataSet& t) {
  // Integer fields are narrowed to int.
  auto i = [&](const char* campo) { return static_cast<int>(t.FieldByName(campo)->AsInteger()); };
  auto s = [&](const char* campo) { return t.FieldByName(campo)->AsString(); };
  CondicaoPagamento c;
  c.COD_CON = i("COD_CON");
  c.PAR_CON = i("PAR_CON");
  c.AMO_CON = s("AMO_CON");
  c.INT_CON = s("INT_CON");
  c.IFX_CON = s("IFX_CON");
  c.pag_con = s("PAG_CON");
  c.ban_con = i("BAN_CON");
  c.cfn_con = i("CFN_CON");
  c.red_con = i("RED_CON");
  c.ccu_con = s("CCU_CON");
  c.his_con = s("HIS_CON");
  c.sla_con = s("SLA_CON");
  return c;
}

bool TPlanoPagamento::MontaParcelas(core::TWinPdv& w, bde::TTable& tbCond) {
  CondicaoPagamento condicao;
  try {
    tbCond.SetIndexFieldNames("COD_CON");
    if (!tbCond.Locate("COD_CON", bde::Variant(static_cast<int64_t>(w.Venda.Condicao)))) {
      // The previous payments are freed, so a refused condition leaves no stale plan.
      if (w.Parcelas) w.LiberaPagamentos();
      Recusa("Condição não localizada");
      return false;
    }
    condicao = LeCondicao(tbCond);
  } catch (const std::exception& e) {
    if (w.Parcelas) w.LiberaPagamentos();
    core::TrataErro("Não foi possível ler a condição de pagamento", e);
    return false;
  }
  // Due dates are counted from today's date.
  return MontaParcelas(w, condicao, rtl::Date());
}

Currency TPlanoPagamento::TruncaValor(Currency valor, int casas) {
  if (casas >= 4) return valor;
  int64_t unidade = 1;
  // Currency keeps four decimal places in Scaled(). Dividing by 10^(4-casas) as an integer drops
  // the extra digits. Example: 33,3333 with casas 2 gives 333333 / 100 * 100 = 333300, which is
  // 33,33. A negative casas counts as 0.
  for (int i = casas < 0 ? 0 : casas; i < 4; ++i) unidade *= 10;
  return Currency::FromScaled(valor.Scaled() / unidade * unidade);
}

std::vector<Currency> TPlanoPagamento::CalculaPercentuais(const std::string& amo_con, int quantidade) {
  std::vector<Currency> percentuais;
  int inteiro = 0;
  // A plain integer other than 99 in AMO_CON means equal shares. 99 or non-numeric text means one
  // three-character percentage per installment.
  const bool partesIguais = rtl::TryStrToInt(amo_con, inteiro) && inteiro != 99;
  for (int i = 1; i <= quantidade; ++i) {
    if (partesIguais)
      percentuais.push_back(TruncaValor(kCem / quantidade, 2));
    else
      percentuais.push_back(rtl::StrToCurrDef(Grupo(amo_con, i), Currency()));
  }
  // A quantity of 0 or less gives no percentages.
  if (percentuais.empty()) return percentuais;

  Currency soma;
  for (Currency p : percentuais) soma += TruncaValor(p, 2);
  // The last one tops the plan up to 100 %.
  if (TruncaValor(soma, 2) < kCem) percentuais.back() = TruncaValor(kCem - soma + percentuais.back(), 2);
  return percentuais;
}

bool TPlanoPagamento::MontaParcelas(core::TWinPdv& w, const CondicaoPagamento& condicao, rtl::TDateTime hoje) {
  if (!w.Parcelas) w.Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
  if (!w.Cheques) w.Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
  if (!w.Cartoes) w.Cartoes = std::make_unique<core::TListaPagamentos<core::TCartao>>();
  if (!w.MeiosPagamento) w.MeiosPagamento = std::make_unique<core::TListaPagamentos<core::TMeioPagamentoTEF>>();
  // The lists exist from here on, and any earlier plan or payments are cleared.
  w.LiberaPagamentos();

  try {
    // What is due starts from RecebidoPedido, and every received amount and the change start at
    // zero.
    ValorAReceber = Currency::FromDouble(w.Venda.RecebidoPedido);
    ValorRecebido = Currency();
    w.Venda.Troco = Currency();
    w.Venda.RecebidoDinheiro = Currency();
    w.Venda.RecebidoCheque = Currency();
    w.Venda.RecebidoConvenio = Currency();
    w.Venda.RecebidoCartao = Currency();
    w.Venda.RecebidoPIX = Currency();

    const int n = condicao.PAR_CON;
    // With 0 installments the loops below do nothing: the plan is empty and the result is true.
    if (n > kMaximoParcelas) {
      Recusa("O número de parcelas ultrapassa " + std::to_string(kMaximoParcelas) + "!");
      return false;
    }
    const Currency total = Currency::FromDouble(w.Venda.Total);
    const std::vector<Currency> percentuais = CalculaPercentuais(condicao.AMO_CON, n);

    Currency soma;
    for (Currency p : percentuais) soma += p;
    // Example: groups "050060" sum to 110 and are refused.
    if (soma > kCem) {
      Recusa("A soma dos percentuais das parcelas ultrapassa 100%!");
      return false;
    }

    // The last of several takes the remainder. Shares rounded up on a small
    // total could leave it below nothing (0,07 over 12): then every share is
    // truncated instead, and no installment is negative.
    auto valores = [&](bool trunca) {
      std::vector<Currency> v;
      Currency acumulado;
      for (int i = 1; i <= n; ++i) {
        // A single installment takes its own percentage, which the top-up brought to 100, so it
        // gets the whole total.
        if (n > 1 && i == n)
          v.push_back(TArredondamento::Arredonda(2, total - acumulado));
        else
          v.push_back(trunca ? TruncaValor(total * percentuais[i - 1] / kCem, 2)
                             : Percentual(total, percentuais[i - 1], 2));
        // The running sum is rounded to cents, so the remainder is exact to the cent.
        acumulado = TArredondamento::Arredonda(2, acumulado + v.back());
      }
      return v;
    };
    std::vector<Currency> valor = valores(false);
    if (!valor.empty() && valor.back() < Currency()) valor = valores(true);

    // Built aside, so that a condition that fails half-way leaves no plan.
    core::TListaPagamentos<core::TParcelas> plano;
    rtl::TDateTime vencimento = hoje;
    for (int i = 1; i <= n; ++i) {
      // Labels such as "3/12" are cut to five characters.
      const std::string rotulo = rtl::Copy(std::to_string(i) + "/" + std::to_string(n), 1, 5);
      int dias = 30;
      // With IFX_CON "S", installments from the second on skip INT_CON and keep 30 days each.
      // Otherwise every installment needs its own numeric group.
      if (!(i >= 2 && condicao.IFX_CON == "S") && !rtl::TryStrToInt(Grupo(condicao.INT_CON, i), dias)) {
        // The intervals end before the installments do, or are no number.
        Recusa("Vencimento inválido\r\nParcela " + rotulo);
        return false;
      }
      // Intervals add up. Example: "030030" puts the first due date 30 days out and the second 60
      // days out.
      vencimento += dias;

      auto parcela = core::CriaParcela();
      parcela->Parcela = rotulo;
      parcela->Vencimento = rtl::FormatDateTime("dd/mm/yyyy", vencimento);
      parcela->Valor = valor[i - 1];
      // The i-th character of PAG_CON; an empty one makes a receivable for later.
      parcela->Baixa = rtl::Copy(condicao.pag_con, i, 1);
      parcela->ContaBancaria = condicao.ban_con;
      parcela->Conta = condicao.cfn_con;
      parcela->Reduzido = condicao.red_con;
      // The cost centre is cut to 11 characters and the history to 50.
      parcela->CentroCusto = rtl::Copy(condicao.ccu_con, 1, 11);
      parcela->Duplicata.clear();
      parcela->Historico = rtl::Copy(condicao.his_con, 1, 50);
      parcela->DebitoCredito = "D";
      parcela->Situacao = rtl::Copy(condicao.sla_con, i, 1);
      plano.push_back(std::move(parcela));
    }
    *w.Parcelas = std::move(plano);
    TotalPagar = total;
    return true;
  } catch (const std::exception& e) {
    // On any error the plan is left empty and the error is shown.
    w.Parcelas->clear();
    core::TrataErro("Não foi possível calcular as parcelas da condição de pagamento", e);
    return false;
  }
}

void TPlanoPagamento::IniciaRecebimentos(Currency total, size_t parcelas) {
  TotalVenda = TArredondamento::Arredonda(2, total);
  // Each row gets one zeroed set of amounts per means, and discount and surcharge are reset before
  // the balance is recomputed.
  Recebimentos.assign(parcelas, RecebidoPorMeio{});
  Desconto = Acrescimo = Currency();
  AtualizaSaldo();
}

Currency TPlanoPagamento::RecebidoTotal() const {
  Currency t;
  for (const RecebidoPorMeio& r : Recebimentos)
    for (const Currency v : r) t += v;
  return t;
}

Currency TPlanoPagamento::Troco() const {
  Currency comTroco;
  for (const RecebidoPorMeio& r : Recebimentos) comTroco += RecebidoComTroco(r);
  // Sums RecebidoComTroco over every row and passes it, with the total received and what is owed,
  // to TrocoDe.
  return TrocoDe(RecebidoTotal(), comTroco, Devido());
}

void TPlanoPagamento::AtualizaSaldo() {
  TotalPagar = Devido();
  ValorRecebido = RecebidoTotal();
  // Kept at zero or above when more than is owed was received.
  ValorAReceber = std::max(Currency(), TotalPagar - ValorRecebido);
}

TPlanoPagamento::RecusaValor TPlanoPagamento::ConfereRecebimento(MeioRecebido meio, Currency valor) const {
  if (valor <= Currency()) return RecusaValor::ValorInvalido;
  // A sum money cannot hold is no amount.
  try {
    (void)(RecebidoTotal() + valor);
  } catch (const rtl::EOverflow&) {
    return RecusaValor::ValorInvalido;
  }
  const Currency falta = std::max(Currency(), Devido() - RecebidoTotal());
  // Once nothing is owed, every means is refused. Otherwise only cash may exceed what is left.
  // Example: owed 50, received 30: a card of 25 is refused, cash of 25 is accepted.
  if (falta <= Currency() || (meio != mrDinheiro && valor > falta)) return RecusaValor::AcimaDoQueFalta;
  return RecusaValor::Nenhuma;
}

void TPlanoPagamento::Recebe(size_t linha, MeioRecebido meio, Currency valor) {
  // A row outside the table is ignored with no effect on the balance.
  if (linha >= Recebimentos.size()) return;
  Recebimentos[linha][meio] += valor;
  AtualizaSaldo();
}

void TPlanoPagamento::Limpa(size_t linha, MeioRecebido meio) {
  if (linha >= Recebimentos.size()) return;
  Recebimentos[linha][meio] = Currency();
  AtualizaSaldo();
}

FechamentoPlano TPlanoPagamento::Fecha(const core::TListaPagamentos<core::TParcelas>& plano) const {
  // Closing is delegated to FechaPlano with the per-row amounts and what is owed.
  return FechaPlano(plano, Recebimentos, Devido());
}

void TPlanoPagamento::EscrevePagamento(core::recVenda& venda, const FechamentoPlano& f) {
  // Each means' closed total and the change are copied into the sale.
  venda.RecebidoDinheiro = f.PorMeio[mrDinheiro];
  venda.RecebidoPIX = f.PorMeio[mrPIX];
  venda.RecebidoCheque = f.PorMeio[mrCheque];
  venda.RecebidoConvenio = f.PorMeio[mrConvenio];
  venda.RecebidoCartao = f.PorMeio[mrCartao];
  venda.Troco = f.Troco;
}

}  // namespace recording
