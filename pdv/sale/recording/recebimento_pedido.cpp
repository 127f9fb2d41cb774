#include "pdv/sale/recording/recebimento_pedido.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/impostos.h"
#include "pdv/sale/recording/itens_venda.h"
#include "pdv/sale/recording/lancamentos.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/recording/reservas.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/formatfloat.h"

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
  const std::vector<bde::TBookmark> linhas = LinhasDoPedido(msp, w.Venda.Pedido);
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

// A header a failed step left in edit.
void CancelaEdicao(bde::TTable& ven) {
  try {
    if (ven.State() != bde::TDataSetState::dsBrowse) ven.Cancel();
  } catch (...) {
  }
}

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
    const int retem = TerminalQueRetem(ven);
    if (retem != kNinguemRetem && retem != NumeroTerminal(w.Terminal)) throw std::runtime_error(PedidoRetido(n, retem));
    // The rows name the document the order is received on: its coupon, or
    // the invoice whose number the printing marked on the header.
    w.Venda.Documento = cupom > 0 ? cupom : static_cast<int>(ven.FieldByName("NNF_MSA")->AsInteger());
    BaixaItensPendentes(t, w, c);
    // What the till gave off or added is in the rows, as at an ordinary close.
    RateiaItensPedido(t, w, c);
    if (t.TbLcp) EscreveMovimentoCaixa(*t.TbLcp, w);
    if (w.Parcelas) GravaLancamentosLocais(t, w, c, *w.Parcelas, w.Venda.Documento);
    if (w.Cheques) GravaChequesLocais(t, w, c, *w.Cheques, nullptr);
    // The till's discount, surcharge and rounding change what the order
    // charges, and the change is what the till gave: the header says what
    // the cash book and the coupon hold.
    // The surcharge is named in VOD_MSA: the rows and it add up to TOT_MSA.
    EscreveCobranca(ven, CobrancaDaVenda(w.Venda.Total, w.Venda.Desconto, w.Venda.Acrescimo));
    ven.FieldByName("TRC_MSA")->SetAsFloat(w.Venda.Troco.ToDouble());
    if (cupom > 0) {
      ven.FieldByName("CPF_MSA")->SetAsInteger(cupom);
      ven.FieldByName("NSF_MSA")->SetAsString(w.Ecf.NumeroSerie);
    }
    // The hold goes; a coupon's header names the coupon's station instead,
    // by which its settlement finds this order.
    ven.FieldByName("NRM_MSA")->SetAsInteger(cupom > 0 ? rtl::StrToIntDef(w.Terminal, 0) : 0);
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

namespace {

// A step on the header of `pedido` in edit (its record lock held to the
// commit), in a short transaction: `passo` gives the refusal, empty to post.
std::string NoCabecalho(TabelasVenda& t, int pedido, const std::function<std::string(bde::TTable&)>& passo) {
  if (!t.TbVenPdv) return NaoEncontrado(pedido);
  bde::TTable& ven = *t.TbVenPdv;
  std::string recusa;
  auto etapa = [&] {
    recusa.clear();
    ven.Refresh();
    ven.SetIndexFieldNames("PED_MSA");
    if (!ven.Locate("PED_MSA", Inteiro(pedido)) || ven.FieldByName("STA_MSA")->AsString() != kStatusLancado) {
      recusa = NaoEncontrado(pedido);
      return;
    }
    ven.Edit();
    recusa = passo(ven);
    if (recusa.empty())
      ven.Post();
    else
      ven.Cancel();
  };
  auto desfaz = [&] { CancelaEdicao(ven); };
  std::exception_ptr erro;
  if (TransacaoRepetida(ven.Session(), erro, etapa, desfaz)) return recusa;
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return std::string("Não foi possível gravar registro!\r\n") + e.what();
  } catch (...) {
    return "Não foi possível gravar registro!";
  }
}

}  // namespace

int NumeroTerminal(const std::string& terminal) { return rtl::StrToIntDef(terminal, 0); }

int64_t MarcaRetencao(int terminal, bool documento) {
  const int64_t marca = terminal == 0 ? kRetencaoTerminalZero : terminal;
  return documento ? -marca : marca;
}

