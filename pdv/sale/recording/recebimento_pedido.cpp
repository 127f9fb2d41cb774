#include "pdv/sale/recording/recebimento_pedido.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/itens_venda.h"
#include "pdv/sale/recording/lancamentos.h"
#include "pdv/sale/reservas.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"

namespace recording {

namespace {

constexpr int kItemPedido = 8;

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

// The order's item rows not yet written off, paired in order with the
// recalled rows of the temporary table.
void BaixaItensPendentes(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  if (w.GravacaoLocal || !t.TbMspPdv || !t.TbTmpPdv) return;
  bde::TTable& msp = *t.TbMspPdv;
  bde::TTable& tmp = *t.TbTmpPdv;
  const DadosEmpresa empresa = EmpresaDaGravacao(t, ctx);
  std::vector<bde::TBookmark> linhas;
  msp.Refresh();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(w.Venda.Pedido)}, {Inteiro(w.Venda.Pedido)});
  for (msp.First(); !msp.Eof(); msp.Next()) linhas.push_back(msp.GetBookmark());
  msp.CancelRange();
  if (t.TbSit) t.TbSit->Refresh();
  size_t k = 0;
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof() && k < linhas.size(); tmp.Next()) {
    if (tmp.FieldByName("STA_TMP")->AsInteger() != kItemPedido) continue;
    msp.GotoBookmark(linhas[k++]);
    // Written off by the order's own recording: never twice.
    if (msp.FieldByName("BAI_MSP")->AsString() == "S") continue;
    const std::string item = tmp.FieldByName("ITE_TMP")->AsString();
    std::string baixa = "S", reserva = "N";
    if (msp.FieldByName("COD_MSP")->AsString() != item)
      baixa = reserva = "N";
    else
      BaixaEstoqueItem(t, empresa, item, baixa, reserva, tmp.FieldByName("QTD_TMP")->AsFloat(), 0);
    msp.Edit();
    msp.FieldByName("RSV_MSP")->SetAsString(reserva);
    msp.FieldByName("BAI_MSP")->SetAsString(baixa);
    msp.Post();
  }
}

// The receipt's own rows: receivables of the order, or cash-book rows of
// period `periodo` (order numbers repeat across periods, so older rows of the
// number may be another order's).
bool RecebidoNasLinhas(TabelasVenda& t, int pedido, int periodo) {
  if (t.TbLanRecPdv) {
    t.TbLanRecPdv->Refresh();
    if (t.TbLanRecPdv->Locate("PED_LAN", Inteiro(pedido))) return true;
  }
  if (t.TbLcp) {
    t.TbLcp->Refresh();
    if (t.TbLcp->Locate("PED_LCP;NOP_LCP", {Inteiro(pedido), Inteiro(periodo)})) return true;
  }
  return false;
}

// The current header names the coupon it was received on: an order is taken
// with the printer out of use, so only its receipt writes one.
bool CabecalhoNomeiaCupom(const bde::TTable& ven) { return ven.FieldByName("CPF_MSA")->AsInteger() != 0; }

std::string NaoEncontrado(int pedido) { return "Pedido " + std::to_string(pedido) + " não encontrado"; }
std::string JaRecebido(int pedido) { return "Pedido " + std::to_string(pedido) + " já foi recebido."; }

}  // namespace

bool PedidoRecebido(TabelasVenda& t, int pedido, int periodo) {
  if (t.TbVenPdv) {
    t.TbVenPdv->Refresh();
    if (t.TbVenPdv->Locate("PED_MSA", Inteiro(pedido)) && CabecalhoNomeiaCupom(*t.TbVenPdv)) return true;
  }
  return RecebidoNasLinhas(t, pedido, periodo);
}

std::string PedidoNaoRecebivel(TabelasVenda& t, int pedido, int periodo) {
  if (!t.TbVenPdv) return NaoEncontrado(pedido);
  t.TbVenPdv->Refresh();
  if (!t.TbVenPdv->Locate("PED_MSA", Inteiro(pedido))) return NaoEncontrado(pedido);
  return CabecalhoNomeiaCupom(*t.TbVenPdv) || RecebidoNasLinhas(t, pedido, periodo) ? JaRecebido(pedido)
                                                                                    : std::string();
}

