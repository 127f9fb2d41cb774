// Closing the sale on the sale screen: confirmation, the installment plan or
// the typed amounts, the recording, and the screen after it.
#include <QBackingStore>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

#include "pdv/core/eventos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniPagto.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/parcelas.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/documento.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/pagamento_salvo.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

// A frame of the screen: status texts closer than this are not each painted.
constexpr qint64 kQuadroStatusMs = 16;

// The screen as a repaint of the whole form shows it, before the work that
// follows: what changed since its last paint is painted (`mudou` and, with it,
// every other change waiting), the rest was painted already and is only put
// on the screen again, where a dialog closed over it may have left its marks.
void MostraTelaAtual(QWidget& tela, QWidget& mudou) {
  mudou.repaint();
  if (tela.isVisible() && tela.windowHandle() && tela.backingStore())
    tela.backingStore()->flush(QRegion(tela.rect()), tela.windowHandle());
}

// The text the status line shows on the screen: the one of its last paint
// over the whole line; unknown until then.
class LinhaNaTela : public QObject {
 public:
  explicit LinhaNaTela(QLineEdit& linha) : linha_(&linha) { linha.installEventFilter(this); }
  ~LinhaNaTela() override {
    if (linha_) linha_->removeEventFilter(this);
  }
  bool Mostra(const QString& texto) const { return mostrado_ && *mostrado_ == texto; }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == linha_ && e->type() == QEvent::Paint) {
      const bool inteira = (QRegion(linha_->rect()) - static_cast<QPaintEvent*>(e)->region()).isEmpty();
      mostrado_ = inteira ? std::optional<QString>(linha_->text()) : std::nullopt;
    }
    return false;
  }

 private:
  QPointer<QLineEdit> linha_;
  std::optional<QString> mostrado_;
};

// The sale screen's invoice component: the company's registries and the
// standard tables, the tax situations included. The ordinary close and the
// recalled order print through it alike.
void PreparaCvortDaTela(fiscal::TCvort& c) {
  if (core::TTabEmpresa* e = core::TabEmpresa) {
    c.TbIte = e->Tabela("TbIte");
    c.TbCla = e->Tabela("TbCla");
    c.TbGru = e->Tabela("TbGru");
    c.TbCliFor = e->Tabela("TbCli");
    c.TbCli2 = e->Tabela("TbCli2");
    c.TbCond = e->Tabela("TbCond");
    c.TbTra = e->Tabela("TbTra");
    c.TbVen = e->Tabela("TbVen");
  }
  if (core::TTabPadroes* p = core::TabPadroes) {
    c.TbMteD = &p->TbMted;
    c.TbNat = &p->TbNat;
    c.TbSt = &p->TbSt;
  }
}

}  // namespace

recording::TabelasVenda TabelasFechamento() {
  if (const recording::TabelasVenda* definidas = recording::GanchosGravacao.Tabelas) return *definidas;
  return Tabelas();
}

recording::ContextoGravacao TForPri::ContextoFechamento() {
  core::TWinPdv& w = W();
  recording::ContextoGravacao ctx;
  ctx.empresa = rtl::StrToIntDef(w.Empresa, 0);
  ctx.agora = rtl::Now();
  ctx.periodo = w.NumeroCaixa;
  // Every text is set; within a step, painted at most once a frame: the
  // texts of one item after another come faster than a screen shows them, and
  // one left waiting is painted with the next, a wait or the step's end (the
  // empty line, always painted unless the screen shows it already).
  auto pintado = std::make_shared<QElapsedTimer>();
  auto naTela = std::make_shared<LinhaNaTela>(*Ed_PainelInferior);
  ctx.status = [this, pintado, naTela](const std::string& texto) {
    const QString t = QString::fromStdString(texto);
    if (t != Ed_PainelInferior->text()) Ed_PainelInferior->setText(t);
    if (naTela->Mostra(t)) return;
    if (!texto.empty() && pintado->isValid() && pintado->elapsed() < kQuadroStatusMs) return;
    Ed_PainelInferior->repaint();
    pintado->start();
  };
  // A program that ends between the second step and the cleared screen must
  // not restore (and record again) the sale it has just recorded. Only a sale
  // saved in VOZ.INI is restored: with none there, the step has nothing to
  // guard and the cleared screen writes the group (no sync here).
  ctx.antesSegundaEtapa = [this] {
    if (HaVendaSalva(ini::TIniFile(core::ArquivoVozIni()))) core::GravaPdvIni(core::GrupoPdvIni::VendaConcluida, W());
  };
  // A saved sale names the order its recording makes, before that order is
  // committed: a restart that finds the order recorded does not restore it.
  ctx.aoNumerarPedido = [](int pedido) { MarcaPedidoDaVendaSalva(pedido); };
  // Its order, paid on the printer, is finished only by the settlement.
  const std::string nota = fiscal::TCupomFiscal::EstadoAnotado();
  if (nota == "A" || nota == "F") ctx.cupomAnotado = fiscal::TCupomFiscal::NumeroAnotado();
  return ctx;
}

