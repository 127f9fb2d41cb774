#include "pdv/sale/recording/gravacao.h"

#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "pdv/core/eventos.h"
#include "pdv/core/programa.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/cabecalho.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/itens_venda.h"
#include "pdv/sale/recording/lancamentos.h"
#include "pdv/sale/recording/nfce.h"
#include "platform/bde/dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"

namespace recording {

namespace {

const char* const kErroGravacao = "Não foi possível gravar registro!";

// A failed write shown to the operator. A commit the engine could neither
// confirm nor take back may stand: neither "recorded" nor "not recorded" is
// true, so the program ends as if it had stopped there, and the next start
// settles the sale (and its coupon) by what the tables hold then. True then.
int incertas = 0;  // such commits met by this program
bool MostraFalha(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const bde::EOutcomeUnknown& e) {
    ++incertas;
    core::RegistraEvento(std::string(kGravacaoIncerta) + " (" + e.what() + ")");
    vcl::MessageDlg(kGravacaoIncerta, vcl::DlgType::Error, vcl::DlgButtons::OK);
    core::SolicitaFim();
    return true;
  } catch (...) {
    core::TrataErro(kErroGravacao, erro);
    return false;
  }
}

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

std::vector<bde::TTable*> Todas(TabelasVenda& t) {
  return {t.TbEmp,       t.TbMted,      t.TbSt,  t.TbTmpPdv, t.TbVenPdv, t.TbMspPdv,
          t.TbLanRecPdv, t.TbChqRecPdv, t.TbIte, t.TbCli,    t.TbSit};
}

// After a rollback no table is left half-way through a row.
void CancelaEdicoes(TabelasVenda& t) {
  for (bde::TTable* tb : Todas(t)) {
    if (!tb) continue;
    try {
      const auto st = tb->State();
      if (st == bde::TDataSetState::dsEdit || st == bde::TDataSetState::dsInsert) tb->Cancel();
      if (tb->Active()) tb->CancelRange();
    } catch (...) {
    }
  }
}

// Runs `passo` in one transaction of the session, waiting for a record held
// by another station as TransacaoRepetida does, saying so on the status line
// of `ctx`. Nothing is shown here, since the transaction may still hold locks.
bool EmTransacao(TabelasVenda& t, std::exception_ptr& erro, const std::function<void()>& passo,
                 const ContextoGravacao* ctx = nullptr) {
  bool esperou = false;
  const bool ok = TransacaoRepetida(
      bde::Session(), erro, passo, [&] { CancelaEdicoes(t); },
      [&] {
        esperou = true;
        if (ctx) ctx->Status(kAguardandoRegistro);
      });
  if (esperou && ctx) ctx->Status("");
  return ok;
}

// Deletes every row of the table's current range.
void ExcluiFaixa(bde::TTable& tb, const char* indice, int64_t valor,
                 const std::function<void(bde::TTable&)>& antes = nullptr) {
  tb.Refresh();
  tb.SetIndexFieldNames(indice);
  tb.SetRange({Inteiro(valor)}, {Inteiro(valor)});
  try {
    tb.First();
    while (!tb.Eof()) {
      if (antes) antes(tb);
      tb.Delete();
    }
  } catch (...) {
    tb.CancelRange();
    throw;
  }
  tb.CancelRange();
}

// Cheques carry no order number: while their recording is unfinished they
// are marked "G" with the order's number in their history, so that an
// interrupted recording takes them along and the transfer leaves them.
const char* const kChequeGravando = "G";

bool ChequeDoPedido(bde::TTable& chq, int pedido) {
  return chq.FieldByName("SIT_CHQ")->AsString() == kChequeGravando &&
         chq.FieldByName("HIS_CHQ")->AsString() == std::to_string(pedido);
}

void MarcaCheques(bde::TTable& chq, const std::vector<int64_t>& numeros, const std::string& sit,
                  const std::string& his) {
  chq.Refresh();
  for (int64_t n : numeros) {
    if (!chq.Locate("LAN_CHQ", Inteiro(n))) continue;
    chq.Edit();
    chq.FieldByName("SIT_CHQ")->SetAsString(sit);
    chq.FieldByName("HIS_CHQ")->SetAsString(his);
    chq.Post();
  }
}

// The numbers of the cheques marked as order `pedido`'s.
std::vector<int64_t> ChequesDoPedido(bde::TTable& chq, int pedido) {
  std::vector<int64_t> r;
  chq.Refresh();
  for (chq.First(); !chq.Eof(); chq.Next())
    if (ChequeDoPedido(chq, pedido)) r.push_back(chq.FieldByName("LAN_CHQ")->AsInteger());
  return r;
}

// The finished header (in edit) lets its terminal go, unless it carries a
// fiscal coupon: that coupon's owner is looked up by its terminal.
void LiberaTerminal(bde::TTable& ven) {
  if (ven.FieldByName("CPF_MSA")->AsInteger() == 0) ven.FieldByName("NRM_MSA")->SetAsInteger(0);
}

}  // namespace