bool RecebePedido(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, int cupom) {
  const int n = w.Venda.Pedido;
  bde::TTable& ven = *t.TbVenPdv;
  auto passo = [&] {
    // The company row before anything is written (see ContextoGravacao).
    DadosEmpresa lida;
    const ContextoGravacao c = ComEmpresaLida(t, ctx, lida);
    ven.Refresh();
    ven.SetIndexFieldNames("PED_MSA");
    if (!ven.Locate("PED_MSA", Inteiro(n))) throw std::runtime_error(NaoEncontrado(n));
    // The header's lock, held to the commit: two stations never receive one
    // order, and the second finds it received.
    ven.Edit();
    if (CabecalhoNomeiaCupom(ven) || RecebidoNasLinhas(t, n, w.NumeroCaixa)) throw std::runtime_error(JaRecebido(n));
    BaixaItensPendentes(t, w, c);
    if (t.TbLcp) EscreveMovimentoCaixa(*t.TbLcp, w);
    if (w.Parcelas) GravaLancamentosLocais(t, w, c, *w.Parcelas, w.Venda.Documento);
    if (w.Cheques) GravaChequesLocais(t, w, c, *w.Cheques, nullptr);
    // The till's discount, surcharge and rounding change what the order
    // charges, and the change is what the till gave: the header says what
    // the cash book and the coupon hold.
    ven.FieldByName("TOT_MSA")->SetAsFloat(w.Venda.Total);
    ven.FieldByName("DES_MSA")->SetAsFloat(w.Venda.Desconto);
    ven.FieldByName("TRC_MSA")->SetAsFloat(w.Venda.Troco);
    if (cupom > 0) {
      ven.FieldByName("CPF_MSA")->SetAsInteger(cupom);
      ven.FieldByName("NSF_MSA")->SetAsString(w.Ecf.NumeroSerie);
    }
    ven.Post();
  };
  auto desfaz = [&] {
    for (bde::TTable* x : {t.TbVenPdv, t.TbMspPdv, t.TbLanRecPdv, t.TbChqRecPdv, t.TbLcp, t.TbSit, t.TbCli}) try {
        if (x && x->State() != bde::TDataSetState::dsBrowse) x->Cancel();
        if (x && x->Active()) x->CancelRange();
      } catch (...) {
      }
  };
  // A row another station holds for a moment (a transfer, a recording) is
  // waited for, as the ordinary recording does.
  std::exception_ptr erro;
  const bool ok = TransacaoRepetida(ven.Session(), erro, passo, desfaz, [&] { ctx.Status(kAguardandoRegistro); });
  ctx.Status("");
  if (ok) return true;
  core::TrataErro("Não foi possível gravar registro!", erro);
  return false;
}

bool AnotaCobrancaPedido(TabelasVenda& t, int pedido, const CobrancaPedido& nova,
                         std::optional<CobrancaPedido>* antes) {
  if (!t.TbVenPdv) return true;
  bde::TTable& ven = *t.TbVenPdv;
  auto passo = [&] {
    if (antes) antes->reset();
    ven.Refresh();
    ven.SetIndexFieldNames("PED_MSA");
    if (!ven.Locate("PED_MSA", Inteiro(pedido))) return;
    const CobrancaPedido atual{ven.FieldByName("TOT_MSA")->AsFloat(), ven.FieldByName("DES_MSA")->AsFloat()};
    if (antes) *antes = atual;
    if (rtl::Currency::FromDouble(atual.total) == rtl::Currency::FromDouble(nova.total) &&
        rtl::Currency::FromDouble(atual.desconto) == rtl::Currency::FromDouble(nova.desconto))
      return;
    ven.Edit();
    ven.FieldByName("TOT_MSA")->SetAsFloat(nova.total);
    ven.FieldByName("DES_MSA")->SetAsFloat(nova.desconto);
    ven.Post();
  };
  auto desfaz = [&] {
    try {
      if (ven.State() != bde::TDataSetState::dsBrowse) ven.Cancel();
    } catch (...) {
    }
  };
  std::exception_ptr erro;
  if (TransacaoRepetida(ven.Session(), erro, passo, desfaz)) return true;
  core::TrataErro("Não foi possível gravar registro!", erro);
  return false;
}

}  // namespace recording
