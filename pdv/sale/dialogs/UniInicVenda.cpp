/*
 * Collects the seller, payment condition and client at the start of a sale and stores their codes
 * in w_.Venda. Each edit shows the code while it is being entered and the row's name once
 * confirmed. Confirming runs the matching Localiza lookup and reads code and name from the table
 * row. Return confirms and moves on, and entering the next edit by other means confirms the
 * previous one silently; ConfirmaAoSair keeps a Return's confirmation from being repeated. OK
 * confirms again, writes the codes and sets the two labels.
 */
#include "pdv/sale/dialogs/UniInicVenda.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"

namespace venda {

namespace {

std::string Texto(const QLineEdit* e) { return rtl::Trim(e->text().toStdString()); }
// A code of zero or less shows as an empty edit.
QString Codigo(int c) { return c > 0 ? QString::number(c) : QString(); }

// The name an edit showed when its code was confirmed.
constexpr const char* kNomeConfirmado = "nomeConfirmado";

// What a confirmation looks up: the text typed, or the code while the edit
// still shows the name confirmed for it, since two rows may share a name.
std::string Procura(const QLineEdit* e, int codigo) {
  const QVariant nome = e->property(kNomeConfirmado);
  // Example: with seller 7 confirmed as "ANA" and the edit still reading "ANA", the lookup uses
  // "7". Once the operator types "ANA S", the text itself is looked up.
  if (codigo > 0 && nome.isValid() && !e->text().isEmpty() && e->text() == nome.toString())
    return std::to_string(codigo);
  return Texto(e);
}

}  // namespace

TForInicVenda::TForInicVenda(core::TWinPdv& w, QLabel* vendedor, QLabel* cliente, QWidget* parent)
    : QDialog(parent), w_(w), lbVendedor_(vendedor), lbCliente_(cliente) {
  setObjectName("ForInicVenda");
  setWindowTitle(QString::fromUtf8("Início da Venda"));
  auto* raiz = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  auto edit = [this](const char* nome) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    // Focus and key events of every edit and button pass through eventFilter.
    e->installEventFilter(this);
    return e;
  };
  Ed_Vendedor = edit("Ed_Vendedor");
  Ed_Condicao = edit("Ed_Condicao");
  Ed_Cliente = edit("Ed_Cliente");
  f->addRow("Vendedor:", Ed_Vendedor);
  f->addRow("Cond. Pagto:", Ed_Condicao);
  f->addRow("Cliente:", Ed_Cliente);
  raiz->addLayout(f);
  auto* botoes = new QHBoxLayout;
  auto botao = [&](const char* nome, const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->installEventFilter(this);
    botoes->addWidget(b);
    return b;
  };
  btOk = botao("btOk", "OK");
  btDados = botao("btDados", "Nova Seleção");
  btCancela = botao("btCancela", "Cancela");
  raiz->addLayout(botoes);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btDados, &QPushButton::clicked, this, [this] { btDadosClick(); });
  connect(btCancela, &QPushButton::clicked, this, [this] { btCancelaClick(); });
  setTabOrder(Ed_Vendedor, Ed_Condicao);
  setTabOrder(Ed_Condicao, Ed_Cliente);
}

void TForInicVenda::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window the window system maps again (restored, back from another
  // desktop) keeps the codes the operator chose.
  if (!e->spontaneous()) FormActivate();
}

void TForInicVenda::FormActivate() {
  // Runs on every show made by the program, so a reused dialog starts again from w_.Venda.
  ConfirmaAoSair = true;
  Vendedor = w_.Venda.Vendedor;
  Condicao = w_.Venda.Condicao;
  Cliente = w_.Venda.Cliente;
  Ed_Vendedor->setText(Codigo(Vendedor));
  Ed_Condicao->setText(Codigo(Condicao));
  // The client edit starts empty, though Cliente keeps the stored code; entering the edit writes
  // that code back.
  Ed_Cliente->clear();
  if (lbVendedor_) lbVendedor_->setText("Vendedor : ");
  Ed_Vendedor->setFocus();
}

// On every close, the label first shows the seller edit's raw text; btOkClick replaces it with the
// name afterwards.
void TForInicVenda::done(int r) {
  if (lbVendedor_) lbVendedor_->setText("Vendedor : " + Ed_Vendedor->text());
  QDialog::done(r);
}

bool TForInicVenda::Confirma(QLineEdit* e, int& codigo, bool achou, bde::TTable* t, const char* campoCodigo,
                             const char* campoNome, QLineEdit* proximo) {
  // A failed lookup clears the code and the confirmed name, then puts focus back on the edit with
  // its text selected.
  if (!achou || !t) {
    codigo = 0;
    e->setProperty(kNomeConfirmado, QVariant());
    e->setFocus();
    e->selectAll();
    return false;
  }
  // Code and name come from the row t stands on after the lookup. The name shown is remembered so
  // that Procura can use the code later.
  codigo = static_cast<int>(t->FieldByName(campoCodigo)->AsInteger());
  e->setText(QString::fromStdString(t->FieldByName(campoNome)->AsString()));
  e->setProperty(kNomeConfirmado, e->text());
  if (proximo) proximo->setFocus();
  return true;
}

bool TForInicVenda::ConfirmaVendedor(bool permiteSelecao, bool avanca) {
  // permiteSelecao goes straight to the lookup: Return passes true, while the confirmations on
  // entering and on OK pass false.
  return Confirma(Ed_Vendedor, Vendedor, LocalizaVendedor(Procura(Ed_Vendedor, Vendedor), permiteSelecao),
                  Tabelas().TbVen, "COD_VEN", "NOM_VEN", avanca ? Ed_Condicao : nullptr);
}

