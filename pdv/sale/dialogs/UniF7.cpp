/*
 * Edits the fiscal printer settings held in core::ParamGerais. The first show loads the boxes and
 * the port combo from those settings, and while it loads, carregando_ keeps the change handlers
 * from marking anything. Each control the operator changes sets its own flag and enables Aplicar.
 * Aplicar writes only the flagged values back, then saves the printer group through
 * core::GravaPdvIni. OK applies first whenever Aplicar is enabled, so loading and then pressing OK
 * still saves.
 */
#include "pdv/sale/dialogs/UniF7.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pdv/core/parametros.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/key_router.h"

namespace venda {

namespace {
// Ports offered in the combo. The combo is editable, so any other text can be typed. Item 0 is the
// one from which Up leaves the combo.
const char* const kPortas[] = {"DEFAULT", "COM1", "COM2", "COM3", "COM4", "USB"};
}

TForF7::TForF7(QWidget* parent) : QDialog(parent) {
  setObjectName("ForF7");
  setWindowTitle("Ajustes Impressora");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  resize(544, 305);
  auto caixa = [this](const char* nome, const char* texto) {
    auto* c = new QCheckBox(QString::fromUtf8(texto), this);
    c->setObjectName(nome);
    return c;
  };
  CheckBox1 = caixa("CheckBox1", "Utilizar Impressora Fiscal");
  Cb_Conf_Porta = caixa("Cb_Conf_Porta", "Confirmar porta da impressora na inicialização");
  Cb_Imp_Ped = caixa("Cb_Imp_Ped", "Impressão no Modo Pedido");
  // Always ticked and disabled here. FormActivate shows the stored value, but Aplicar never writes
  // it.
  Cb_Imp_Ped->setChecked(true);
  Cb_Imp_Ped->setEnabled(false);
  Cb_Horario_Verao = caixa("Cb_Horario_Verao", "Horário de Verão");
  Porta_Impressora = new QComboBox(this);
  Porta_Impressora->setObjectName("Porta_Impressora");
  Porta_Impressora->setEditable(true);
  for (const char* p : kPortas) Porta_Impressora->addItem(p);
  // Set before the handlers are connected, so it does not count as a change.
  Porta_Impressora->setCurrentText("COM2");
  auto botao = [this](const char* nome, const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
  };
  btAplicar = botao("btAplicar", "Aplicar");
  btOk = botao("btOk", "OK");
  btNovaRoredez = botao("btNovaRoredez", "Nova Seleção");
  btCancelar = botao("btCancelar", "Cancelar");

  auto* status = new QGroupBox("Status Impressora Fiscal", this);
  auto* ls = new QVBoxLayout(status);
  for (const char* t : {"Data Atual:", "Nº Impressora:", "Data Movimento:", "Nº Cupom Atual:"})
    ls->addWidget(new QLabel(QString::fromUtf8(t), status));
  auto* porta = new QHBoxLayout;
  porta->addWidget(new QLabel("Porta Impressora:", this));
  porta->addWidget(Porta_Impressora);
  auto* esquerda = new QVBoxLayout;
  for (QCheckBox* c : {CheckBox1, Cb_Conf_Porta, Cb_Imp_Ped, Cb_Horario_Verao}) esquerda->addWidget(c);
  esquerda->addLayout(porta);
  auto* topo = new QHBoxLayout;
  topo->addLayout(esquerda);
  topo->addWidget(status);
  auto* botoes = new QHBoxLayout;
  for (QPushButton* b : {btAplicar, btOk, btNovaRoredez, btCancelar}) botoes->addWidget(b);
  auto* raiz = new QVBoxLayout(this);
  raiz->addLayout(topo);
  raiz->addLayout(botoes);

  // Builds a handler that flags one member, bound by reference. The carregando_ guard matters for
  // the combo: currentTextChanged also fires when FormActivate sets the port, while
  // QCheckBox::clicked fires only on the user's clicks.
  auto muda = [this](bool& mudou) {
    return [this, &mudou] {
      if (carregando_) return;
      mudou = true;
      btAplicar->setEnabled(true);
    };
  };
  connect(CheckBox1, &QCheckBox::clicked, this, muda(mudouUsar_));
  connect(Cb_Conf_Porta, &QCheckBox::clicked, this, muda(mudouConfPorta_));
  connect(Cb_Horario_Verao, &QCheckBox::clicked, this, muda(mudouVerao_));
  connect(Porta_Impressora, &QComboBox::currentTextChanged, this, muda(mudouPorta_));
  connect(btAplicar, &QPushButton::clicked, this, &TForF7::btAplicarClick);
  connect(btOk, &QPushButton::clicked, this, &TForF7::btOkClick);
  connect(btNovaRoredez, &QPushButton::clicked, this, &TForF7::btNovaRoredezClick);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

  teclas_ = new vcl::KeyRouter(this);
  teclas_->Cancela([this] { reject(); });
  // Return on the last box goes to Aplicar when something is pending, otherwise to OK.
  teclas_->Caso("CB_HORARIO_VERAO", Qt::Key_Return, [this] {
    (btAplicar->isEnabled() ? btAplicar : btOk)->setFocus();
    return true;
  });
  for (const char* nome : {"CHECKBOX1", "CB_CONF_PORTA", "CB_IMP_PED", "PORTA_IMPRESSORA"})
    teclas_->Caso(nome, Qt::Key_Return, [this] {
      teclas_->Proximo();
      return true;
    });
  // Up on the first box is consumed and focus does not move.
  teclas_->Caso("CHECKBOX1", Qt::Key_Up, [] { return true; });
  for (const char* nome : {"CB_CONF_PORTA", "CB_IMP_PED", "CB_HORARIO_VERAO"})
    teclas_->Caso(nome, Qt::Key_Up, [this] {
      teclas_->Anterior();
      return true;
    });
  // The combo moves through its items until the first one is chosen.
  teclas_->Caso("PORTA_IMPRESSORA", Qt::Key_Up, [this] {
    if (Porta_Impressora->currentIndex() != 0) return false;
    teclas_->Anterior();
    return true;
  });
}

void TForF7::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // ativado_ makes the load happen once per dialog object, so showing it again keeps what is on
  // screen.
  if (!ativado_) {
    ativado_ = true;
    FormActivate();
  }
}