namespace {

// The order of coupon `cupom` of this printer recorded by this station
// (`terminal`): in the station's tables or, once transferred, in the back
// office's. Another station's order with the same numbers is not its owner.
using DonoCupom = fiscal::TCupomFiscal::DonoCupom;

DonoCupom ProcuraDono(bde::TTable* tabela, int cupom, const std::string& serie, int terminal, bool retaguarda) {
  DonoCupom d;
  if (!tabela || cupom <= 0) return d;
  // The back office's table is opened here when the session has not.
  bde::TTable propria;
  bde::TTable* t = tabela;
  if (!t->Active()) {
    propria.DatabaseName = tabela->DatabaseName;
    propria.TableName = tabela->TableName;
    if (retaguarda && propria.DatabaseName.empty() && core::TabEmpresa) {
      propria.DatabaseName = core::TabEmpresa->PastaL;
      propria.TableName = "TbVenda";
    }
    try {
      propria.Open();
    } catch (...) {
      return d;
    }
    t = &propria;
  }
  t->Refresh();
  const std::vector<bde::Variant> chave = {bde::Variant(int64_t{cupom}), bde::Variant(serie),
                                           bde::Variant(int64_t{terminal})};
  // Its "C" header says the printer cancelled it, whatever order names it
  // too (one a recovery redid after its recording was reported failed).
  std::vector<bde::Variant> cancelado = chave;
  cancelado.emplace_back(std::string("C"));
  if (!t->Locate("CPF_MSA;NSF_MSA;NRM_MSA;STA_MSA", cancelado) && !t->Locate("CPF_MSA;NSF_MSA;NRM_MSA", chave))
    return d;
  d.achou = true;
  d.retaguarda = retaguarda;
  d.status = t->FieldByName("STA_MSA")->AsString();
  return d;
}

}  // namespace

void TForPri::AcertaCupomAnotado() {
  core::TWinPdv& w = W();
  fiscal::TCupomFiscal::Pedidos pedidos;
  if (Tabelas().TbVenPdv) {
    const int terminal = rtl::StrToIntDef(w.Terminal, 0);
    pedidos.Dono = [this, &w, terminal](int cupom) {
      DonoCupom d = ProcuraDono(Tabelas().TbVenPdv, cupom, w.Ecf.NumeroSerie, terminal, false);
      return d.achou ? d : ProcuraDono(Tabelas().TbVenda, cupom, w.Ecf.NumeroSerie, terminal, true);
    };
  }
  // The recording's first step of a paid coupon is completed here, the
  // clean-up leaving it while the note names its coupon.
  pedidos.Conclui = [this, &w](const DonoCupom& d) {
    if (d.retaguarda || (d.status != recording::kStatusGravando && d.status != "C")) return;
    recording::TabelasVenda tabelas = TabelasFechamento();
    recording::ContextoGravacao ctx = ContextoFechamento();
    ctx.cupomAnotado = 0;
    if (tabelas.TbVenPdv) recording::DesfazGravacoesInterrompidas(tabelas, w, ctx);
  };
  pedidos.TotalVenda = [] { return TotalVenda(); };
  pedidos.PedidoRecuperadoSalvo = [this] { return PedidoRecuperadoSalvo(); };
  cupom_.AcertaAnotado(pedidos);
}