bool TForInicVenda::ConfirmaCondicao(bool permiteSelecao, bool avanca) {
  return Confirma(Ed_Condicao, Condicao, LocalizaCondicao(Procura(Ed_Condicao, Condicao), permiteSelecao),
                  Tabelas().TbCond, "COD_CON", "NOM_CON", avanca ? Ed_Cliente : nullptr);
}

bool TForInicVenda::ConfirmaCliente(bool permiteSelecao, bool avanca) {
  return Confirma(Ed_Cliente, Cliente, LocalizaCliente(Procura(Ed_Cliente, Cliente), permiteSelecao), Tabelas().TbCli,
                  "COD_CLI", "NOM_CLI", nullptr);
  (void)avanca;  // the client is the last field
}

// Entering an edit first confirms the one before it, unless a Return just did so (ConfirmaAoSair
// false). It then replaces the name with the stored code for editing; entering the seller edit
// confirms nothing.
void TForInicVenda::Entra(QLineEdit* e) {
  if (e == Ed_Vendedor) {
    ConfirmaAoSair = true;
    if (Vendedor > 0) Ed_Vendedor->setText(QString::number(Vendedor));
  } else if (e == Ed_Condicao) {
    if (ConfirmaAoSair)
      ConfirmaVendedor(false, false);
    else
      ConfirmaAoSair = true;
    if (Condicao > 0) Ed_Condicao->setText(QString::number(Condicao));
  } else if (e == Ed_Cliente) {
    if (ConfirmaAoSair)
      ConfirmaCondicao(false, false);
    else
      ConfirmaAoSair = true;
    if (Cliente > 0) Ed_Cliente->setText(QString::number(Cliente));
  }
}

void TForInicVenda::btOkClick() {
  // An empty seller makes OK do nothing, with no message.
  if (Texto(Ed_Vendedor).empty()) return;
  if (!ConfirmaVendedor(false, false)) return;
  // The client and condition are checked only when typed; an empty one keeps its last code.
  if (!Texto(Ed_Cliente).empty() && !ConfirmaCliente(false, false)) return;
  if (!Texto(Ed_Condicao).empty() && !ConfirmaCondicao(false, false)) return;
  // w_.Venda changes only after every check has passed.
  w_.Venda.Condicao = Condicao;
  w_.Venda.Vendedor = Vendedor;
  w_.Venda.Cliente = Cliente;
  const TabelasVenda& tb = Tabelas();
  std::string vendedor = "Vendedor : ", cliente = "Cliente : ";
  // Locate moves each table's cursor. A code that is not found leaves just the prefix on the
  // label.
  if (tb.TbVen && Vendedor > 0 && tb.TbVen->Locate("COD_VEN", bde::Variant(int64_t{Vendedor})))
    vendedor += tb.TbVen->FieldByName("NOM_VEN")->AsString();
  if (tb.TbCli && Cliente > 0 && tb.TbCli->Locate("COD_CLI", bde::Variant(int64_t{Cliente})))
    cliente += tb.TbCli->FieldByName("NOM_CLI")->AsString();
  accept();
  // After the close, which writes the edit's text.
  if (lbVendedor_) lbVendedor_->setText(QString::fromStdString(vendedor));
  if (lbCliente_) lbCliente_->setText(QString::fromStdString(cliente));
}

void TForInicVenda::btCancelaClick() {
  w_.CodigoDialogo = core::dlgCancelado;
  reject();
}

// The codes are kept; only focus and selection change.
void TForInicVenda::btDadosClick() {
  Ed_Vendedor->setFocus();
  Ed_Vendedor->selectAll();
}

bool TForInicVenda::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    // The window coming back (a message box or the pick list closed, another
    // window left) is no entering: what was typed stays.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
    if (auto* ed = qobject_cast<QLineEdit*>(alvo)) Entra(ed);
    return false;
  }
  if (e->type() != QEvent::KeyPress) return false;
  const int tecla = static_cast<QKeyEvent*>(e)->key();
  const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
  if (tecla == Qt::Key_Escape) {
    btCancelaClick();
    return true;
  }
  // Return on OK or Nova Seleção runs that button's handler here.
  if (alvo == btOk || alvo == btDados) {
    if (!enter) return false;
    alvo == btOk ? btOkClick() : btDadosClick();
    return true;
  }
  if (alvo == btCancela) return false;
  // Up in the second or third edit moves back; in the seller edit it passes through.
  if (tecla == Qt::Key_Up && (alvo == Ed_Condicao || alvo == Ed_Cliente)) {
    focusNextPrevChild(false);
    return true;
  }
  if (!enter) return false;
  if (alvo == Ed_Vendedor) {
    ConfirmaVendedor(true, true);
  } else if (alvo == Ed_Condicao) {
    ConfirmaCondicao(true, true);
  } else if (alvo == Ed_Cliente) {
    // The history of the sale follows the condition row the table stands on.
    bde::TTable* cond = Tabelas().TbCond;
    // The history is 0 when the client is not confirmed or the condition table is missing.
    w_.Venda.Historico =
        ConfirmaCliente(true, false) && cond ? static_cast<int>(cond->FieldByName("CFN_CON")->AsInteger()) : 0;
  } else {
    return false;
  }
  // Cleared after a handled Return. The next Entra then skips confirming the edit before it and
  // sets the flag again.
  ConfirmaAoSair = false;
  return true;
}

}  // namespace venda