TGravacaoVenda::TGravacaoVenda(TabelasVenda& t, core::TWinPdv& w, ContextoGravacao ctx)
    : t_(t), w_(w), ctx_(std::move(ctx)) {}

void TGravacaoVenda::Falhou(const std::exception_ptr& erro) { incerta_ = MostraFalha(erro) || incerta_; }

bool TGravacaoVenda::GravaPrimeiraEtapa(const std::string& status, int documento) {
  status_ = status;
  std::exception_ptr erro;
  const bool ok = EmTransacao(
      t_, erro,
      [&] {
        cheques_.clear();
        // Read before anything is written, for the write-off below.
        DadosEmpresa empresa;
        const ContextoGravacao c = status == kStatusLancado ? ComEmpresaLida(t_, ctx_, empresa) : ctx_;
        // The number is drawn inside the transaction: its lock on the company
        // row lasts until the sale is written, and a rollback gives it back.
        ctx_.Status("Pesquisando número de Documento");
        std::string motivo;
        const int pedido = ProximoNumeroPedido(*t_.TbEmp, ctx_.empresa, &motivo);
        ctx_.Status("");
        if (pedido < 0) throw std::runtime_error("Número do pedido não obtido: " + motivo);
        w_.Venda.Pedido = pedido;
        w_.Venda.Documento = documento;

        ctx_.Status("Gravando Dados de Venda...");
        DadosCabecalho d;
        d.status = status;
        d.agora = ctx_.agora;
        d.periodo = ctx_.periodo;
        d.flag = FlagTransferencia(w_.GravacaoLocal, w_.Modo, w_.Ecf.Ativa);
        std::string motivoNumero;
        const bool cabecalho = GravaCabecalhoVenda(
            *t_.TbVenPdv, w_, d, [&] { return ProximoNumeroPedido(*t_.TbEmp, ctx_.empresa, &motivoNumero); });
        ctx_.Status("");
        if (!cabecalho) throw std::runtime_error("Número do pedido não obtido: " + motivoNumero);
        if (ctx_.aoNumerarPedido) ctx_.aoNumerarPedido(w_.Venda.Pedido);

        GravaItensVenda(t_, w_, ctx_);
        if (w_.Modo != core::modoPedido) {
          if (w_.Parcelas) GravaLancamentosLocais(t_, w_, ctx_, *w_.Parcelas, 0);
          if (w_.Cheques) GravaChequesLocais(t_, w_, ctx_, *w_.Cheques, &cheques_);
          // Under the number the header took, which may not be the one drawn first.
          if (status == kStatusGravando && t_.TbChqRecPdv)
            MarcaCheques(*t_.TbChqRecPdv, cheques_, kChequeGravando, std::to_string(w_.Venda.Pedido));
        }
        baixado_ = status == kStatusLancado;
        if (baixado_) BaixaSegundaEtapa(c);
      },
      &ctx_);
  if (!ok) baixado_ = false;
  ctx_.Status("");
  if (!ok) Falhou(erro);
  return ok;
}