int TerminalQueRetem(bde::TTable& ven, bool* documento) {
  // A header that names its fiscal coupon was received: its NRM_MSA names
  // the coupon's station, not a hold.
  const int64_t marca = ven.FieldByName("CPF_MSA")->AsInteger() != 0 ? 0 : ven.FieldByName("NRM_MSA")->AsInteger();
  if (documento) *documento = marca < 0;
  if (marca == 0) return kNinguemRetem;
  const int64_t terminal = marca < 0 ? -marca : marca;
  return terminal == kRetencaoTerminalZero ? 0 : static_cast<int>(terminal);
}

std::string PedidoRetido(int pedido, int terminal) {
  return "Pedido " + std::to_string(pedido) + " está em uso no terminal " + rtl::FormatFloat("000", terminal) + ".";
}

std::string RetemPedido(TabelasVenda& t, int pedido, int terminal, int periodo) {
  if (!t.TbVenPdv) return NaoEncontrado(pedido);
  // Whether the holder still runs is asked before the transaction (it opens
  // the holder's table); the hold is taken only if it is still that one.
  int parado = kNinguemRetem;
  bde::TTable& ven = *t.TbVenPdv;
  try {
    ven.Refresh();
    bool documento = false;
    const int outro = ven.Locate("PED_MSA", Inteiro(pedido)) ? TerminalQueRetem(ven, &documento) : kNinguemRetem;
    if (outro != kNinguemRetem && outro != terminal && !documento && !TerminalEmExecucao(ven.DatabaseName, outro))
      parado = outro;
  } catch (const std::exception&) {
    // Read again under the lock below.
  }
  return NoCabecalho(t, pedido, [&](bde::TTable& v) {
    if (CabecalhoNomeiaCupom(v) || RecebidoNasLinhas(t, pedido, periodo)) return JaRecebido(pedido);
    bool documento = false;
    const int outro = TerminalQueRetem(v, &documento);
    if (outro == terminal) return std::string();
    if (outro != kNinguemRetem && (outro != parado || documento)) return PedidoRetido(pedido, outro);
    v.FieldByName("NRM_MSA")->SetAsInteger(MarcaRetencao(terminal, false));
    return std::string();
  });
}

std::string LiberaDocumentoPedido(TabelasVenda& t, int pedido, int terminal, int periodo) {
  return NoCabecalho(t, pedido, [&](bde::TTable& v) {
    if (CabecalhoNomeiaCupom(v) || RecebidoNasLinhas(t, pedido, periodo)) return JaRecebido(pedido);
    bool documento = false;
    const int outro = TerminalQueRetem(v, &documento);
    if (outro != kNinguemRetem && outro != terminal) return PedidoRetido(pedido, outro);
    if (!documento) v.FieldByName("NRM_MSA")->SetAsInteger(MarcaRetencao(terminal, true));
    return std::string();
  });
}

int SoltaPedidos(TabelasVenda& t, int terminal, int manter) {
  if (!t.TbVenPdv || terminal < 0) return 0;
  bde::TTable& ven = *t.TbVenPdv;
  std::vector<int> retidos;
  try {
    ven.Refresh();
    for (ven.First(); !ven.Eof(); ven.Next()) {
      const int pedido = static_cast<int>(ven.FieldByName("PED_MSA")->AsInteger());
      if (pedido != manter && ven.FieldByName("STA_MSA")->AsString() == kStatusLancado &&
          TerminalQueRetem(ven) == terminal && ven.FieldByName("NNF_MSA")->AsInteger() == 0)
        retidos.push_back(pedido);
    }
  } catch (const std::exception&) {
    return 0;
  }
  int soltos = 0;
  for (int pedido : retidos) {
    const std::string r = NoCabecalho(t, pedido, [&](bde::TTable& v) {
      if (TerminalQueRetem(v) != terminal || v.FieldByName("NNF_MSA")->AsInteger() != 0) return std::string("-");
      v.FieldByName("NRM_MSA")->SetAsInteger(0);
      return std::string();
    });
    soltos += r.empty();
  }
  return soltos;
}

