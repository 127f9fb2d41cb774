/*
 * A dialog shown after a session that did not end cleanly: it shows the session's start text,
 * explains the risk and offers four radio choices. Ok maps the choice onto ModoVerificacao and
 * continua_, and every way of closing goes through done, which calls FormClose once; FormClose
 * asks for the program's end through SolicitaFim unless the choice lets it go on. The form filters
 * the keys of all its controls: Enter presses Ok, Esc rejects, and printable characters are
 * swallowed.
 */
#include "pdv/core/Uniliberar.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "pdv/core/programa.h"

namespace core {

TForLiberar::TForLiberar(const std::string& inicioSessao, QWidget* parent) : QDialog(parent) {
  setObjectName("ForLiberar");
  setWindowTitle(QString::fromUtf8("Sistema não encerrado corretamente"));
  // The close box rejects like Esc, so it also leads to SolicitaFim.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* atencao = new QLabel(QString::fromUtf8("ATENÇÃO:"), this);
  QFont negrito = atencao->font();
  negrito.setBold(true);
  atencao->setFont(negrito);
  layout->addWidget(atencao);
  lb_encerrado = new QLabel(this);
  lb_encerrado->setObjectName("lb_encerrado");
  lb_encerrado->setText(QString::fromUtf8("O sistema não foi encerrado corretamente na sessão iniciada em ") +
                        QString::fromUtf8(inicioSessao.c_str()));
  layout->addWidget(lb_encerrado);
  for (const char* texto : {"Caso isto aconteça com freqüência, verifique se seu equipamento está em condições "
                            "adequadas de uso (instalação do Windows,  rede local, rede elétrica) e certifique-se de "
                            "encerrar o sistema pela opção Arquivos / Sair.\r\n",
                            "É recomendável que se faça uma verificação de integridade dos arquivos do sistema. Para "
                            "isto, feche todos os aplicativos que estejam em execução e peça para todos os usuários "
                            "que estejam no sistema abandoná-lo.",
                            "O que deseja fazer?"}) {
    auto* l = new QLabel(QString::fromUtf8(texto), this);
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  auto* grupo = new QGroupBox(this);
  grupo->setObjectName("Rd_Liberar");
  auto* gl = new QVBoxLayout(grupo);
  Rd_Liberar = new QButtonGroup(this);
  const char* opcoes[] = {"&Verificar arquivos e Entrar ", "Verificar arquivos e &Abandonar",
                          "&Entrar sem verificar arquivos", "&Encerrar execução"};
  // Button ids 0 to 3 follow the order of the texts; btOkClick maps the choice by these ids.
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(opcoes[i]), grupo);
    Rd_Liberar->addButton(b, i);
    gl->addWidget(b);
  }
  // The first choice starts checked, and showEvent gives it the focus.
  Rd_Liberar->button(0)->setChecked(true);
  layout->addWidget(grupo);
  btOk = new QPushButton(QString::fromUtf8("&Ok"), this);
  btOk->setObjectName("btOk");
  btOk->setAutoDefault(false);
  layout->addWidget(btOk, 0, Qt::AlignHCenter);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  // Key preview: the form sees every key before its controls.
  installEventFilter(this);
  // The filter covers only the children that exist at this point, which are all those built above.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TForLiberar::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (auto* b = Rd_Liberar->checkedButton()) b->setFocus();
}

void TForLiberar::btOkClick() {
  continua_ = true;
  // Id 0 gives mode 1, id 1 mode 2, id 2 mode 0; id 3 (Encerrar) or none leaves continua_ false,
  // so the accept that follows still ends the program.
  switch (Rd_Liberar->checkedId()) {
    case 0:
      ModoVerificacao = 1;
      break;
    case 1:
      ModoVerificacao = 2;
      break;
    case 2:
      ModoVerificacao = 0;
      break;
    default:
      continua_ = false;
      break;
  }
  accept();
}

bool TForLiberar::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Setting continua_ here changes nothing that btOkClick does not set again.
      continua_ = true;
      btOk->click();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    // Characters do nothing else; arrows still move among the choices.
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
  }
  return QDialog::eventFilter(alvo, e);
}

void TForLiberar::done(int r) {
  // FormClose runs before the base done; fechado_ makes a second done a no-op.
  FormClose();
  QDialog::done(r);
}

void TForLiberar::FormClose() {
  if (fechado_) return;
  fechado_ = true;
  // Esc, the close box and choice 3 all leave continua_ false and request the end.
  if (!continua_) SolicitaFim();
}

}  // namespace core