bool TGravacaoVenda::ConfirmaPedido() {
  if (ctx_.antesSegundaEtapa) ctx_.antesSegundaEtapa();
  auto marcaLancado = [&] {
    if (status_ == kStatusLancado) return;
    bde::TTable& ven = *t_.TbVenPdv;
    ven.Refresh();
    if (!ven.Locate("PED_MSA", Inteiro(w_.Venda.Pedido)))
      throw std::runtime_error("Pedido " + std::to_string(w_.Venda.Pedido) + " não encontrado");
    ven.Edit();
    ven.FieldByName("STA_MSA")->SetAsString(kStatusLancado);
    LiberaTerminal(ven);
    // The invoice number taken for the printing lives on in the session only.
    ven.FieldByName("NNF_MSA")->SetAsInteger(0);
    ven.Post();
    if (t_.TbChqRecPdv) MarcaCheques(*t_.TbChqRecPdv, cheques_, "", "");
  };
  if (baixado_) return true;
  std::exception_ptr erro;
  if (EmTransacao(
          t_, erro,
          [&] {
            // The company row is read before the header is written.
            DadosEmpresa empresa;
            const ContextoGravacao c = ComEmpresaLida(t_, ctx_, empresa);
            marcaLancado();
            BaixaSegundaEtapa(c);
          },
          &ctx_)) {
    ctx_.Status("");
    return true;
  }
  ctx_.Status("");
  Falhou(erro);
  // The document is out: the sale stands even when its stock could not be
  // written off.
  if (incerta_) return true;  // the next start completes the "G" order
  std::exception_ptr erroStatus;
  if (EmTransacao(t_, erroStatus, marcaLancado, &ctx_)) return true;
  Falhou(erroStatus);
  return incerta_;
}

void TGravacaoVenda::BaixaSegundaEtapa(const ContextoGravacao& c) {
  BaixaItensVendidos(t_, w_, c);
  if ((w_.Modo == core::modoConsulta || w_.Modo == core::modoCaixa) && t_.TbLcp) EscreveMovimentoCaixa(*t_.TbLcp, w_);
}

bool TGravacaoVenda::RemovePedido() {
  ctx_.Status("Excluindo Pedido " + std::to_string(w_.Venda.Pedido));
  std::exception_ptr erro;
  const bool ok = EmTransacao(
      t_, erro, [&] { RemoveRegistrosPedido(t_, w_.Venda.Pedido, cheques_); }, &ctx_);
  ctx_.Status("");
  if (!ok) Falhou(erro);
  return ok;
}

void RemoveRegistrosPedido(TabelasVenda& t, int pedido, const std::vector<int64_t>& cheques) {
  // Receivables first: what they charged to a client's credit goes back.
  ExcluiFaixa(*t.TbLanRecPdv, "PED_LAN", pedido, [&](bde::TTable& lan) {
    if (lan.FieldByName("ASS_OPR")->AsInteger() != kCreditoCobrado || !t.TbCli) return;
    bde::TTable& cli = *t.TbCli;
    cli.SetIndexFieldNames("COD_CLI");
    cli.Refresh();
    if (!cli.Locate("COD_CLI", Inteiro(lan.FieldByName("CCF_LAN")->AsInteger()))) return;
    cli.Edit();
    const rtl::Currency usado = rtl::Currency::FromDouble(cli.FieldByName("LCU_CLI")->AsFloat()) -
                                rtl::Currency::FromDouble(lan.FieldByName("VAL_LAN")->AsFloat());
    cli.FieldByName("LCU_CLI")->SetAsFloat(usado.ToDouble());
    cli.Post();
  });
  ExcluiFaixa(*t.TbMspPdv, "PED_MSP", pedido);
  if (t.TbChqRecPdv) {
    bde::TTable& chq = *t.TbChqRecPdv;
    std::vector<int64_t> todos = ChequesDoPedido(chq, pedido);
    todos.insert(todos.end(), cheques.begin(), cheques.end());
    for (int64_t n : todos)
      if (chq.Locate("LAN_CHQ", Inteiro(n))) chq.Delete();
  }
  bde::TTable& ven = *t.TbVenPdv;
  ven.Refresh();
  if (ven.Locate("PED_MSA", Inteiro(pedido))) ven.Delete();
}