namespace {

// The header of order `pedido` takes `nova`; `antes` what it said. False
// when the header is gone.
bool AnotaCabecalho(bde::TTable& ven, int pedido, const CobrancaPedido& nova, std::optional<CobrancaPedido>* antes) {
  if (antes) antes->reset();
  ven.Refresh();
  ven.SetIndexFieldNames("PED_MSA");
  if (!ven.Locate("PED_MSA", Inteiro(pedido))) return false;
  const CobrancaPedido atual = LeCobranca(ven);
  if (antes) *antes = atual;
  if (atual == nova) return true;
  ven.Edit();
  EscreveCobranca(ven, nova);
  ven.Post();
  return true;
}

// Every stored field of the order's item rows.
std::vector<std::vector<bde::Variant>> LeLinhasPedido(bde::TTable& msp, int pedido) {
  std::vector<std::vector<bde::Variant>> linhas;
  for (const bde::TBookmark& b : LinhasDoPedido(msp, pedido)) {
    msp.GotoBookmark(b);
    std::vector<bde::Variant> campos;
    for (int i = 0; i < msp.FieldCount(); ++i)
      if (msp.Fields(i)->FieldKind() == bde::TFieldKind::fkData) campos.push_back(msp.Fields(i)->Value());
    linhas.push_back(std::move(campos));
  }
  return linhas;
}

void EscreveLinhasPedido(bde::TTable& msp, int pedido, const std::vector<std::vector<bde::Variant>>& linhas) {
  const std::vector<bde::TBookmark> marcas = LinhasDoPedido(msp, pedido);
  for (size_t k = 0; k < marcas.size() && k < linhas.size(); ++k) {
    msp.GotoBookmark(marcas[k]);
    msp.Edit();
    size_t j = 0;
    for (int i = 0; i < msp.FieldCount() && j < linhas[k].size(); ++i)
      if (msp.Fields(i)->FieldKind() == bde::TFieldKind::fkData) msp.Fields(i)->SetValue(linhas[k][j++]);
    msp.Post();
  }
}

// `passo` in a short transaction of its own over the order's header and item
// rows; a failure is shown. False when it failed.
bool AnotacaoEmTransacao(TabelasVenda& t, const std::function<void()>& passo) {
  bde::TTable& ven = *t.TbVenPdv;
  auto desfaz = [&] {
    CancelaEdicao(ven);
    if (t.TbMspPdv) CancelaEdicao(*t.TbMspPdv);
  };
  std::exception_ptr erro;
  if (TransacaoRepetida(ven.Session(), erro, passo, desfaz)) return true;
  core::TrataErro("Não foi possível gravar registro!", erro);
  return false;
}

}  // namespace

bool AnotaCobrancaDocumento(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx,
                            std::optional<AnotacaoPedido>* antes) {
  if (!t.TbVenPdv) return true;
  const int pedido = w.Venda.Pedido;
  return AnotacaoEmTransacao(t, [&] {
    if (antes) antes->reset();
    std::optional<CobrancaPedido> cabecalho;
    const CobrancaPedido nova = CobrancaDaVenda(w.Venda.Total, w.Venda.Desconto, w.Venda.Acrescimo);
    if (!AnotaCabecalho(*t.TbVenPdv, pedido, nova, &cabecalho)) return;
    AnotacaoPedido anotacao{*cabecalho, {}};
    if (t.TbMspPdv) anotacao.linhas = LeLinhasPedido(*t.TbMspPdv, pedido);
    RateiaItensPedido(t, w, ctx);
    if (antes) *antes = std::move(anotacao);
  });
}

bool RestauraCobrancaDocumento(TabelasVenda& t, int pedido, const AnotacaoPedido& antes) {
  if (!t.TbVenPdv) return true;
  return AnotacaoEmTransacao(t, [&] {
    if (!AnotaCabecalho(*t.TbVenPdv, pedido, antes.cabecalho, nullptr)) return;
    if (t.TbMspPdv) EscreveLinhasPedido(*t.TbMspPdv, pedido, antes.linhas);
  });
}

bool AnotaCobrancaPedido(TabelasVenda& t, int pedido, const CobrancaPedido& nova,
                         std::optional<CobrancaPedido>* antes) {
  if (!t.TbVenPdv) return true;
  return AnotacaoEmTransacao(t, [&] { AnotaCabecalho(*t.TbVenPdv, pedido, nova, antes); });
}

}  // namespace recording
