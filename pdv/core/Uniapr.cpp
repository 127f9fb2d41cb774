/*
 * The operator login of the point of sale. It lists the operators, checks the typed password,
 * holds the operator's log row for the session, opens the operator's company folders and tables
 * and then calls the sale screen. BtSen1Click runs these steps in that order. A failure after the
 * row is held goes back through DevolveLogin, which gives the row up and shows the password bar
 * again. The global ForApr points at the live form, and the constructor routes the login's status
 * texts to its Barra label. While Barra shows text the form refuses to close. F1 to F12 are
 * filtered from the first show until the form closes.
 */
#include "pdv/core/Uniapr.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "interfaces/tavro.h"
#include "pdv/core/Univerresult.h"
#include "pdv/core/autorizacao.h"
#include "pdv/core/caminhos.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/status.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/errors.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/password_edit.h"

namespace core {

// Set by the constructor and cleared by the destructor. StatusNoLogin does nothing while it is
// null.
TForApr* ForApr = nullptr;

namespace {
// Painted at once when work starts and ends, else a few times a second: the
// transfer shows a text per item it moves.
void StatusNoLogin(const std::string& texto) {
  // Shared by every call: the time of the last paint, which StatusNaVez checks and updates.
  static std::chrono::steady_clock::time_point pintado;
  if (!ForApr) return;
  // An empty bar means a run of work is starting, and an empty text means it is ending. Either one
  // forces a paint.
  const bool comeca = ForApr->Barra->text().isEmpty();
  const bool pinta = StatusNaVez(pintado, comeca || texto.empty());
  // A label's text is laid out as it is set: a run's texts that are never
  // painted (a transfer's one per item) cost nothing.
  if (!pinta && StatusNuncaVisto(texto)) return;
  ForApr->Barra->setText(QString::fromUtf8(texto.c_str()));
  // setText only schedules an update. repaint draws now, while the caller keeps the event loop
  // busy with its work.
  if (pinta) ForApr->Barra->repaint();
}

// The login's message filter: F1 to F12 do nothing while it is in force.
bool FiltraTeclas(QObject*, QKeyEvent* e) {
  // True swallows the key press. Every other key and event passes through.
  return e->type() == QEvent::KeyPress && e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12;
}

std::string Texto(const QString& s) { return s.toUtf8().toStdString(); }
}  // namespace

TForApr::TForApr(QWidget* parent) : QWidget(parent) {
  setObjectName("ForApr");
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  setStyleSheet("background: white;");
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  Barra_Senha = new QWidget(this);
  Barra_Senha->setObjectName("Barra_Senha");
  auto* linha = new QHBoxLayout(Barra_Senha);
  linha->addWidget(new QLabel(QString::fromUtf8("Operador:"), Barra_Senha));
  Ed_Nome = new QComboBox(Barra_Senha);
  Ed_Nome->setObjectName("Ed_Nome");
  // Not editable, so the name sent to authentication is always one of the listed TbOpr names, or
  // empty when there are none.
  Ed_Nome->setEditable(false);
  linha->addWidget(Ed_Nome, 1);
  linha->addWidget(new QLabel(QString::fromUtf8("Senha:"), Barra_Senha));
  Ed_Senha = new vcl::TPasswordEdit(Barra_Senha);
  Ed_Senha->setObjectName("Ed_Senha");
  Ed_Senha->setMaxLength(8);
  linha->addWidget(Ed_Senha);
  BtSen1 = new QPushButton(QString::fromUtf8("&Ok"), Barra_Senha);
  BtSen1->setObjectName("BtSen1");
  BtSen2 = new QPushButton(QString::fromUtf8("&Cancela"), Barra_Senha);
  BtSen2->setObjectName("BtSen2");
  linha->addWidget(BtSen1);
  linha->addWidget(BtSen2);
  Barra_Senha->hide();
  layout->addWidget(Barra_Senha);
  Lb_Versao = new QLabel(QString::fromUtf8("0.00"), this);
  Lb_Versao->setObjectName("Lb_Versao");
  layout->addWidget(Lb_Versao, 0, Qt::AlignRight);
  Barra = new QLabel(this);
  Barra->setObjectName("Barra");
  Barra->setFrameShape(QFrame::Panel);
  // Lets a click on the status bar reach BarraClick through eventFilter.
  Barra->installEventFilter(this);
  layout->addWidget(Barra);
  resize(520, 300);
  connect(BtSen1, &QPushButton::clicked, this, [this] { BtSen1Click(); });
  connect(BtSen2, &QPushButton::clicked, this, [this] { BtSen2Click(); });
  // textEdited fires only for the user's typing, not for setText, so the upper-casing does not
  // re-enter itself. Typing "abc" leaves "ABC".
  connect(Ed_Senha, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString maiusculas = t.toUpper();
    if (maiusculas != t) Ed_Senha->setText(maiusculas);
  });
  Ed_Nome->installEventFilter(this);
  Ed_Senha->installEventFilter(this);
  ForApr = this;
  Ganchos.MostraStatusLogin = StatusNoLogin;
}