void DesfechoNotaInterrompida(TabelasVenda& t, int empresa, int nota, int pedido, bool impressa) {
  const std::string texto = "Nota fiscal " + std::to_string(nota) + " do pedido " + std::to_string(pedido);
  if (impressa) {
    core::RegistraEvento(texto + " impressa, pedido completado após interrupção");
    return;
  }
  // The header does not keep the series: the number goes back only to the
  // one series whose last number it still is.
  std::string motivo = "outro número já foi tomado depois dele";
  bool devolvida = false;
  if (t.TbEmp) {
    bde::TTable& emp = *t.TbEmp;
    std::vector<int> series;
    emp.Refresh();
    if (emp.Locate("COD_EMP", Inteiro(empresa)))
      for (int serie = 1; serie <= 3; ++serie)
        if (emp.FieldByName("NM" + std::to_string(serie) + "_EMP")->AsInteger() == nota) series.push_back(serie);
    if (series.size() == 1) {
      std::exception_ptr erro;
      EmTransacao(t, erro, [&] { devolvida = DevolveNumeroNota(emp, empresa, series[0], nota, &motivo); });
    } else if (series.size() > 1) {
      motivo = "a série não é conhecida";
    }
  }
  core::RegistraEvento(texto + (devolvida ? " não impressa: devolvida após interrupção"
                                          : " não impressa e não devolvida, lacuna na numeração: " + motivo));
}

int NFCeEmitidaDoPedido(TabelasVenda& t, int pedido) {
  if (!t.TbNFCE) return 0;
  bde::TTable& nfce = *t.TbNFCE;
  nfce.Refresh();
  if (!nfce.Locate("PED_NFCE;STA_NFCE", {Inteiro(pedido), bde::Variant(std::string(kNFCeEmitida))})) return 0;
  return static_cast<int>(nfce.FieldByName("NUM_NFCE")->AsInteger());
}

int TerminalDoPedido(bde::TTable& ven) { return static_cast<int>(ven.FieldByName("NRM_MSA")->AsInteger()); }

bool TerminalEmExecucao(const std::string& pasta, int terminal) {
  const std::string nome = "TbTmp" + rtl::FormatFloat("000", terminal);
  if (!rtl::FileExists(rtl::IncluiBarra(pasta) + nome + ".db")) return false;
  bde::TTable tmp;
  tmp.DatabaseName = pasta;
  tmp.TableName = nome;
  tmp.Exclusive = true;
  try {
    tmp.Open();
  } catch (...) {
    // Held by its terminal (or unreadable): treated as running, never touched.
    return true;
  }
  tmp.Close();
  return false;
}

DestinoInterrompido DestinoGravacaoInterrompida(bde::TTable& ven, bool proprio, int cupomAnotado) {
  const int64_t cupom = ven.FieldByName("CPF_MSA")->AsInteger();
  const bool documento = cupom != 0 || ven.FieldByName("NNF_MSA")->AsInteger() != 0;
  if (!documento) return DestinoInterrompido::Remove;
  if (cupomAnotado != 0 && cupom == cupomAnotado) return DestinoInterrompido::Mantem;
  return proprio ? DestinoInterrompido::Conclui : DestinoInterrompido::Mantem;
}

namespace {

// The second step for an order whose document went out before its station
// stopped: the header becomes "L" and its items' stock is written off from
// the item rows (the terminal's lines may be gone by now).
void ConcluiPedido(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx, int pedido) {
  DadosEmpresa empresa;  // read before any write, as the second step does
  if (t.TbEmp) LeEmpresa(*t.TbEmp, ctx.empresa, empresa);
  bde::TTable& ven = *t.TbVenPdv;
  ven.Refresh();
  if (!ven.Locate("PED_MSA", Inteiro(pedido))) return;
  ven.Edit();
  ven.FieldByName("STA_MSA")->SetAsString(kStatusLancado);
  LiberaTerminal(ven);
  ven.FieldByName("NNF_MSA")->SetAsInteger(0);
  ven.Post();
  if (t.TbChqRecPdv) MarcaCheques(*t.TbChqRecPdv, ChequesDoPedido(*t.TbChqRecPdv, pedido), "", "");
  if (w.GravacaoLocal || !t.TbSit || !t.TbIte) return;
  bde::TTable& msp = *t.TbMspPdv;
  msp.Refresh();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(pedido)}, {Inteiro(pedido)});
  try {
    for (msp.First(); !msp.Eof(); msp.Next()) {
      std::string baixa = "S", reserva = "N";
      BaixaEstoqueItem(t, empresa, msp.FieldByName("COD_MSP")->AsString(), baixa, reserva,
                       msp.FieldByName("QTD_MSP")->AsFloat(), 0);
      msp.Edit();
      msp.FieldByName("RSV_MSP")->SetAsString(reserva);
      msp.FieldByName("BAI_MSP")->SetAsString(baixa);
      msp.Post();
    }
  } catch (...) {
    msp.CancelRange();
    throw;
  }
  msp.CancelRange();
}

}  // namespace

