/*
 * Records the financial rows of a sale: receivables in TbLanRecPdv, received cheques in
 * TbChqRecPdv, and the client's used credit in TbCli. It also sums what an order received today.
 * GravaLancamentosLocais writes one row through GravaLancamentoParcela for each installment still
 * to be received, which also charges the client's credit. The first settled installment instead
 * makes GravaRecebidosNaVenda write a debit/credit pair for each cheque, card, agreement, PIX and
 * cash amount. Every receivable row goes through GravaLancamento, which cancels its append and
 * rethrows on any failure, so the caller's transaction can undo the whole step.
 */
#include "pdv/sale/recording/lancamentos.h"

#include <cmath>
#include <stdexcept>

#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/razao_venda.h"
#include "platform/bde/dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"

namespace recording {

namespace {

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

// The fields of one receivable row that change from row to row.
struct Lancamento {
  // Cheques bring their own due date; every other row uses the installment's.
  rtl::TDateTime vencimento = 0;
  double valor = 0;
  std::string debitoCredito;
  std::string situacao;
  std::string cartao;  // NCC_LAN
  // Only GravaLancamentoParcela sets this. The pairs written for amounts received at the sale
  // never touch the client's credit.
  bool cobraCredito = false;
};

// Appends a receivable row of the sale for the installment `p`.
void GravaLancamento(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, const core::TParcelas& p,
                     int documento, const Lancamento& l) {
  bde::TTable& lan = *t.TbLanRecPdv;
  // Any failure after Append cancels the insert, so the table is not left in insert state, and
  // then rethrows.
  lan.Append();
  try {
    auto txt = [&](const char* campo, const std::string& v) { lan.FieldByName(campo)->SetAsString(v); };
    auto num = [&](const char* campo, int64_t v) { lan.FieldByName(campo)->SetAsInteger(v); };
    num("NUM_LAN", lan.NextNumber("NUM_LAN"));
    // The recording date without its time part; ValorRecebidoPedido compares days the same way.
    lan.FieldByName("DAT_LAN")->SetAsDateTime(std::floor(ctx.agora));
    lan.FieldByName("VEN_LAN")->SetAsDateTime(l.vencimento);
    num("CCF_LAN", w.Venda.Cliente);
    num("BAN_LAN", p.ContaBancaria);
    num("CON_LAN", p.Conta);
    num("PED_LAN", w.Venda.Pedido);
    num("NF_LAN", documento);
    txt("DUP_LAN", p.Duplicata);
    txt("HIS_LAN", p.Historico);
    lan.FieldByName("VAL_LAN")->SetAsFloat(l.valor);
    txt("D_C_LAN", l.debitoCredito);
    txt("SIT_LAN", l.situacao);
    txt("BAI_LAN", p.Baixa);
    txt("CEN_LAN", p.CentroCusto);
    num("LOT_LAN", 0);
    txt("NCC_LAN", l.cartao);
    // The client's credit is charged between these two fields, so the mark
    // says what actually happened.
    const bool cobrado = l.cobraCredito && AtualizaLimiteCliente(t, w, l.valor);
    // When AtualizaLimiteCliente declines (no client, LOCAL tables, no limit, row locked), the row
    // keeps 0. The client row is posted before this row, so a later Post failure relies on the
    // caller's rollback.
    num("ASS_OPR", cobrado ? kCreditoCobrado : 0);
    num("RED_LAN", p.Reduzido);
    num("NOP_LAN", 0);
    for (const char* campo : {"CDE_LAN", "CCR_LAN", "ORL_LAN", "CDG_LAN", "CCG_LAN"}) txt(campo, "");
    num("COR_LAN", 0);
    lan.Post();
  } catch (...) {
    lan.Cancel();
    throw;
  }
}

// "D" gives "C"; any other text, including "C" or empty, gives "D".
std::string Oposto(const std::string& dc) { return dc == "D" ? "C" : "D"; }

// A pair of rows for one amount received at the sale: the installment's
// debit or credit and situation, then the opposite with the company's
// settled situation (character 22 of cfg_emp).
void GravaPar(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, const core::TParcelas& p, int documento,
              const std::string& situacaoBaixa, Lancamento l) {
  // Taken by value, so overwriting these fields leaves the caller's amount untouched. Example: an
  // installment "D" with situation from SLA_CON gives a D row with that situation and a C row with
  // the settled one.
  l.debitoCredito = p.DebitoCredito;
  l.situacao = p.Situacao;
  GravaLancamento(t, w, ctx, p, documento, l);
  l.debitoCredito = Oposto(p.DebitoCredito);
  l.situacao = situacaoBaixa;
  GravaLancamento(t, w, ctx, p, documento, l);
}

rtl::TDateTime Vencimento(const core::TParcelas& p) {
  const rtl::TDateTime d = core::TextoParaData(p.Vencimento);
  // A negative result is treated as unreadable text and raised, which aborts the caller's step
  // before any row of this call is written.
  if (d < 0) throw std::runtime_error("Vencimento inválido: \"" + p.Vencimento + "\"");
  return d;
}

// Everything received at the sale: cheques, cards, the agreement amount, PIX
// and cash, each as a pair of rows.
void GravaRecebidosNaVenda(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, const core::TParcelas& p,
                           int documento) {
  const DadosEmpresa empresa = EmpresaDaGravacao(t, ctx);
  const std::string baixa = empresa.Caractere(22);
  // Parsed up front, so a bad date raises even when only cheques would be written.
  const rtl::TDateTime vencimento = Vencimento(p);
  if (w.Cheques)
    for (const auto& c : *w.Cheques) {
      Lancamento l;
      l.vencimento = c->Vencimento;
      l.valor = c->Valor.ToDouble();
      GravaPar(t, w, ctx, p, documento, baixa, l);
    }
  if (w.Cartoes)
    for (const auto& c : *w.Cartoes) {
      Lancamento l;
      l.vencimento = vencimento;
      l.valor = c->Valor.ToDouble();
      l.cartao = NumeroCartaoGuardado(c->NumeroCartao);
      GravaPar(t, w, ctx, p, documento, baixa, l);
    }
  // Cash net of change, as the cash book keeps it.
  for (const Currency valor : {w.Venda.RecebidoConvenio, w.Venda.RecebidoPIX, DinheiroNoCaixa(w)}) {
    // Zero or negative amounts write nothing. Example: a sale paid wholly by card has cash 0 and
    // gets no cash pair.
    if (valor <= Currency()) continue;
    Lancamento l;
    l.vencimento = vencimento;
    l.valor = valor.ToDouble();
    GravaPar(t, w, ctx, p, documento, baixa, l);
  }
}

}  // namespace

bool AtualizaLimiteCliente(TabelasVenda& t, const core::TWinPdv& w, double valor) {
  // Nothing is charged and false is returned when there is no client (0), the tables are the LOCAL
  // ones, or there is no client table.
  if (w.Venda.Cliente == 0 || w.GravacaoLocal || !t.TbCli) return false;
  bde::TTable& cli = *t.TbCli;
  cli.SetIndexFieldNames("COD_CLI");
  // Refreshed so Locate and LCU_CLI see what other stations posted.
  cli.Refresh();
  if (!cli.Locate("COD_CLI", Inteiro(w.Venda.Cliente))) return false;
  // A zero LCM_CLI means the client has no limit, so there is nothing to charge.
  if (cli.FieldByName("LCM_CLI")->AsFloat() == 0) return false;
  try {
    cli.Edit();
  } catch (const bde::ERecordLocked&) {
    // Left to the transfer, which charges rows not marked as charged.
    return false;
  }
  try {
    // In Currency, so charging and giving back the same amounts ends where it began.
    const rtl::Currency usado =
        rtl::Currency::FromDouble(cli.FieldByName("LCU_CLI")->AsFloat()) + rtl::Currency::FromDouble(valor);
    cli.FieldByName("LCU_CLI")->SetAsFloat(usado.ToDouble());
    cli.Post();
  } catch (...) {
    // The client row is left browsing, and the failure reaches the caller's transaction.
    cli.Cancel();
    throw;
  }
  return true;
}

bool GravaLancamentoParcela(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, const core::TParcelas& p,
                            int documento) {
  Lancamento l;
  l.vencimento = Vencimento(p);
  l.valor = p.Valor.ToDouble();
  l.debitoCredito = p.DebitoCredito;
  l.situacao = p.Situacao;
  l.cobraCredito = true;
  GravaLancamento(t, w, ctx, p, documento, l);
  // Always true; failures raise instead.
  return true;
}

bool GravaLancamentosLocais(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx,
                            const core::TListaPagamentos<core::TParcelas>& parcelas, int documento) {
  t.TbLanRecPdv->SetIndexFieldNames("NUM_LAN");
  ctx.Status("Gravando Lançamentos Locais...");
  bool recebidosGravados = false;
  for (const auto& p : parcelas) {
    // Any Baixa other than "S", empty included, is a receivable for later. Example: PAG_CON "SSN"
    // writes the received pairs for the first installment, nothing for the second, and one row for
    // the third.
    if (p->Baixa != "S") {
      GravaLancamentoParcela(t, w, ctx, *p, documento);
    } else if (!recebidosGravados) {
      // What was received belongs to the sale, not to each settled
      // installment: it is written once.
      GravaRecebidosNaVenda(t, w, ctx, *p, documento);
      recebidosGravados = true;
    }
  }
  ctx.Status("");
  return true;
}

bool GravaChequesLocais(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx,
                        const core::TListaPagamentos<core::TCheque>& cheques, std::vector<int64_t>* numeros) {
  bde::TTable& chq = *t.TbChqRecPdv;
  chq.SetIndexFieldNames("LAN_CHQ");
  for (const auto& c : cheques) {
    chq.Append();
    try {
      const int64_t numero = chq.NextNumber("LAN_CHQ");
      chq.FieldByName("LAN_CHQ")->SetAsInteger(numero);
      chq.FieldByName("NUM_CHQ")->SetAsInteger(c->Numero);
      chq.FieldByName("BAN_CHQ")->SetAsInteger(c->Banco);
      chq.FieldByName("DAT_CHQ")->SetAsDateTime(std::floor(ctx.agora));
      chq.FieldByName("VEN_CHQ")->SetAsDateTime(c->Vencimento);
      chq.FieldByName("CCF_CHQ")->SetAsInteger(w.Venda.Cliente);
      chq.FieldByName("HIS_CHQ")->SetAsString("");
      chq.FieldByName("VAL_CHQ")->SetAsFloat(c->Valor.ToDouble());
      chq.FieldByName("SIT_CHQ")->SetAsString("");
      chq.Post();
      // Pushed only after Post. When a later cheque fails, the numbers already pushed stay in
      // `numeros` and rely on the caller's rollback.
      if (numeros) numeros->push_back(numero);
    } catch (...) {
      chq.Cancel();
      throw;
    }
  }
  return true;
}

double ValorRecebidoPedido(TabelasVenda& t, const core::TWinPdv& w, rtl::TDateTime hoje) {
  bde::TTable& lan = *t.TbLanRecPdv;
  lan.Refresh();
  lan.SetIndexFieldNames("PED_LAN");
  // The range is limited to the current order.
  lan.SetRange({Inteiro(w.Venda.Pedido)}, {Inteiro(w.Venda.Pedido)});
  rtl::Currency total;
  for (lan.First(); !lan.Eof(); lan.Next()) {
    // Counts only rows that are settled ("S"), debit ("D"), and dated the same day as `hoje`.
    if (lan.FieldByName("BAI_LAN")->AsString() != "S" || lan.FieldByName("D_C_LAN")->AsString() != "D" ||
        std::floor(lan.FieldByName("DAT_LAN")->AsDateTime()) != std::floor(hoje))
      continue;
    // Each row is converted to cents and summed in Currency, so many rows add up without double
    // drift.
    total += ValorEmCentavos(lan.FieldByName("VAL_LAN")->AsFloat());
  }
  // The range is dropped before returning, so later lookups on this table see every order.
  lan.CancelRange();
  return TArredondamento::Arredonda(2, total).ToDouble();
}

}  // namespace recording
