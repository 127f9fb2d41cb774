/*
 * Runs the dialog that switches the sale screen between direct sale, order entry, price enquiry
 * and cash desk. Showing the dialog from code marks the current mode and disables Aplicar until a
 * radio is clicked. Applying asks PermiteMudarModo, then AplicaModo closes the old mode's tables,
 * sets w_.Modo, loads or frees the fiscal printer library and opens the new mode's groups.
 * btAplicarClick then saves the mode group to the ini file, refreshes the screen's TbVenPdv and
 * TbMspPdv and adapts the screen. The dialog always closes through reject(), so callers learn of a
 * change from ModoAplicado.
 */
#include "pdv/core/UniF6.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/status.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"

namespace core {

TForF6::TForF6(TWinPdv& w, AmbienteModo ambiente, QWidget* parent)
    : QDialog(parent), w_(w), ambiente_(std::move(ambiente)) {
  setObjectName("ForF6");
  setWindowTitle("Modo de Operação");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  gbOpcaoOperacao = new QGroupBox(this);
  gbOpcaoOperacao->setObjectName("gbOpcaoOperacao");
  auto* opcoes = new QVBoxLayout(gbOpcaoOperacao);
  const auto radio = [&](QRadioButton*& rb, const char* nome, const char* texto) {
    rb = new QRadioButton(texto, gbOpcaoOperacao);
    rb->setObjectName(nome);
    opcoes->addWidget(rb);
    // All four radios share one slot: clicking any of them only enables Aplicar.
    connect(rb, &QRadioButton::clicked, this, &TForF6::rbVendaDiretaClick);
  };
  radio(rbVendaDireta, "rbVendaDireta", "Venda Direta");
  radio(rbPedido, "rbPedido", "Pedido");
  radio(rbConsulta, "rbConsulta", "Consulta");
  radio(rbCaixa, "rbCaixa", "Caixa");
  gbOperacao = new QGroupBox(this);
  gbOperacao->setObjectName("gbOperacao");
  auto* botoes = new QHBoxLayout(gbOperacao);
  const auto botao = [&](QPushButton*& b, const char* nome, const char* texto) {
    b = new QPushButton(texto, gbOperacao);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    botoes->addWidget(b);
  };
  botao(btAplicar, "btAplicar", "&Aplicar");
  botao(btOk, "btOk", "&OK");
  botao(btNovaRoredez, "btNovaRoredez", "&Nova Seleção");
  botao(btCancelar, "btCancelar", "&Cancelar");
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(gbOpcaoOperacao);
  raiz->addWidget(gbOperacao);
  connect(btAplicar, &QPushButton::clicked, this, &TForF6::btAplicarClick);
  connect(btOk, &QPushButton::clicked, this, &TForF6::btOkClick);
  connect(btNovaRoredez, &QPushButton::clicked, this, &TForF6::btNovaRoredezClick);
  connect(btCancelar, &QPushButton::clicked, this, &TForF6::btCancelarClick);

  teclas_ = new vcl::KeyRouter(this);
  teclas_->Cancela([this] { btCancelarClick(); });
  for (const char* nome : {"rbVendaDireta", "rbPedido", "rbConsulta", "rbCaixa"})
    teclas_->Caso(nome, Qt::Key_Return, [this] {
      (btAplicar->isEnabled() ? btAplicar : btOk)->setFocus();
      return true;
    });
}

TForF6::~TForF6() = default;

void TForF6::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Mapped again by the window system: the choice and the buttons stay.
  if (!e->spontaneous()) FormActivate();
}

void TForF6::FormActivate() {
  // Any mode not matched here falls back to the direct-sale radio.
  QRadioButton* atual = w_.Modo == modoConsulta ? rbConsulta
                        : w_.Modo == modoPedido ? rbPedido
                        : w_.Modo == modoCaixa  ? rbCaixa
                                                : rbVendaDireta;
  for (QRadioButton* rb : {rbVendaDireta, rbPedido, rbConsulta, rbCaixa}) {
    // An auto-exclusive radio that is checked cannot be unchecked directly, so exclusivity is
    // lifted around the clear.
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
  }
  // Outside this range of mode values no radio is checked and focus stays where it was.
  if (w_.Modo >= modoConsulta && w_.Modo <= modoCaixa) {
    atual->setChecked(true);
    atual->setFocus();
  }
  // "Aplicar" waits for a choice, so that OK without one saves nothing.
  for (QPushButton* b : {btOk, btNovaRoredez, btCancelar}) b->setEnabled(true);
  btAplicar->setEnabled(false);
}