void TForPri::AnotaPedidoImpresso(bool impresso) {
  if (!impresso) {
    ini::TIniFile(core::ArquivoVozIni()).DeleteKey("salvo", "impresso");
    return;
  }
  // The open sale saved with it: the next start restores it as printed.
  core::GravaPdvIni(core::GrupoPdvIni::CondicaoCarregada, W());
  ini::TIniFile(core::ArquivoVozIni()).WriteInteger("salvo", "impresso", 1);
}

void TForPri::FechaVenda() {
  core::TWinPdv& w = W();
  if (!w.Venda.Aberta) return;
  if (PedidoImpresso && PagamentoTomado && EhPedidoRecuperado()) {
    // Its document is out and its payments taken: only the writes are retried.
    // Found received, the receipt was this sale's (its writes stood, what
    // followed them failed): held with its document out, the order is
    // received by no other till. It ends as a restart ends it.
    if (PedidoJaRecebido() || RecebePedidoRecuperado()) {
      if (cupom_.Fechou()) cupom_.Termina();
      ConcluiFechamento();
    } else {
      vcl::MessageDlg(kVendaNaoGravada, vcl::DlgType::Warning, vcl::DlgButtons::OK);
      ReiniciaTela();
    }
    return;
  }
  if (vcl::MessageDlg("Confirma fechar a venda?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes) {
    ReiniciaTela();
    return;
  }
  // The sale's ledger, read once: its lines, then the payment's discount and
  // surcharge shared over them.
  bde::TTable* linhas = Tabelas().TbTmpPdv;
  recording::RazaoVenda razao = linhas && linhas->Active() ? recording::LeRazao(*linhas) : recording::RazaoVenda();
  const double total = razao.Bens.ToDouble();
  if (total <= 0) {
    vcl::ShowMessage("Valor da venda não deve ser 0( Zero )");
    ReiniciaTela();
    return;
  }
  w.Venda.Total = total;
  double desconto = 0, acrescimo = 0;
  if (w.Modo == core::modoPedido || core::ParamGerais.Tela_financeiro == "sim") {
    // The change from the sale's total: the one the screen showed when the
    // amount was typed may be the 0,00 left after the last item.
    const rtl::Currency devido = recording::ValorEmCentavos(total);
    const rtl::Currency recebido = core::TextoParaValor(Ed_Recebido->text().toStdString(), 2);
    w.Venda.RecebidoDinheiro = recebido;
    w.Venda.Troco = std::max(rtl::Currency(), recebido - devido);
    // What the other means leave unpaid is received later, on account, as
    // the coupon pays it: recorded so, not lost. Worked out again on every
    // try, from what is typed now. An order receives nothing here.
    if (w.Modo != core::modoPedido) {
      const rtl::Currency falta = devido - recebido - w.Venda.RecebidoCheque - w.Venda.RecebidoCartao;
      w.Venda.RecebidoConvenio = std::max(rtl::Currency(), falta);
    }
  } else if (!MontaPlanoPagamento(desconto, acrescimo)) {
    ReiniciaTela();
    return;
  }
  w.Venda.Desconto = desconto;
  w.Venda.Acrescimo = acrescimo;
  // What the sale charges, as the payment dialog balanced it.
  razao = recording::MontaRazao(std::move(razao.Linhas), rtl::Currency::FromDouble(desconto),
                                rtl::Currency::FromDouble(acrescimo));
  w.Venda.Total = razao.Total().ToDouble();
  Ed_Total->setText(QString::fromStdString(FormataTotal(w.Venda.Total)));
  PagamentoTomado = true;

  if (EhPedidoRecuperado() ? !RecebePedidoRecuperado() : !GravaVenda()) {
    // A recording that may stand ended the program (it said so): its next
    // start settles the sale and its coupon.
    if (core::FimSolicitado()) return;
    // Nothing of it was kept: closing can be tried again. Said, since the
    // screen alone looks like a finished sale.
    vcl::MessageDlg(kVendaNaoGravada, vcl::DlgType::Warning, vcl::DlgButtons::OK);
    ReiniciaTela();
    return;
  }
  ConcluiFechamento();
}

void TForPri::ConcluiFechamento() {
  core::TWinPdv& w = W();
  // An order taken here is recalled at the till by its number: the clerk
  // tells it to the customer. A sale says it is recorded, and its change
  // stays in sight until the next sale.
  const std::string aviso =
      w.Modo != core::modoPedido ? "Venda gravada - Total : " + FormataValor(w.Venda.Total) +
                                       " - Troco : " + FormataValor(w.Venda.Troco.ToDouble())
      : w.Venda.Pedido > 0 ? "Pedido : " + std::to_string(w.Venda.Pedido) + " Total : " + FormataValor(w.Venda.Total)
                           : "";
  GravaPresentes();
  LimpaTelaVenda();
  // Closed before the transfer, so whatever the transfer meets, the recorded
  // sale is never closed (and recorded) a second time.
  w.Venda.Aberta = false;
  DevolveCaixaDaVendaSalva();
  if (PedidoImpresso) {
    AnotaPedidoImpresso(false);
    EsquecePagamentoVenda();
  }
  PedidoImpresso = PagamentoTomado = false;
  recording::TransfereRetaguarda(w);
  MostraAviso(aviso);
}

bool TForPri::EhPedidoRecuperado() {
  const core::TWinPdv& w = W();
  // Rows of a recalled order, whatever this run remembers: a sale restored
  // after a restart is received too, never recorded as a new order.
  if (w.Modo != core::modoCaixa || w.Venda.Pedido <= 0) return false;
  bde::TTable* tmp = Tabelas().TbTmpPdv;
  return tmp && tmp->Locate("STA_TMP", bde::Variant(int64_t{8}));
}

bool TForPri::RecuperaPedidoCaixa() {
  core::TWinPdv& w = W();
  w.LimpaDadosVenda();
  w.LiberaPagamentos();
  GravaItemTemporario(0);
  PedidoImpresso = false;
  cupom_.Solta();
  w.CodigoDialogo = core::dlgRecuperaPedido;
  TForPedido pedido(*this, this);
  const bool ok = pedido.exec() == QDialog::Accepted && w.CodigoDialogo != core::dlgCancelado;
  w.CodigoDialogo = core::dlgNenhum;
  if (!ok) {
    w.Venda.Aberta = false;
    return false;
  }
  w.Venda.Aberta = true;
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(false);
  Foca(Ed_Codigo);
  return true;
}

bool TForPri::PedidoJaRecebido() {
  recording::TabelasVenda tabelas = TabelasFechamento();
  return recording::PedidoRecebido(tabelas, W().Venda.Pedido, W().NumeroCaixa);
}

bool TForPri::PedidoRecuperadoSalvo() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return HaVendaSalva(ini) && ini.ReadInteger("salvo", "pedido", 0) > 0 &&
         ini.ReadInteger("salvo", "modo_pdv", 0) == core::modoCaixa;
}