TForApr::~TForApr() {
  // Cleared only if this form is still the current one, so a newer form keeps its pointer and
  // hook.
  if (ForApr == this) {
    ForApr = nullptr;
    Ganchos.MostraStatusLogin = nullptr;
  }
}

void TForApr::showEvent(QShowEvent* e) {
  // Centred on the screen, whatever the window manager would choose.
  if (!ativado_)
    if (QScreen* tela = screen()) {
      QRect r = frameGeometry();
      r.moveCenter(tela->availableGeometry().center());
      move(r.topLeft());
    }
  QWidget::showEvent(e);
  if (!ativado_) FormActivate();
}

void TForApr::FormActivate() {
  ativado_ = true;
  vcl::KeyFilter::install(FiltraTeclas);
  // Starts at 1. SenhaIncorreta counts from here.
  tentativas_ = 1;  // counted per login form
}

void TForApr::PreparaLogin(const std::string& usuarioRede) {
  Lb_Versao->setText(QString::fromUtf8(VersaoPrograma.c_str()));
  Barra_Senha->show();
  bde::TTable& opr = TabPadroes->TbOpr;
  opr.Refresh();
  Ed_Nome->clear();
  Ed_Senha->clear();
  int selecionado = -1, posicao = 0;
  // Lists operators in table order. SameText compares case-insensitively, and a later match
  // overwrites an earlier one. With "ANA","Bia" and usuarioRede "bia", index 1 is chosen. With no
  // match the first row is chosen, or -1 on an empty list.
  for (opr.First(); !opr.Eof(); opr.Next(), ++posicao) {
    const std::string nome = opr.FieldByName("nom_opr")->AsString();
    Ed_Nome->addItem(QString::fromUtf8(nome.c_str()));
    if (rtl::SameText(nome, usuarioRede)) selecionado = posicao;
  }
  Ed_Nome->setCurrentIndex(selecionado >= 0 ? selecionado : (Ed_Nome->count() ? 0 : -1));
  // On a bare X screen nobody hands a window the keyboard and keys go where
  // the pointer is: the login takes it itself, as the sale screen does.
  raise();
  activateWindow();
  if (Ed_Senha->isVisible()) Ed_Senha->setFocus();
}

bool TForApr::LocalizaOperador(const std::string& nome, const std::string& senha) {
  // Located by name; the stored hash is compared here, never through a key.
  TabPadroes->TbOpr.SetIndexFieldNames("nom_opr;sen_opr");
  // BtSen1Click reads emp_opr, niv_opr, cod_opr and sen_opr from TbOpr's current row right after
  // this returns true.
  return AutenticaOperador(nome, senha);
}

