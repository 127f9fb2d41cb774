// Closing the sale on the sale screen: confirmation, the installment plan or
// the typed amounts, the recording, and the screen after it.
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/UniPagto.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/documento.h"
#include "pdv/sale/fiscal.h"
#include "pdv/sale/formato.h"
#include "pdv/sale/mensagens.h"
#include "pdv/sale/operacoes.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/UniPedido.h"
#include "platform/ini/inifile.h"
#include "pdv/sale/recording/parcelas.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {


// The tables of the recording: a test's own set, else the sale screen's.
recording::TabelasVenda TabelasFechamento() {
  if (const recording::TabelasVenda* definidas = recording::TabelasDefinidas()) return *definidas;
  return Tabelas();
}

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

recording::ContextoGravacao TForPri::ContextoFechamento() {
  core::TWinPdv& w = W();
  recording::ContextoGravacao ctx;
  ctx.empresa = rtl::StrToIntDef(w.Empresa, 0);
  ctx.agora = rtl::Now();
  ctx.periodo = w.NumeroCaixa;
  ctx.status = [this](const std::string& texto) {
    Ed_PainelInferior->setText(QString::fromStdString(texto));
    Ed_PainelInferior->repaint();
  };
  // A program that ends between the second step and the cleared screen must
  // not restore (and record again) the sale it has just recorded.
  ctx.antesSegundaEtapa = [this] { core::GravaPdvIni(13, W()); };
  // A saved sale names the order its recording makes, before that order is
  // committed: a restart that finds the order recorded does not restore it.
  ctx.aoNumerarPedido = [](int pedido) { MarcaPedidoDaVendaSalva(pedido); };
  return ctx;
}

void TForPri::AcertaCupomAnotado() {
  core::TWinPdv& w = W();
  VendaConcluidaNaRetomada = CupomFechadoNaRetomada = false;
  const std::string estado = EstadoCupomAnotado();
  if (estado.empty()) return;
  NumeroCupom = NumeroCupomAnotado();
  if (!Tabelas().TbVenPdv) return;
  bde::TTable& ven = *Tabelas().TbVenPdv;
  ven.Refresh();
  const bool achou = NumeroCupom > 0 && ven.Locate("CPF_MSA;NSF_MSA", {bde::Variant(int64_t{NumeroCupom}),
                                                                       bde::Variant(w.Ecf.NumeroSerie)});
  const std::string status = achou ? ven.FieldByName("STA_MSA")->AsString() : std::string();
  // Its sale was recorded or abandoned before the stop: it is not restored.
  VendaConcluidaNaRetomada = achou;
  if (status == "C") {
    AnotaCupom("");
    return;
  }
  if (achou || estado == "F") {
    // The coupon may have closed before the stop: a refusal is not shown,
    // and the note waits for the next opening to prove it closed.
    const bool fechou = Fiscal().FechaCupomECF(false);
    CupomFechadoNaRetomada = !achou;
    if (status == recording::kStatusGravando) {
      recording::TabelasVenda tabelas = TabelasFechamento();
      if (tabelas.TbVenPdv) recording::DesfazGravacoesInterrompidas(tabelas, w, ContextoFechamento());
    }
    if (fechou) AnotaCupom("");
    return;
  }
  // Opened and never paid: closing only follows the recording's first step.
  if (!Fiscal().AbortaCupomECF()) return;
  GravaCancelamentoCupom(NumeroCupom, TotalVenda());
  AnotaCupom("");
  vcl::MessageDlg("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.",
                  vcl::DlgType::Information, vcl::DlgButtons::OK);
}

void TForPri::AnotaPedidoImpresso(bool impresso) {
  if (!impresso) {
    ini::TIniFile(core::ArquivoVozIni()).DeleteKey("salvo", "impresso");
    return;
  }
  // The open sale saved with it: the next start restores it as printed.
  core::GravaPdvIni(12, W());
  ini::TIniFile(core::ArquivoVozIni()).WriteInteger("salvo", "impresso", 1);
}