void TForPri::SoltaPedidoRecuperado() {
  recording::TabelasVenda tabelas = TabelasFechamento();
  recording::SoltaPedidos(tabelas, recording::NumeroTerminal(W().Terminal));
}

bool TForPri::RecebePedidoRecuperado() {
  core::TWinPdv& w = W();
  recording::TabelasVenda tabelas = TabelasFechamento();
  if (!tabelas.TbVenPdv || !tabelas.TbMspPdv || !tabelas.TbLanRecPdv || !tabelas.TbChqRecPdv) {
    vcl::ShowMessage(kTabelasIndisponiveis);
    return false;
  }
  const bool cupom = w.Ecf.EmUso && w.Ecf.Ativa && cupom_.Aberto();
  // Last look before the document goes out: once it is out the sale can only
  // be received, so an order a transfer took away, another till received or
  // holds is refused while the sale can still be dropped. The hold is marked
  // as having its document out: no other till takes it back from here.
  auto aReceber = [&] {
    const std::string motivo =
        recording::LiberaDocumentoPedido(tabelas, w.Venda.Pedido, recording::NumeroTerminal(w.Terminal), w.NumeroCaixa);
    if (!motivo.empty()) vcl::MessageDlg(motivo, vcl::DlgType::Warning, vcl::DlgButtons::OK);
    return motivo.empty();
  };
  // What the document charges is kept before it goes out: the sale restored
  // after a stop is received for exactly that.
  auto guardaPagamento = [&] {
    std::string erro;
    if (GuardaPagamentoVenda(w, &erro)) return true;
    vcl::MessageDlg(erro, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  };
  if (!PedidoImpresso && cupom) {
    if (!aReceber()) return false;
    // The coupon is paid and closed before the order's writes; a refused
    // close stays noted and is sent again before the next coupon.
    if (!PagaCupom()) return false;
    // From here a restart restores the sale (VOZ.INI's saved sale), so the
    // order is received once its coupon is out, never recalled again.
    if (!guardaPagamento()) return false;
    core::GravaPdvIni(core::GrupoPdvIni::CondicaoCarregada, w);
    // The closed coupon stays the sale's: its note goes once the order's
    // writes stand.
    cupom_.Fecha();
    PedidoImpresso = true;
    AnotaPedidoImpresso(true);
  } else if (!PedidoImpresso) {
    if (vcl::MessageDlg("Pronto para imprimir a Nota Fiscal?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
        vcl::ModalResult::Yes)
      return false;
    if (!aReceber() || !guardaPagamento()) return false;
    // The document reads the order's header and item rows: while it prints,
    // they say what the till charges; a printing that fails puts back what
    // they said.
    std::optional<recording::AnotacaoPedido> antes;
    if (!recording::AnotaCobrancaDocumento(tabelas, w, ContextoFechamento(), &antes)) return false;
    TImpressaoNotaFiscal propria(DocumentoConsumidor, PreparaCvortDaTela);
    recording::ImpressaoDocumento* dupla = recording::GanchosGravacao.Impressao;
    // A refusal of the printing component counts as a failed printing, as
    // on the ordinary close.
    bool impresso = false;
    try {
      impresso = (dupla ? *dupla : propria).ImprimeNotaFiscal(w, tabelas);
    } catch (const std::exception& e) {
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    }
    if (!impresso) {
      if (antes) recording::RestauraCobrancaDocumento(tabelas, w.Venda.Pedido, *antes);
      return false;
    }
    PedidoImpresso = true;
    AnotaPedidoImpresso(true);
  }
  PromocaoVisivel(false);
  Ed_PainelInferior->setText("Aguarde atualizando arquivos");
  // The order's header names the coupon the printer closed for it (in this
  // run, or before a restart).
  const bool ok =
      recording::RecebePedido(tabelas, w, ContextoFechamento(), w.Ecf.EmUso && cupom_.Fechou() ? cupom_.Numero() : 0);
  if (ok) cupom_.Termina();
  Ed_PainelInferior->clear();
  PromocaoVisivel(true);
  return ok;
}

bool TForPri::GeraNFCe() {
  recording::TabelasVenda tabelas = TabelasFechamento();
  return venda::GeraNFCe(tabelas, W(), DocumentoConsumidor);
}

bool TForPri::MontaPlanoPagamento(double& desconto, double& acrescimo) {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgParcelas;
  bool ok = false;
  desconto = acrescimo = 0;
  if (w.Parcelas) {
    TForPagto pagto(w, this);
    // The amount received already typed on this screen is not asked again.
    pagto.RecebidoNaTela = core::TextoParaValor(Ed_Recebido->text().toStdString());
    ok = pagto.Executa();
    desconto = pagto.Desconto.ToDouble();
    acrescimo = pagto.Acrescimo.ToDouble();
  }
  if (w.CodigoDialogo == core::dlgCancelado) ok = false;
  w.CodigoDialogo = core::dlgNenhum;
  repaint();
  return ok;
}

bool TForPri::GravaVenda() {
  core::TWinPdv& w = W();
  PromocaoVisivel(false);
  Ed_PainelInferior->setEnabled(true);
  Ed_PainelInferior->setText("Aguarde atualizando arquivos");
  MostraTelaAtual(*this, *Ed_PainelInferior);

  recording::TabelasVenda tabelas = TabelasFechamento();
  recording::ContextoGravacao ctx = ContextoFechamento();
  bool ok = false;
  TImpressaoNotaFiscal propria(DocumentoConsumidor, PreparaCvortDaTela);
  recording::ImpressaoDocumento* dupla = recording::GanchosGravacao.Impressao;
  recording::ImpressaoDocumento& impressao = dupla ? *dupla : propria;
  if (tabelas.TbEmp && tabelas.TbTmpPdv && tabelas.TbVenPdv && tabelas.TbMspPdv && tabelas.TbLanRecPdv &&
      tabelas.TbChqRecPdv) {
    if (w.Ecf.EmUso && cupom_.Aberto() && w.Modo != core::modoPedido) {
      bool fechado = false;
      recording::CupomVenda cupom;
      cupom.numero = cupom_.Numero();
      cupom.paga = [this] { return PagaCupom(); };
      cupom.fecha = [&] { fechado = cupom_.Fecha(); };
      ok = recording::GravaVendaPedido(tabelas, w, ctx, impressao, &cupom);
      // A refused close stays noted and is sent again before the next coupon.
      if (fechado) fiscal::TCupomFiscal::Anota("", 0, 0);
      if (ok) cupom_.Termina();
    } else if (w.Ecf.EmUso && w.Modo == core::modoVenda) {
      // With the printer in use a sale is recorded only on its own coupon,
      // whether or not the printer is marked active.
      vcl::MessageDlg("O cupom fiscal da venda não está aberto na impressora.", vcl::DlgType::Information,
                      vcl::DlgButtons::OK);
    } else {
      ok = recording::GravaVendaPedido(tabelas, w, ctx, impressao);
    }
  } else {
    vcl::ShowMessage(kTabelasIndisponiveis);
  }

  // Nothing of a recording that failed was kept: its number names nothing.
  if (!ok) MarcaPedidoDaVendaSalva(0);
  if (Tabelas().TbCond) Tabelas().TbCond->SetIndexFieldNames("COD_CON");
  Ed_PainelInferior->clear();
  PromocaoVisivel(true);
  MostraTelaAtual(*this, *PainelInferior);
  return ok;
}

void TForPri::LimpaTelaVenda() {
  core::TWinPdv& w = W();
  core::GravaPdvIni(core::GrupoPdvIni::VendaConcluida, w);
  LMDListBox1->clear();
  PromocaoVisivel(true);
  for (QLineEdit* e : {Ed_Total, Ed_Recebido, Ed_Troco}) e->setText("0,00");
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(true);
  const bool limpa = core::ParamGerais.Limpar_Dados == "sim";
  if (limpa) {
    for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->clear();
    CodigoVendedor = CodigoCondicao = CodigoCliente = 0;
    AplicaPadroesCabecalho();
  }
  // In mode "caixa" the next sale is an order recalled by its number.
  Foca(w.Modo == core::modoCaixa ? Ed_Codigo : limpa ? Ed_Vend : Ed_Cli);
}

void TForPri::GravaPresentes() {
  if (!ListaPresentes) return;
  const core::TWinPdv& w = W();
  const TabelasVenda& v = Tabelas();
  if (v.ReposicionaEmpresa) v.ReposicionaEmpresa();
  recording::TabelasPresentes t{v.TbTmpPdv, v.TbEmp, v.TbNoivos, v.TbLnv, v.TbLnvD, v.TbEnt, v.TbEntD};
  // The sale stands whatever happens here; a failure showed its message.
  recording::GravaPresentesVenda(t, rtl::Date(), recording::ValorEmCentavos(w.Venda.Desconto),
                                 recording::ValorEmCentavos(w.Venda.Acrescimo));
}

}  // namespace venda
