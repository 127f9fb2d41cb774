#include "pdv/sale/dialogs/UniF2.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/dialogs/campos_autorizacao.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/maiusculas.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"

namespace venda {

namespace {
// On a list line: the printer accepted its cancel. Kept with the line, so a
// retry after a failed write, in this dialog or another, writes only the row.
constexpr int kCanceladoNaImpressora = Qt::UserRole + 1;
}  // namespace

TForF2::TForF2(TForPri& tela, QWidget* parent) : QDialog(parent), tela_(tela) {
  setObjectName("ForF2");
  setWindowTitle("Cancela Item");
  // A small dialog of fixed size: no handle to resize it.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  pnItem = new QLabel(this);
  pnItem->setObjectName("pnItem");
  const CamposAutorizacao c = CriaCamposAutorizacao(this, "!99/99/9999;1;_", "!99:99:99;1;_");
  Ed_Data = c.Ed_Data;
  Ed_Hora = c.Ed_Hora;
  Ed_Operador = c.Ed_Operador;
  Ed_Senha = c.Ed_Senha;
  Ed_Numero = new QLineEdit(this);
  Ed_Numero->setObjectName("Ed_Numero");
  Maiusculas(Ed_Numero);
  BtOk = new QPushButton("OK", this);
  BtOk->setObjectName("BtOk");
  btDados = new QPushButton("Nova Seleção", this);
  btDados->setObjectName("btDados");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  for (QPushButton* b : {BtOk, btDados, btCancelar}) b->setAutoDefault(false);
  QFormLayout* campos = c.Layout;
  campos->addRow("Número:", Ed_Numero);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(BtOk);
  botoes->addWidget(btDados);
  botoes->addWidget(btCancelar);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(pnItem);
  raiz->addLayout(campos);
  raiz->addLayout(botoes);
  connect(BtOk, &QPushButton::clicked, this, &TForF2::BtOkClick);
  connect(btDados, &QPushButton::clicked, this, &TForF2::btDadosClick);
  connect(btCancelar, &QPushButton::clicked, this, &TForF2::btCancelarClick);
  // A typed number moves the selection to the line that shows it.
  connect(Ed_Numero, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (QTreeWidgetItem* l = LinhaDoNumero(rtl::StrToIntDef(rtl::Trim(t.toStdString()), 0))) Seleciona(l);
  });
  auto* teclas = new vcl::KeyRouter(this);
  teclas->Cancela([this] { btCancelarClick(); });
  teclas->Caso("ED_NUMERO", Qt::Key_Return, [this] {
    BtOk->click();
    return true;
  });
  for (const char* nome : {"BTDADOS", "BTCANCELAR"})
    teclas->Caso(nome, Qt::Key_Return, [this, nome] {
      if (std::string(nome) == "BTDADOS")
        btDadosClick();
      else if (btCancelar->isEnabled())
        btCancelarClick();
      return true;
    });
}

void TForF2::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window the window system maps again (restored, back from another
  // desktop) keeps the operator who is authorising and the line chosen.
  if (e->spontaneous()) return;
  FormActivate();
  Ed_Senha->setFocus();
}

void TForF2::FormActivate() {
  Ed_Data->SetText(rtl::FormatDateTime("dd/mm/yyyy", rtl::Now()));
  Ed_Hora->SetText(rtl::FormatDateTime("hh:nn:ss", rtl::Now()));
  Ed_Operador->setText(QString::fromStdString(core::OperadorLogado.Nome));
  QTreeWidgetItem* l = tela_.LMDListBox1->currentItem();
  if (!l) l = tela_.LMDListBox1->topLevelItem(0);
  if (l) Seleciona(l);
  for (QPushButton* b : {BtOk, btDados, btCancelar}) b->setEnabled(true);
}

void TForF2::Seleciona(QTreeWidgetItem* linha) {
  tela_.LMDListBox1->setCurrentItem(linha);
  linha->setSelected(true);
  if (Ed_Numero->text() != linha->text(0)) Ed_Numero->setText(linha->text(0));
  pnItem->setText(linha->text(1));
}