void TForF6::rbVendaDiretaClick() { btAplicar->setEnabled(true); }

void TForF6::btNovaRoredezClick() {
  // Re-enables Cancelar and Aplicar after an apply had turned them off, so another mode can be
  // chosen.
  for (QPushButton* b : {btAplicar, btOk, btNovaRoredez, btCancelar}) b->setEnabled(true);
  for (QRadioButton* rb : {rbVendaDireta, rbPedido, rbConsulta, rbCaixa})
    if (rb->isChecked()) rb->setFocus();
}

bool TForF6::PermiteMudarModo(const std::string& nome) {
  if (w_.GravacaoLocal) {
    // Under local recording only the sale mode is restricted, and the open cash desk is not
    // checked.
    if (nome == "venda" && !w_.Ecf.Ativa) {
      vcl::ShowMessage("Modo LOCAL de gravação dos dados só permite modo de venda\r\ncom a Impressora Fiscal ativa");
      return false;
    }
    return true;
  }
  // Reached with an empty name when no radio is checked.
  if (nome.empty()) return false;
  if (w_.CaixaAberto) {
    vcl::ShowMessage(nome == "caixa" ? "Caixa deve estar fechada" : "Caixa deve estar fechado");
    return false;
  }
  return true;
}

bool TForF6::AplicaModo() {
  std::string nome;
  TModoOperacao modo = modoNenhum;
  if (rbVendaDireta->isChecked()) {
    nome = "Venda";
    modo = modoVenda;
  } else if (rbCaixa->isChecked()) {
    nome = "Caixa";
    modo = modoCaixa;
  } else if (rbConsulta->isChecked()) {
    nome = "Consulta";
    modo = modoConsulta;
  } else if (rbPedido->isChecked()) {
    nome = "Pedido";
    modo = modoPedido;
  }
  std::string minusculo = nome;
  for (char& c : minusculo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The old mode's number, as text, names the tables to close, so it is read before w_.Modo
  // changes.
  if (!PermiteMudarModo(minusculo) || modo == modoNenhum) return false;
  try {
    FechaTabelasForm(std::to_string(w_.Modo));
    w_.Modo = modo;
    // Price enquiry does without the fiscal printer; every other mode loads it.
    if (modo == modoConsulta) {
      if (ambiente_.LiberaECF) ambiente_.LiberaECF();
    } else if (Ganchos.CarregaECF) {
      Ganchos.CarregaECF();
    }
    if (ambiente_.AbreGrupos) ambiente_.AbreGrupos(modo);
    MostraStatus("");
  } catch (const std::exception& e) {
    // The old mode's tables are gone: the screen cannot go on.
    TrataErro("Erro na abertura das tabelas\r\nNão será possível prosseguir!", e);
    SolicitaFim();
    aplicado_ = false;
    reject();
    return false;
  }
  return true;
}

void TForF6::btAplicarClick() {
  if (!AplicaModo()) return;
  aplicado_ = true;
  GravaPdvIni(GrupoPdvIni::Modo, w_);
  if (TabEmpresa) {
    w_.TbVenPdv = TabEmpresa->Tabela("TbVenPdv");
    w_.TbMspPdv = TabEmpresa->Tabela("TbMspPdv");
  }
  // With Aplicar and Cancelar off, the dialog is left through OK, which ends in btCancelarClick's
  // reject().
  btOk->setFocus();
  btAplicar->setEnabled(false);
  btCancelar->setEnabled(false);
  if (ambiente_.AdaptaTela) ambiente_.AdaptaTela();
}

void TForF6::btOkClick() {
  if (btAplicar->isEnabled()) {
    btAplicarClick();
    // Aplicar still enabled means AplicaModo refused the change, so the dialog stays open for
    // another choice.
    if (btAplicar->isEnabled()) {
      btAplicar->setEnabled(true);
      btCancelar->setEnabled(true);
      return;
    }
  }
  btCancelarClick();
}

void TForF6::btCancelarClick() {
  // Turned off first so that a later btOkClick does not apply again.
  btAplicar->setEnabled(false);
  QDialog::reject();
}

}  // namespace core