void TForF7::FormActivate() {
  const auto& g = core::ParamGerais;
  carregando_ = true;
  mudouUsar_ = mudouConfPorta_ = mudouVerao_ = mudouPorta_ = false;
  CheckBox1->setChecked(g.usar_ecf == "sim");
  Cb_Conf_Porta->setChecked(g.pega_porta == "sim");
  Cb_Imp_Ped->setChecked(g.imprimir_pedido == "sim");
  Cb_Horario_Verao->setChecked(g.HorarioVerao);
  // The stored port is uppercased and matched exactly against the uppercase list. For example,
  // "com1" becomes "COM1" and selects index 1; Aplicar stores it lowercased again.
  const std::string porta = rtl::UpperCase(g.porta_ecf);
  const int i =
      Porta_Impressora->findText(QString::fromStdString(porta), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // A port outside the list is shown as it is, not as the form's default.
  if (i >= 0)
    Porta_Impressora->setCurrentIndex(i);
  else
    Porta_Impressora->setCurrentText(QString::fromStdString(porta));
  carregando_ = false;
  // Enabled after every load, so OK writes even when nothing was touched. The flags, all false at
  // this point, keep the stored values unchanged.
  btAplicar->setEnabled(true);
}

void TForF7::btAplicarClick() {
  // What the boxes cannot show ("SIM" in capitals) and the order-mode box,
  // which no one can tick, keep their settings unless changed here.
  auto& g = core::ParamGerais;
  if (mudouUsar_) g.usar_ecf = CheckBox1->isChecked() ? "sim" : "nao";
  if (mudouConfPorta_) g.pega_porta = Cb_Conf_Porta->isChecked() ? "sim" : "nao";
  if (mudouVerao_) g.HorarioVerao = Cb_Horario_Verao->isChecked();
  // Lowercased and cut to 10 characters, so "COM2" is stored as "com2".
  if (mudouPorta_) g.porta_ecf = rtl::LowerCase(Porta_Impressora->currentText().toStdString()).substr(0, 10);
  // Cleared so that a second Aplicar rewrites none of these until the operator changes them again.
  mudouUsar_ = mudouConfPorta_ = mudouVerao_ = mudouPorta_ = false;
  // With no core::WinPdv, the new values stay in memory only.
  if (core::WinPdv) core::GravaPdvIni(core::GrupoPdvIni::Impressora, *core::WinPdv);
  btOk->setFocus();
  btAplicar->setEnabled(false);
}

void TForF7::btOkClick() {
  if (btAplicar->isEnabled()) btAplicarClick();
  accept();
}

// Nothing is reloaded: Aplicar is enabled again and focus returns to the first box.
void TForF7::btNovaRoredezClick() {
  btAplicar->setEnabled(true);
  CheckBox1->setFocus();
}

}  // namespace venda
