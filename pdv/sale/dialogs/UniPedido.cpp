#include "pdv/sale/dialogs/UniPedido.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

constexpr int kItemPedido = 8;  // STA_TMP of a recalled order's item
const char* const kInvalido = "Número do pedido inválido";

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

}  // namespace

TForPedido::TForPedido(TForPri& tela, QWidget* parent) : QDialog(parent), tela_(tela) {
  setObjectName("ForPedido");
  setWindowTitle("Pedido");
  auto* raiz = new QVBoxLayout(this);
  Label1 = new QLabel(QString::fromUtf8("NÚMERO:"), this);
  Label1->setObjectName("Label1");
  edPedido = new QLineEdit(this);
  edPedido->setObjectName("edPedido");
  QFont grande = edPedido->font();
  grande.setPointSize(grande.pointSize() * 2);
  edPedido->setFont(grande);
  edPedido->installEventFilter(this);
  raiz->addWidget(Label1);
  raiz->addWidget(edPedido);
  auto* botoes = new QHBoxLayout;
  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  for (QPushButton* b : {btOk, btCancelar}) {
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  raiz->addLayout(botoes);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { btCancelarClick(); });
}

void TForPedido::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormActivate();
}

void TForPedido::hideEvent(QHideEvent* e) {
  // Closed, not unmapped by the window system (minimised, another desktop):
  // the next opening takes the code field again.
  if (!e->spontaneous()) ativado_ = false;
  QDialog::hideEvent(e);
}

void TForPedido::FormActivate() {
  // A message box re-activates the window; the code field is taken once.
  if (ativado_) return;
  ativado_ = true;
  core::TWinPdv& w = *core::WinPdv;
  if (w.CodigoDialogo == core::dlgNumeroVenda) {
    if (w.Modo == core::modoPedido) {
      setWindowTitle("Pedido");
      edPedido->setText(QString::number(w.Venda.Pedido));
    } else {
      setWindowTitle(QString::fromUtf8(w.Ecf.Ativa && w.Ecf.EmUso ? "Número do Cupom Fiscal" : "Número da Nota"));
      edPedido->setText(QString::number(w.Venda.Documento));
    }
    btCancelar->setEnabled(false);
    edPedido->setEnabled(false);
    btOk->setFocus();
    return;
  }
  setWindowTitle("Pedido");
  btCancelar->setEnabled(true);
  edPedido->setEnabled(true);
  edPedido->setText(tela_.Ed_Codigo->text());
  tela_.Ed_Codigo->clear();
  edPedido->setFocus();
  edPedido->selectAll();
}

void TForPedido::btOkClick() {
  core::TWinPdv& w = *core::WinPdv;
  if (w.CodigoDialogo == core::dlgRecuperaPedido) {
    int numero = 0;
    if (!rtl::TryStrToInt(rtl::Trim(edPedido->text().toStdString()), numero)) numero = 0;
    if (RecuperaPedido(numero)) accept();
  } else {
    accept();
  }
  edPedido->clear();
}

void TForPedido::btCancelarClick() {
  core::WinPdv->CodigoDialogo = core::dlgCancelado;
  reject();
}

bool TForPedido::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == edPedido && e->type() == QEvent::MouseButtonRelease && edPedido->isEnabled()) {
    btOkClick();
    return false;
  }
  if (alvo != edPedido || e->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(e)->key();
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    btOkClick();
    return true;
  }
  if (tecla == Qt::Key_Escape) {
    btCancelarClick();
    return true;
  }
  return false;
}

