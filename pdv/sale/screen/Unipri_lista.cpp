// The item list of the open sale, the amount received with its change, and
// abandoning a sale.
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/cabecalho.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace venda {

// ---- item list ----

void TForPri::LMDListBox1Enter() {
  core::TWinPdv& w = W();
  if (LinhasItens() == 0 || w.Modo == core::modoConsulta) {
    QTimer::singleShot(0, this, [this] { Foca(Ed_Codigo); });
    return;
  }
  // The item cancel dialog works on the row chosen here (see Delete).
  w.CodigoDialogo = core::dlgListaItens;
  listaPreparada_ = true;
  QTreeWidgetItem* primeira = LMDListBox1->topLevelItem(0);
  if (LMDListBox1->currentItem() != primeira) {
    LMDListBox1->setCurrentItem(primeira);  // shown through the list's change signal
  } else {
    LMDListBox1Click();
    PosicionaLinhaTemporaria();
  }
  primeira->setSelected(true);
  LMDListBox1->repaint();
}

void TForPri::LMDListBox1Exit() {
  core::TWinPdv& w = W();
  if (LinhasItens() > 0) LMDListBox1->clearSelection();
  if (listaPreparada_) {
    listaPreparada_ = false;
    LMDListBox1->repaint();
    AtualizaTotalItem(false);
    Ed_Codigo->clear();
    Ed_PainelInferior->clear();
  }
  if (w.CodigoDialogo == core::dlgListaItens) w.CodigoDialogo = core::dlgNenhum;
  QTimer::singleShot(0, this, [this] { ReiniciaTela(); });
}

void TForPri::LMDListBox1KeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return;
  AtualizaTotalItem(false);
  ReiniciaTela();
}

void TForPri::LMDListBox1Click() {
  MostraLinhaItem();
  if (LinhasItens() == 0) {
    AtualizaTotalItem(false);
    Ed_Codigo->clear();
  } else {
    AtualizaTotalItem(true);
  }
}

void TForPri::PosicionaLinhaTemporaria() {
  bde::TTable* tmp = Tabelas().TbTmpPdv;
  const int i = LMDListBox1->indexOfTopLevelItem(LMDListBox1->currentItem());
  if (tmp && i >= 0) tmp->Locate("SEQ_TMP", bde::Variant(SequenciaLinha(i)));
}

void TForPri::MostraLinhaItem() {
  const int i = LMDListBox1->indexOfTopLevelItem(LMDListBox1->currentItem());
  if (i < 0) return;
  const TabelasVenda& tb = Tabelas();
  const std::string linha = LinhaItem(i);
  const std::string nome = core::ParteTexto(linha, 2);
  // The values come from the line's own row, where they are kept unrounded;
  // the line's text only when the row is gone.
  ValoresItem v;
  std::string item;
  if (tb.TbTmpPdv && tb.TbTmpPdv->Locate("SEQ_TMP", bde::Variant(SequenciaLinha(i)))) {
    bde::TTable& t = *tb.TbTmpPdv;
    item = t.FieldByName("ITE_TMP")->AsString();
    v.Unitario = t.FieldByName("VUN_TMP")->AsFloat();
    v.Desconto = t.FieldByName("VDE_TMP")->AsFloat();
    v.Quantidade = t.FieldByName("QTD_TMP")->AsFloat();
  } else {
    v.Unitario = core::TextoParaValor(core::ParteTexto(linha, 3)).ToDouble();
    v.Desconto = core::TextoParaValor(core::ParteTexto(linha, 4)).ToDouble();
    v.Quantidade = core::TextoParaValor(core::ParteTexto(linha, ListaPresentes ? 7 : 5)).ToDouble();
  }
  v.Total = v.Unitario * v.Quantidade - v.Desconto;
  // By the line's internal code: two products may share a name.
  bool achou = false;
  if (bde::TTable* ite = tb.TbIte) {
    if (!item.empty()) {
      achou = ite->Locate("CDI_ITE", bde::Variant(item));
    } else {
      ite->SetIndexFieldNames("nom_ite");
      achou = ite->Locate("NOM_ITE", bde::Variant(nome));
    }
    if (achou) {
      const std::string cdb = rtl::Trim(ite->FieldByName("CDB_ITE")->AsString());
      Ed_Codigo->setText(QString::fromStdString(cdb.empty() ? ite->FieldByName("CDR_ITE")->AsString() : cdb));
    }
  }
  if (!achou) Ed_Codigo->clear();
  Item = v;
  MostraValoresItem();
  if (ListaPresentes) {
    Ed_Noivos->clear();
    Ed_Entrega->clear();
  }
  Ed_PainelInferior->setText(QString::fromStdString(nome));
}

// ---- amount received ----

void TForPri::Ed_RecebidoEnter() { Ed_Recebido->selectAll(); }

void TForPri::Ed_RecebidoChange() {
  // Text that is no amount counts 0.
  const rtl::Currency recebido = core::TextoParaValor(Ed_Recebido->text().toStdString());
  const rtl::Currency total = core::TextoParaValor(Ed_Total->text().toStdString());
  Ed_Troco->setText(recebido > total ? QString::fromStdString(FormataTotal((recebido - total).ToDouble()))
                                     : QStringLiteral("0,00"));
}

void TForPri::Ed_RecebidoKeyDown(int key) {
  if (key != Qt::Key_Up) return;
  Foca(Ed_Codigo);
  RepeteCodigo = false;
}