void TForApr::SenhaIncorreta() {
  vcl::MessageDlg("A senha digitada está incorreta! Acesso negado.", vcl::DlgType::Information, vcl::DlgButtons::OK);
  Ed_Senha->clear();
  Ed_Senha->setFocus();
  // Pre-increment from 1: the first wrong password makes 2, the second 3, and the third makes 4.
  // So the third failure deletes the session log and asks the program to end.
  if (++tentativas_ > 3) {
    ApagaLogSessao();
    SolicitaFim();
  }
}

bool TForApr::BackupGeralEmAndamento() {
  // A lock file in the shared Tabelas folder marks a general backup in progress.
  if (!rtl::FileExists(DiretorioDados + "Tabelas/trava.bkp")) return false;
  vcl::MessageDlg("Arquivos Padrões em processo de Backup! Acesso negado.", vcl::DlgType::Information,
                  vcl::DlgButtons::OK);
  // Nothing was written yet: the next start is a clean one.
  ApagaLogSessao();
  Fecha();
  EncerraProcesso(1);
  return true;
}

bool TForApr::EmpresaPermitida(int empresa, int nivel, bool& achou) {
  // Zero means the operator has no company set. achou is left as the caller set it.
  if (empresa == 0) {
    vcl::MessageDlg(
        "Não existe empresa selecionada para este operador.\r\n"
        "Acesse o Sistema Vuzavudov e seleciona a empresa desejada!",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  bde::TTable& emp = TabPadroes->TbEmp;
  emp.SetIndexFieldNames("cod_emp");
  achou = emp.Locate("cod_emp", bde::Variant(int64_t{empresa}));
  // A company the operator's level does not reach refuses the login before
  // anything is locked or opened.
  if (achou && emp.FieldByName("niv_emp")->AsInteger() < nivel) {
    vcl::MessageDlg("Operador com Nível não permitido para acessar esta empresa, Selecione outra empresa!",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  return true;
}

bool TForApr::ReservaOperador(int codigo) {
  bde::TTable& log = TabPadroes->TbOprLog1;
  log.Refresh();
  // The row for this operator and "VOZ" is created if missing, so Edit always has a row to hold.
  if (!log.Locate("cod_opr;sis_opr", {bde::Variant(int64_t{codigo}), bde::Variant(std::string("VOZ"))})) {
    log.Append();
    log.FieldByName("cod_opr")->SetAsInteger(codigo);
    log.FieldByName("sis_opr")->SetAsString("VOZ");
    log.Post();
  }
  try {
    log.Edit();  // held for the whole session: one login per operator
  } catch (const bde::EDatabaseError&) {
    vcl::MessageDlg("Operador já está logado! Acesso negado.", vcl::DlgType::Information, vcl::DlgButtons::OK);
    Ed_Senha->clear();
    Ed_Nome->setFocus();
    return false;
  }
  log.FlushBuffers();
  TabPadroes->TbOprLog.Refresh();
  return true;
}

TForApr::AberturaEmpresa TForApr::AbreEmpresa(int empresa, bool achou) {
  if (!achou) {
    vcl::MessageDlg("Empresa selecionada não encontrada!\r\nSelecione outra para trabalho.", vcl::DlgType::Information,
                    vcl::DlgButtons::OK);
    return AberturaEmpresa::Indisponivel;
  }
  bde::TTable& emp = TabPadroes->TbEmp;
  const int central = static_cast<int>(emp.FieldByName("cen_emp")->AsInteger());
  // FormatFloat pads to three digits: company 7 gives ".../Tabelas/007". With no central company
  // (cen_emp 0), both paths are the company's own folder.
  const std::string pastaEmpresa = DiretorioDados + "Tabelas/" + rtl::FormatFloat("000", empresa);
  const std::string pastaCentral =
      central > 0 ? DiretorioDados + "Tabelas/" + rtl::FormatFloat("000", central) : pastaEmpresa;
  rtl::ForceDirectories(pastaEmpresa);
  if (central > 0) rtl::ForceDirectories(pastaCentral);
  // ForceDirectories can fail silently. This check then refuses without a message.
  if (!rtl::DirectoryExists(pastaEmpresa)) return AberturaEmpresa::Indisponivel;
  if (rtl::FileExists(pastaEmpresa + "/trava.bkp")) {
    vcl::MessageDlg(
        "A empresa selecionada está em processo de backup!\r\n"
        "Empresa temporariamente não disponível.",
        vcl::DlgType::Warning, vcl::DlgButtons::OK);
    return AberturaEmpresa::Indisponivel;
  }
  // Set before the company module is built. DevolveLogin clears them again for the Indisponivel
  // and Falhou outcomes.
  EmpresaAtual = empresa;
  EmpresaCentral = central > 0 ? central : empresa;
  DiretorioEmpresa = pastaEmpresa;
  DiretorioCentral = pastaCentral;
  if (Ganchos.PainelEmpresa)
    Ganchos.PainelEmpresa(rtl::FormatFloat("000", empresa) + " - " + emp.FieldByName("Nom_Emp")->AsString());
  delete TabEmpresa;
  bool disponivel = false;
  try {
    auto* modulo = new TTabEmpresa;
    disponivel = modulo->TabEmpresaCreate();
  } catch (const std::exception& e) {
    // Shown, and the form comes back for another try.
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    delete TabEmpresa;
    // If an end was requested during the attempt, the login closes instead of offering another
    // try.
    return FimSolicitado() ? AberturaEmpresa::Encerrar : AberturaEmpresa::Falhou;
  }
  if (disponivel) return AberturaEmpresa::Aberta;
  return FimSolicitado() ? AberturaEmpresa::Encerrar : AberturaEmpresa::Indisponivel;
}

void TForApr::DevolveLogin(int codigo, bool tiraEmpresaDoOperador) {
  EmpresaAtual = EmpresaCentral = 0;
  DiretorioEmpresa.clear();
  DiretorioCentral.clear();
  bde::TTable& opr = TabPadroes->TbOpr;
  try {
    // Only when asked: emp_opr 0 makes the operator's next login stop at EmpresaPermitida's "no
    // company" message.
    if (tiraEmpresaDoOperador && opr.Locate("cod_opr", bde::Variant(int64_t{codigo}))) {
      opr.Edit();
      opr.FieldByName("emp_opr")->SetAsInteger(0);
      opr.Post();
      opr.FlushBuffers();
    }
  } catch (const bde::EDatabaseError&) {
    // A failed edit is undone. The rest of the hand-back still runs.
    opr.Cancel();
  }
  // Cancelling the held edit frees the operator's log row for the next login.
  TabPadroes->TbOprLog1.Cancel();
  OperadorLogado = {};
  Ed_Senha->clear();
  // Brings the password bar back so the operator can try again.
  Barra_Senha->show();
}

bool TForApr::ConcluiVerificacao() {
  // 0 means no integrity verification is pending. Otherwise the result form runs modally. Mode 2
  // then ends the program, and any other mode is reset to 0 and the login goes on.
  if (ModoVerificacao == 0) return true;
  TForVerResult resultado;
  Ganchos.ExecutaModal(resultado);
  if (ModoVerificacao == 2) {
    SolicitaFim();
    return false;
  }
  ModoVerificacao = 0;
  return true;
}

void TForApr::BtSen1Click() {
  // The bar is hidden while a company is opening, so repeated Ok clicks or Enter presses are
  // ignored then.
  if (!Barra_Senha->isVisible() || !TabPadroes) return;
  ReposicionaEmpresa();
  if (BackupGeralEmAndamento()) return;
  const std::string nome = Texto(Ed_Nome->currentText());
  if (!LocalizaOperador(nome, Texto(Ed_Senha->text()))) {
    SenhaIncorreta();
    return;
  }
  bde::TTable& opr = TabPadroes->TbOpr;
  const int empresa = static_cast<int>(opr.FieldByName("emp_opr")->AsInteger());
  const int nivel = static_cast<int>(opr.FieldByName("niv_opr")->AsInteger());
  bool achou = false;
  if (!EmpresaPermitida(empresa, nivel, achou)) return;
  const int codigo = static_cast<int>(opr.FieldByName("cod_opr")->AsInteger());
  if (!ReservaOperador(codigo)) return;

  OperadorLogado.Nome = nome;
  // The stored value from the table, not the typed text.
  OperadorLogado.Senha = opr.FieldByName("sen_opr")->AsString();
  OperadorLogado.Codigo = codigo;
  OperadorLogado.Nivel = nivel;
  Barra_Senha->hide();
  DiretorioEmpresa.clear();
  DiretorioCentral.clear();

  // Reached only with the log row held. Each refusal below must hand it back.
  switch (AbreEmpresa(empresa, achou)) {
    case AberturaEmpresa::Aberta:
      break;
    case AberturaEmpresa::Encerrar:
      Fecha();
      return;
    case AberturaEmpresa::Indisponivel:
      // The login form stays open, with the operator log's lock given back.
      DevolveLogin(codigo, true);
      return;
    case AberturaEmpresa::Falhou:
      // An error, not the company: the operator keeps it.
      DevolveLogin(codigo, false);
      return;
  }
  if (!ConcluiVerificacao()) return;
  opr.FlushBuffers();
  MostraStatus("");
  if (Ganchos.MostraTelaVenda) Ganchos.MostraTelaVenda();
  Fecha();
}

void TForApr::BtSen2Click() {
  if (!Barra_Senha->isVisible()) return;
  // The question is asked only while a verification is pending. Answering No keeps the form open.
  if (ModoVerificacao != 0 &&
      vcl::MessageDlg("VERIFICAÇÃO DE INTEGRIDADE INCOMPLETA\r\nSe você abandonar o sistema neste "
                      "momento, a verificação de \r\nintegridade não terá sido executada em sua "
                      "empresa de trabalho.\r\nDeseja realmente sair do sistema?",
                      vcl::DlgType::Warning, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
    return;
  MostraStatus("");
  // The session log is kept when a verification was pending.
  if (ModoVerificacao == 0) ApagaLogSessao();
  Fecha();
  SolicitaFim();
}

void TForApr::BarraClick() {
  // With work under way, a click on the bar does nothing. eventFilter still consumes it.
  if (rtl::Trim(Texto(Barra->text())).empty()) {
    Barra_Senha->raise();
    Ed_Senha->setFocus();
  }
}

void TForApr::Fecha() {
  // Cleared first because closeEvent refuses to close while Barra has text.
  Barra->clear();
  close();
}

void TForApr::closeEvent(QCloseEvent* e) {
  // The form closes only while no work shows its status.
  if (!rtl::Trim(Texto(Barra->text())).empty()) {
    e->ignore();
    return;
  }
  // The key filter comes off and the keyboard goes back to the next window only when the close is
  // accepted.
  vcl::KeyFilter::remove();
  if (Ganchos.EntregaTeclado) Ganchos.EntregaTeclado();
  e->accept();
}

bool TForApr::eventFilter(QObject* alvo, QEvent* e) {
  // A password is typed whole each time the field is entered; coming back
  // to the window is no entering.
  if (alvo == Ed_Senha && e->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
    Ed_Senha->clear();
  if (alvo == Barra && e->type() == QEvent::MouseButtonPress) {
    BarraClick();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Goes through click(), so BtSen2Click's own guard and question still apply.
    if (k->key() == Qt::Key_Escape && (alvo == Ed_Nome || alvo == Ed_Senha)) {
      BtSen2->click();
      return true;
    }
    // Enter on the name moves to an empty password field, not to Ok.
    if (enter && alvo == Ed_Nome) {
      Ed_Senha->setFocus();
      Ed_Senha->clear();
      return true;
    }
    if (enter && alvo == Ed_Senha) {
      BtSen1->click();
      return true;
    }
    // Up from the password returns to the operator list.
    if (k->key() == Qt::Key_Up && alvo == Ed_Senha) {
      Ed_Nome->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(alvo, e);
}

}  // namespace core