bool TForPedido::RecuperaPedido(int n) {
  core::TWinPdv& w = *core::WinPdv;
  const TabelasVenda& tb = Tabelas();
  bde::TTable* ven = tb.TbVenPdv;
  bde::TTable* msp = tb.TbMspPdv;
  bde::TTable* tmp = tb.TbTmpPdv;
  if (n <= 0 || !ven || !msp || !tmp || !tb.TbIte) {
    vcl::ShowMessage(kInvalido);
    return false;
  }
  // The order typed, whatever row the tables stand on. A "G" header is a
  // recording in progress somewhere, a "C" one a cancelled coupon.
  ven->Refresh();
  ven->SetIndexFieldNames("PED_MSA");
  if (!ven->Locate("PED_MSA", Inteiro(n)) || ven->FieldByName("STA_MSA")->AsString() != "L") {
    vcl::ShowMessage(kInvalido);
    return false;
  }
  // An order is received once.
  recording::TabelasVenda tabelas = tb;
  if (recording::PedidoRecebido(tabelas, n, w.NumeroCaixa)) {
    vcl::ShowMessage("Pedido " + std::to_string(n) + " já foi recebido.");
    return false;
  }
  // Held for this terminal from here to its receipt: no other till prints it.
  const int terminal = recording::NumeroTerminal(w.Terminal);
  const std::string recusa = recording::RetemPedido(tabelas, n, terminal, w.NumeroCaixa);
  if (!recusa.empty()) {
    vcl::ShowMessage(recusa);
    return false;
  }
  auto solta = [&] { recording::SoltaPedidos(tabelas, terminal); };
  if (!ven->Locate("PED_MSA", Inteiro(n))) {
    solta();
    vcl::ShowMessage(kInvalido);
    return false;
  }

  w.Venda.Pedido = n;
  w.Venda.Documento = static_cast<int>(ven->FieldByName("NNF_MSA")->AsInteger());
  w.Venda.Vendedor = static_cast<int>(ven->FieldByName("VEN_MSA")->AsInteger());
  w.Venda.Condicao = static_cast<int>(ven->FieldByName("CON_MSA")->AsInteger());
  w.Venda.Cliente = static_cast<int>(ven->FieldByName("CLI_MSA")->AsInteger());
  w.Venda.DescontoItens = 0;
  // Refused above when anything of it was received.
  w.Venda.RecebidoPedido = 0;
  // The document of the recalled sale takes its CFOP, série and model from
  // the order's condition.
  tela_.CarregaCondicaoVenda();

  bde::TTable& ite = *tb.TbIte;
  ite.SetIndexFieldNames("CDI_ITE");
  const bool impressora = w.Ecf.Ativa && w.Ecf.EmUso;
  std::vector<int64_t> linhas;  // this recall's rows, removed if it stops part-way
  const int listaAntes = tela_.LinhasItens();
  double total = 0;
  bool ok = true;
  // The sale's coupon opens before the first item; one this recall opened
  // is aborted when it stops part-way, so the next try opens a new one.
  bool abriuCupom = false;
  if (impressora && !tela_.Cupom().Aberto()) {
    if (!tela_.AbreCupomVenda()) {
      w.Venda.Pedido = 0;
      solta();
      return false;
    }
    abriuCupom = true;
  }
  msp->Refresh();
  msp->SetIndexFieldNames("PED_MSP");
  msp->SetRange({Inteiro(n)}, {Inteiro(n)});
  try {
    for (msp->First(); ok && !msp->Eof(); msp->Next()) {
      const std::string item = msp->FieldByName("COD_MSP")->AsString();
      const double vlr = msp->FieldByName("VLR_MSP")->AsFloat();
      const double qtd = msp->FieldByName("QTD_MSP")->AsFloat();
      const double des = msp->FieldByName("DES_MSP")->AsFloat();
      const double bruto = vlr * qtd;
      const double desconto = recording::TArredondamento::Arredonda(2, bruto * des / 100);
      // Gross less the rounded discount, as the printer counts the line.
      const double linha = recording::TArredondamento::Arredonda(2, bruto - desconto);
      const bool achou = ite.Locate("CDI_ITE", bde::Variant(item));
      w.Venda.ItemAtual = rtl::Copy(item, 1, 13);
      w.Venda.ModeloTributario = achou ? static_cast<int>(ite.FieldByName("MTC_ITE")->AsInteger()) : 0;
      int numeroCupom = 0;
      const std::string tributacao = impressora ? tela_.CodigoTributacaoItem().substr(0, 5) : std::string();
      if (impressora) {
        ItemFiscal f{achou ? ite.FieldByName("CDI_ITE")->AsString() : item,
                     achou ? ite.FieldByName("NOM_ITE")->AsString() : std::string(),
                     tributacao,
                     achou ? ite.FieldByName("UNI_ITE")->AsString() : std::string(),
                     qtd,
                     vlr,
                     linha,
                     desconto};
        // Through the sale's coupon: an item whose answer was lost is judged
        // by the printer, never taken for refused while it stands there.
        if (!tela_.Cupom().VendeItem(f, numeroCupom)) {
          ok = false;
          break;
        }
      }
      tmp->Append();
      tmp->FieldByName("STA_TMP")->SetAsInteger(kItemPedido);
      tmp->FieldByName("FLG_TMP")->SetAsInteger(1);
      tmp->FieldByName("ITE_TMP")->SetAsString(item);
      tmp->FieldByName("VUN_TMP")->SetAsFloat(vlr);
      tmp->FieldByName("VDE_TMP")->SetAsFloat(desconto);
      tmp->FieldByName("QTD_TMP")->SetAsFloat(qtd);
      tmp->FieldByName("VTO_TMP")->SetAsFloat(linha);
      tmp->FieldByName("MTE_TMP")->SetAsInteger(w.Venda.ModeloTributario);
      if (numeroCupom > 0) tmp->FieldByName("NIC_TMP")->SetAsInteger(numeroCupom);
      tmp->FieldByName("TTR_TMP")->SetAsString(tributacao);
      tmp->Post();
      const int64_t seq = tmp->FieldByName("SEQ_TMP")->AsInteger();
      linhas.push_back(seq);
      total += linha;
      tela_.AdicionaLinha(achou ? ite.FieldByName("NOM_ITE")->AsString() : item, vlr, desconto, qtd, linha, seq,
                          tmp->RecNo(), "", "");
      if (desconto > 0) w.Venda.DescontoItens += desconto;
    }
  } catch (const std::exception&) {
    ok = false;
  }
  msp->CancelRange();
  if (!ok) {
    // Nothing of a recall that stopped part-way stays: a second try adds
    // every item once.
    if (tmp->State() != bde::TDataSetState::dsBrowse) tmp->Cancel();
    for (int64_t seq : linhas)
      if (tmp->Locate("SEQ_TMP", Inteiro(seq))) tmp->Delete();
    while (tela_.LinhasItens() > listaAntes) delete tela_.LMDListBox1->takeTopLevelItem(tela_.LinhasItens() - 1);
    // The aborted coupon gets its "C" header, as every cancelled one.
    if (abriuCupom) tela_.Cupom().Aborta(total);
    w.Venda.Total = 0;
    w.Venda.DescontoItens = 0;
    solta();
    return false;
  }

  w.Venda.RecebidoDinheiro = w.Venda.RecebidoCheque = w.Venda.RecebidoConvenio = w.Venda.RecebidoCartao =
      w.Venda.RecebidoPIX = rtl::Currency();
  w.LiberaPagamentos();
  w.Venda.Total = TotalVenda();

  tela_.LMDListBox1->update();
  tela_.Ed_Codigo->clear();
  std::string cliente = "Cliente : ", vendedor = "Vendedor : ";
  if (w.Venda.Cliente >= 1 && tb.TbCli && tb.TbCli->Locate("COD_CLI", Inteiro(w.Venda.Cliente)))
    cliente += tb.TbCli->FieldByName("NOM_CLI")->AsString();
  if (w.Venda.Vendedor >= 1 && tb.TbVen && tb.TbVen->Locate("COD_VEN", Inteiro(w.Venda.Vendedor)))
    vendedor += tb.TbVen->FieldByName("NOM_VEN")->AsString();
  tela_.slCliente->setText(QString::fromStdString(cliente));
  tela_.LMDSimpleLabel12->setText(QString::fromStdString(vendedor));
  tela_.PromocaoVisivel(false);
  tela_.Ed_PainelInferior->setText(
      QString::fromStdString("Pedido : " + std::to_string(n) + " Total : " + FormataValor(w.Venda.Total)));
  return true;
}

}  // namespace venda