void TForPri::Ed_RecebidoKeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  const std::string texto = Ed_Recebido->text().toStdString();
  // The close would take a text that is no amount as nothing received.
  if (!rtl::Trim(texto).empty() && !core::TextoEhValor(texto)) {
    vcl::ShowMessage(kValorInvalido);
    Foca(Ed_Recebido);
    return;
  }
  // In cents, rounded once from every digit typed: what the close takes.
  if (core::TextoEhValor(texto))
    Ed_Recebido->setText(QString::fromStdString(FormataTotal(core::TextoParaValor(texto, 2).ToDouble())));
  FechaVenda();
}

// ---- abandoning ----

bool TForPri::GravaCancelamentoCupom(int cupom, double total) {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  if (!tb.TbEmp || !tb.TbVenPdv) return false;
  Ed_PainelInferior->setText("Pesquisando número de Documento");
  vcl::ProcessMessages();
  std::string erro;
  auto proximo = [&] { return recording::ProximoNumeroPedido(*tb.TbEmp, core::EmpresaAtual, &erro); };
  bde::TSession& sessao = bde::Session();
  bool gravou = false;
  sessao.StartTransaction();
  try {
    const int pedido = proximo();
    if (pedido >= 0) {
      w.Venda.Pedido = pedido;
      w.Venda.Documento = cupom;
      w.Venda.Total = total;
      Ed_PainelInferior->setText("Gravando Dados de Venda...");
      recording::DadosCabecalho d{"C", rtl::Now(), w.NumeroCaixa,
                                  recording::FlagTransferencia(w.GravacaoLocal, w.Modo, w.Ecf.Ativa)};
      gravou = recording::GravaCabecalhoVenda(*tb.TbVenPdv, w, d, proximo);
    }
    if (gravou)
      sessao.Commit();
    else
      sessao.Rollback();
  } catch (const std::exception& e) {
    // A commit that failed has ended the transaction already.
    if (sessao.InTransaction()) sessao.Rollback();
    Ed_PainelInferior->clear();
    core::TrataErro("Não foi possível gravar o cupom cancelado", e);
    return false;
  }
  Ed_PainelInferior->clear();
  if (!gravou && !erro.empty()) vcl::ShowMessage(erro);
  return gravou;
}

bool TForPri::AbandonaVenda() {
  core::TWinPdv& w = W();
  const bool ecf = w.Ecf.EmUso && w.Ecf.Ativa;
  // Only a coupon that is really open and still empty holds the sale: a
  // coupon that never opened must not keep the terminal in the sale.
  if (w.Venda.Aberta && ecf && cupom_.Situacao() == fiscal::TCupomFiscal::Estado::Aberto &&
      !core::PerfilECF(w.Ecf.Modelo).CancelaCupomVazio && w.Ecf.ItensCupom == 0) {
    vcl::MessageDlg(
        "Para cancelar o cupom aberto na ECF é necessário\r\nque tenha sido inserido no mínimo 1 item no "
        "cupom!",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  if (!w.Venda.Aberta) return true;
  // A recalled order whose document is out is received, never dropped:
  // dropped, it could be recalled and printed a second time.
  if (PedidoImpresso && EhPedidoRecuperado()) {
    vcl::MessageDlg(
        "O documento deste pedido já foi emitido: a venda não pode ser abandonada.\r\n"
        "Feche a venda novamente quando a gravação for possível.",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return true;
  }
  if (vcl::MessageDlg("Abandonar rotina de venda que está em andamento ?", vcl::DlgType::Confirmation,
                      vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
    return true;
  // Only the sale's own coupon, open on the printer, is cancelled; one the
  // printer still holds keeps the sale open.
  if (ecf && !cupom_.Cancela(TotalVenda())) return false;
  // The recalled order can be recalled again, here or at another till.
  if (w.Modo == core::modoCaixa && w.Venda.Pedido > 0) SoltaPedidoRecuperado();
  cupom_.Solta();
  w.Venda.Aberta = false;
  DevolveCaixaDaVendaSalva();
  w.CodigoDialogo = core::dlgNenhum;
  LMDListBox1->clear();
  LMDListBox1->repaint();
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(true);
  CamposValorAtivos = core::ParamGerais.Campos_Valor != "sim";
  for (QLineEdit* e : {Ed_Unit, Ed_Desconto, Ed_Quant}) e->setEnabled(CamposValorAtivos);
  for (QLineEdit* e : {Ed_Total, Ed_Recebido, Ed_Troco}) e->setText("0,00");
  if (w.Modo == core::modoVenda || w.Modo == core::modoPedido) {
    const TabelasVenda& tb = Tabelas();
    if (!w.GravacaoLocal && tb.TbTmpPdv && tb.TbSit) {
      try {
        if (!EstornaReservasVenda(*tb.TbTmpPdv, *tb.TbSit))
          vcl::ShowMessage(
              "Parte do saldo reservado pela venda não foi devolvida ao estoque:\r\n"
              "item sem dados de estoque.");
      } catch (const std::exception& e) {
        core::TrataErro("Não foi possível devolver ao estoque o saldo reservado pela venda", e);
      }
    }
    GravaItemTemporario(0);
    Foca(Ed_Cli);
  } else if (w.Modo == core::modoCaixa) {
    AjustaTelaModo();
  }
  Ed_PainelInferior->clear();
  PromocaoVisivel(true);
  w.LimpaDadosVenda();
  return false;
}

void TForPri::LimpaTelaConsulta() {
  LMDListBox1->clear();
  PromocaoVisivel(true);
}

}  // namespace venda