int DesfazGravacoesInterrompidas(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  struct Pendente {
    int pedido;
    DestinoInterrompido destino;
    int nfce;  // the NFC-e issued for it, 0 when none
    int nota;  // the invoice number taken for it (its own terminal's), 0 when none
  };
  const int proprio = rtl::StrToIntDef(w.Terminal, 0);
  bde::TTable& ven = *t.TbVenPdv;
  const std::string pasta = ven.DatabaseName;
  std::map<int, bool> parados;  // terminal -> proven not running
  std::vector<Pendente> pendentes;
  // The coupons with a "C" header (by number, printer and station): the
  // printer cancelled them, so an order naming one was never sold.
  std::set<std::tuple<int64_t, std::string, int>> cancelados;
  auto chaveCupom = [&] {
    return std::tuple{ven.FieldByName("CPF_MSA")->AsInteger(), ven.FieldByName("NSF_MSA")->AsString(),
                      TerminalDoPedido(ven)};
  };
  ven.Refresh();
  for (ven.First(); !ven.Eof(); ven.Next())
    if (ven.FieldByName("STA_MSA")->AsString() == "C" && ven.FieldByName("CPF_MSA")->AsInteger() != 0)
      cancelados.insert(chaveCupom());
  for (ven.First(); !ven.Eof(); ven.Next()) {
    if (ven.FieldByName("STA_MSA")->AsString() != kStatusGravando) continue;
    const int terminal = TerminalDoPedido(ven);
    if (terminal != proprio) {
      auto it = parados.find(terminal);
      if (it == parados.end()) it = parados.emplace(terminal, !TerminalEmExecucao(pasta, terminal)).first;
      if (!it->second) continue;
    }
    const int pedido = static_cast<int>(ven.FieldByName("PED_MSA")->AsInteger());
    DestinoInterrompido destino =
        DestinoGravacaoInterrompida(ven, terminal == proprio, terminal == proprio ? ctx.cupomAnotado : 0);
    if (destino == DestinoInterrompido::Conclui && cancelados.count(chaveCupom()))
      destino = DestinoInterrompido::Remove;
    // An issued NFC-e is a produced document too; its mark is in TbNFCE.
    int nfce = 0;
    if (destino == DestinoInterrompido::Remove && (nfce = NFCeEmitidaDoPedido(t, pedido)) != 0)
      destino = terminal == proprio ? DestinoInterrompido::Conclui : DestinoInterrompido::Mantem;
    // Whether an invoice came out only the operator knows.
    const int nota = destino == DestinoInterrompido::Conclui && ven.FieldByName("CPF_MSA")->AsInteger() == 0
                         ? static_cast<int>(ven.FieldByName("NNF_MSA")->AsInteger())
                         : 0;
    if (destino != DestinoInterrompido::Mantem) pendentes.push_back({pedido, destino, nfce, nota});
  }
  int feitos = 0;
  for (Pendente& p : pendentes) {
    if (p.nota && vcl::MessageDlg("A nota fiscal " + std::to_string(p.nota) + " do pedido " + std::to_string(p.pedido) +
                                      " foi impressa?",
                                  vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
      p.destino = DestinoInterrompido::Remove;
    std::exception_ptr erro;
    const bool ok = EmTransacao(
        t, erro,
        [&] {
          // Re-read under the transaction: another station may have got there first.
          ven.Refresh();
          if (!ven.Locate("PED_MSA", Inteiro(p.pedido)) || ven.FieldByName("STA_MSA")->AsString() != kStatusGravando)
            return;
          if (p.destino == DestinoInterrompido::Remove)
            RemoveRegistrosPedido(t, p.pedido, {});
          else
            ConcluiPedido(t, w, ctx, p.pedido);
        },
        &ctx);
    if (!ok) {
      if (MostraFalha(erro)) break;  // the program ends: the next start takes it up again
      continue;
    }
    ++feitos;
    if (p.nota) DesfechoNotaInterrompida(t, ctx.empresa, p.nota, p.pedido, p.destino == DestinoInterrompido::Conclui);
    if (p.nfce) {
      const std::string texto = "Pedido " + std::to_string(p.pedido) + " completado: a NFC-e " +
                                std::to_string(p.nfce) + " já havia sido emitida.";
      core::RegistraEvento(texto);
      vcl::MessageDlg(texto, vcl::DlgType::Information, vcl::DlgButtons::OK);
    }
  }
  return feitos;
}

bool GravaVendaPedido(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx, ImpressaoDocumento& impressao,
                      CupomVenda* cupom) {
  const int antes = incertas;
  DesfazGravacoesInterrompidas(t, w, ctx);
  if (incertas != antes) return false;  // a clean-up that may stand ended the program
  if (cupom) {
    if (!cupom->paga()) return false;
    TGravacaoVenda gravacao(t, w, ctx);
    if (!gravacao.GravaPrimeiraEtapa(kStatusGravando, cupom->numero)) return false;
    cupom->fecha();
    // The "G" order carries its coupon, closed or owed its close: the sale
    // stands even when its second step fails, and the clean-up completes the
    // order. Kept open, it would be recorded again for the same coupon.
    gravacao.ConfirmaPedido();
    return true;
  }
  // With the printer in use a direct sale has its coupon as its document:
  // without one it is not recorded.
  if (w.Modo == core::modoVenda && w.Ecf.EmUso) return false;
  const bool documento = w.Modo != core::modoPedido && !w.Ecf.EmUso;
  TGravacaoVenda gravacao(t, w, ctx);
  if (!gravacao.GravaPrimeiraEtapa(documento ? kStatusGravando : kStatusLancado)) return false;
  if (documento) {
    bool impresso = false;
    if (vcl::MessageDlg("Pronto para imprimir a Nota Fiscal?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) ==
        vcl::ModalResult::Yes) {
      // A refusal of the printing component counts as a failed printing.
      try {
        impresso = impressao.ImprimeNotaFiscal(w, t);
      } catch (const std::exception& e) {
        vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
      }
    }
    if (!impresso) {
      gravacao.RemovePedido();
      return false;
    }
    // An issued NFC-e is final: the sale closes even when its second step
    // fails, and the clean-up completes the order; keeping it open would
    // record it again with a second NFC-e.
    if (impressao.EmitiuNFCe()) {
      gravacao.ConfirmaPedido();
      return true;
    }
    if (!gravacao.ConfirmaPedido()) {
      // The sale stays open, but its invoice is out: whoever closes it again
      // must know which one.
      if (w.Venda.Documento != 0) {
        const std::string texto = "A nota fiscal " + std::to_string(w.Venda.Documento) + " do pedido " +
                                  std::to_string(w.Venda.Pedido) + " foi impressa, mas a venda não foi gravada.";
        core::RegistraEvento(texto);
        vcl::MessageDlg(texto, vcl::DlgType::Warning, vcl::DlgButtons::OK);
      }
      return false;
    }
    return true;
  }
  return gravacao.ConfirmaPedido();
}

bool ErroDeTrava(const std::exception& e) {
  return dynamic_cast<const bde::ERecordLocked*>(&e) || dynamic_cast<const bde::ETableLocked*>(&e);
}

bool TransacaoRepetida(bde::TSession& s, std::exception_ptr& erro, const std::function<void()>& passo,
                       const std::function<void()>& desfaz, const std::function<void()>& aguarda) {
  for (int tentativa = 1;; ++tentativa) {
    bool travado = false;
    try {
      s.StartTransaction();
      passo();
      s.Commit();
      return true;
    } catch (const std::exception& e) {
      erro = std::current_exception();
      travado = ErroDeTrava(e);
    } catch (...) {
      erro = std::current_exception();
    }
    try {
      if (s.InTransaction()) s.Rollback();
    } catch (...) {
    }
    if (desfaz) desfaz();
    if (!travado || tentativa >= kTentativasTrava) return false;
    if (aguarda) aguarda();
    core::Delay(kEsperaTravaMs);
  }
}

}  // namespace recording