void TForF2::btDadosClick() {
  btCancelar->setEnabled(false);
  Ed_Data->setFocus();
  Ed_Data->selectAll();
}

void TForF2::btCancelarClick() {
  Ed_Data->setFocus();
  QDialog::reject();
}

QTreeWidgetItem* TForF2::LinhaDoNumero(int n) const {
  if (n <= 0) return nullptr;
  bde::TTable* tmp = Tabelas().TbTmpPdv;
  QTreeWidget* lista = tela_.LMDListBox1;
  for (int i = 0; i < lista->topLevelItemCount(); ++i) {
    QTreeWidgetItem* l = lista->topLevelItem(i);
    if (l->text(0).toInt() != n) continue;
    // The row behind the line must still be a live item line.
    if (!tmp || !tmp->Locate("SEQ_TMP", bde::Variant(int64_t{tela_.SequenciaLinha(i)}))) return nullptr;
    const int status = static_cast<int>(tmp->FieldByName("STA_TMP")->AsInteger());
    return (status == 4 || status == 5 || status == 8) ? l : nullptr;
  }
  return nullptr;
}

void TForF2::BtOkClick() {
  if (!ConfereOperador(Ed_Operador, Ed_Senha)) return;
  QTreeWidgetItem* linha = LinhaDoNumero(rtl::StrToIntDef(rtl::Trim(Ed_Numero->text().toStdString()), 0));
  if (!linha) {
    vcl::MessageDlg("Número inválido!", vcl::DlgType::Information, vcl::DlgButtons::OK);
    Ed_Numero->setFocus();
    return;
  }
  Seleciona(linha);
  if (vcl::MessageDlg(
          "Confirma cancelar item [" + linha->text(0).toStdString() + "] " + linha->text(1).toStdString() + " ?",
          vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes) {
    Ed_Data->setFocus();
    QDialog::reject();
    return;
  }
  if (!Cancela(linha)) return;
  RegistraAutorizacao("Cancela Item [" + linha->text(0).toStdString() + "]", Ed_Operador);
  // The list line goes; the message line shows the first live line's item.
  delete linha;
  QTreeWidget* lista = tela_.LMDListBox1;
  if (lista->topLevelItemCount() > 0) lista->setCurrentItem(lista->topLevelItem(0));
  if (lista->topLevelItemCount() == 0) {
    tela_.Ed_Codigo->clear();
    tela_.Ed_PainelInferior->clear();
    tela_.AtualizaTotalItem(false);
  } else {
    tela_.Ed_PainelInferior->setText(lista->topLevelItem(0)->text(1));
  }
  lista->repaint();
  Ed_Data->setFocus();
  accept();
}

bool TForF2::Cancela(QTreeWidgetItem* linha) {
  core::TWinPdv& w = *core::WinPdv;
  bde::TTable& tmp = *Tabelas().TbTmpPdv;
  const int64_t seq = tela_.SequenciaLinha(tela_.LMDListBox1->indexOfTopLevelItem(linha));
  if (!tmp.Locate("SEQ_TMP", bde::Variant(seq))) return false;
  const int cupom = static_cast<int>(tmp.FieldByName("NIC_TMP")->AsInteger());
  const double valor = tmp.FieldByName("VTO_TMP")->AsFloat();
  // The coupon first, by the item's own number there; a refusal changes nothing.
  if (w.Ecf.Ativa && w.Ecf.EmUso && cupom > 0 && !linha->data(0, kCanceladoNaImpressora).toBool()) {
    // A cancel whose answer was lost may have been carried out: the coupon
    // tells, and a second cancel of the item would be refused.
    if (!tela_.Cupom().CancelaItem(cupom, tmp.FieldByName("ITE_TMP")->AsString(), linha->text(1).toStdString(),
                                   tmp.FieldByName("TTR_TMP")->AsString(), valor, TotalVenda()))
      return false;
    linha->setData(0, kCanceladoNaImpressora, true);
  }
  if (!CancelaLinhaVenda(tmp, Tabelas().TbSit, seq)) return false;
  w.Venda.ItensCancelados = SomaValores(w.Venda.ItensCancelados, valor);
  return true;
}

}  // namespace venda