void TForPri::FechaVenda() {
  core::TWinPdv& w = W();
  if (!w.Venda.Aberta) return;
  if (PedidoImpresso && PagamentoTomado && EhPedidoRecuperado()) {
    // Its document is out and its payments taken: only the writes are retried.
    if (RecebePedidoRecuperado()) {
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
  const double total = TotalVenda();
  if (total <= 0) {
    vcl::ShowMessage("Valor da venda não deve ser 0( Zero )");
    ReiniciaTela();
    return;
  }
  w.Venda.Total = total;
  double desconto = 0, acrescimo = 0;
  if (w.Modo == core::modoPedido || core::ParamGerais.Tela_financeiro == "sim") {
    w.Venda.RecebidoDinheiro = core::TextoParaValor(Ed_Recebido->text().toStdString()).ToDouble();
    w.Venda.Troco = core::TextoParaValor(Ed_Troco->text().toStdString()).ToDouble();
  } else if (!MontaPlanoPagamento(desconto, acrescimo)) {
    ReiniciaTela();
    return;
  }
  w.Venda.Desconto = desconto;
  w.Venda.Acrescimo = acrescimo;
  // What the sale charges, as the payment dialog balanced it.
  w.Venda.Total = ArredondaValor(15, 2, total - desconto + acrescimo);
  Ed_Total->setText(QString::fromStdString(FormataTotal(w.Venda.Total)));
  PagamentoTomado = true;

  if (EhPedidoRecuperado() ? !RecebePedidoRecuperado() : !GravaVenda()) {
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
  // tells it to the customer.
  const std::string pedidoFeito = w.Modo == core::modoPedido && w.Venda.Pedido > 0
                                      ? "Pedido : " + std::to_string(w.Venda.Pedido) +
                                            " Total : " + FormataValor(w.Venda.Total)
                                      : "";
  GravaPresentes();
  LimpaTelaVenda();
  // Closed before the transfer, so whatever the transfer meets, the recorded
  // sale is never closed (and recorded) a second time.
  w.Venda.Aberta = false;
  if (PedidoImpresso) AnotaPedidoImpresso(false);
  PedidoImpresso = PagamentoTomado = false;
  recording::TransfereRetaguarda(w);
  if (!pedidoFeito.empty()) {
    PromocaoVisivel(false);
    Ed_PainelInferior->setText(QString::fromStdString(pedidoFeito));
  }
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

bool TForPri::RecebePedidoRecuperado() {
  core::TWinPdv& w = W();
  recording::TabelasVenda tabelas = TabelasFechamento();
  if (!tabelas.TbVenPdv || !tabelas.TbMspPdv || !tabelas.TbLanRecPdv || !tabelas.TbChqRecPdv) {
    vcl::ShowMessage("Tabelas de venda não disponíveis");
    return false;
  }
  const bool cupom = w.Ecf.EmUso && w.Ecf.Ativa && CupomAberto;
  if (!PedidoImpresso && cupom) {
    // The coupon is paid and closed before the order's writes; a refused
    // close stays noted and is sent again before the next coupon.
    if (!PagaCupom()) return false;
    // From here a restart restores the sale (VOZ.INI's saved sale), so the
    // order is received once its coupon is out, never recalled again.
    core::GravaPdvIni(12, w);
    AnotaCupom("F");
    if (Fiscal().FechaCupomECF()) CupomFechado = true;
    CupomAberto = false;
    PedidoImpresso = true;
    AnotaPedidoImpresso(true);
  } else if (!PedidoImpresso) {
    if (vcl::MessageDlg("Pronto para imprimir a Nota Fiscal?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
        vcl::ModalResult::Yes)
      return false;
    TImpressaoNotaFiscal propria(DocumentoConsumidor, PreparaCvortDaTela);
    recording::ImpressaoDocumento* dupla = recording::ImpressaoDefinida();
    // A refusal of the printing component counts as a failed printing, as
    // on the ordinary close.
    try {
      if (!(dupla ? *dupla : propria).ImprimeNotaFiscal(w, tabelas)) return false;
    } catch (const std::exception& e) {
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
      return false;
    }
    PedidoImpresso = true;
    AnotaPedidoImpresso(true);
  }
  PromocaoVisivel(false);
  Ed_PainelInferior->setText("Aguarde atualizando arquivos");
  const bool ok = recording::RecebePedido(tabelas, w, ContextoFechamento());
  if (ok && CupomFechado) {
    AnotaCupom("");
    CupomFechado = false;
  }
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
  repaint();

  recording::TabelasVenda tabelas = TabelasFechamento();
  recording::ContextoGravacao ctx = ContextoFechamento();
  bool ok = false;
  TImpressaoNotaFiscal propria(DocumentoConsumidor, PreparaCvortDaTela);
  recording::ImpressaoDocumento* dupla = recording::ImpressaoDefinida();
  recording::ImpressaoDocumento& impressao = dupla ? *dupla : propria;
  if (tabelas.TbEmp && tabelas.TbTmpPdv && tabelas.TbVenPdv && tabelas.TbMspPdv && tabelas.TbLanRecPdv &&
      tabelas.TbChqRecPdv) {
    if (w.Ecf.EmUso && w.Ecf.Ativa && CupomAberto && w.Modo != core::modoPedido) {
      bool fechado = false;
      recording::CupomVenda cupom;
      cupom.numero = NumeroCupom;
      cupom.paga = [this] { return PagaCupom(); };
      cupom.fecha = [&] {
        AnotaCupom("F");
        fechado = Fiscal().FechaCupomECF();
      };
      ok = recording::GravaVendaPedido(tabelas, w, ctx, impressao, &cupom);
      // A refused close stays noted and is sent again before the next coupon.
      if (fechado) AnotaCupom("");
      if (ok) CupomAberto = false;
    } else {
      ok = recording::GravaVendaPedido(tabelas, w, ctx, impressao);
    }
  } else {
    vcl::ShowMessage("Tabelas de venda não disponíveis");
  }

  // Nothing of a recording that failed was kept: its number names nothing.
  if (!ok) MarcaPedidoDaVendaSalva(0);
  if (Tabelas().TbCond) Tabelas().TbCond->SetIndexFieldNames("COD_CON");
  Ed_PainelInferior->clear();
  PromocaoVisivel(true);
  repaint();
  return ok;
}

void TForPri::LimpaTelaVenda() {
  core::TWinPdv& w = W();
  core::GravaPdvIni(13, w);
  LMDListBox1->clear();
  PromocaoVisivel(true);
  for (QLineEdit* e : {Ed_Total, Ed_Recebido, Ed_Troco}) e->setText("0,00");
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(true);
  if (core::ParamGerais.Limpar_Dados != "sim") {
    Foca(Ed_Cli);
    return;
  }
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->clear();
  CodigoVendedor = CodigoCondicao = CodigoCliente = 0;
  AplicaPadroesCabecalho();
  Foca(Ed_Vend);
}

void TForPri::GravaPresentes() {
  if (!ListaPresentes) return;
  const TabelasVenda& v = Tabelas();
  if (v.ReposicionaEmpresa) v.ReposicionaEmpresa();
  recording::TabelasPresentes t{v.TbTmpPdv, v.TbEmp, v.TbNoivos, v.TbLnv, v.TbLnvD, v.TbEnt, v.TbEntD};
  // The sale stands whatever happens here; a failure showed its message.
  recording::GravaPresentesVenda(t, rtl::Date());
}

}  // namespace venda
