/*
 * Checks whether the logged operator may carry out an operation of a module, and otherwise lets
 * another operator grant it once through the TForDireito dialog. VerificaAcesso first confirms the
 * module in TbMod, then asks NivelPermite, and only then opens the dialog modally through Ganchos.
 * The dialog authenticates with AutenticaOperador, checks the authorizing operator's level with
 * NivelPermite, records the release and accepts. While shown, the dialog replaces the global key
 * hook and restores the one saved at construction when it hides or is destroyed. The second half
 * handles the ass_opr row signatures: VerificaAssinatura turns a foreign signature into a question
 * answered 0, 1 or 2, and GravaAssinatura writes a signature by edit, post and flush, turning any
 * exception into a result.
 */
#include "pdv/core/Unidireito.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "pdv/core/Unilocaliza.h"
#include "pdv/core/autorizacao.h"
#include "pdv/core/eventos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/form_position.h"
#include "platform/vcl/password_edit.h"

namespace core {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

bool FlagPermite(const std::string& ace, int operacao) {
  // Flags are 1-based positions in ace_niv: with ace "SNS", operacao 3 reads ace[2] == 'S' and
  // allows, while operacao 0 or 4 falls outside the range and refuses.
  return operacao >= 1 && operacao <= static_cast<int>(ace.size()) && ace[operacao - 1] == 'S';
}
}  // namespace

bool NivelPermite(int nivel, int operacao, const std::string& modulo) {
  // Level 0 is allowed before TbNiv is consulted, so it passes even while that table is closed.
  if (nivel == 0) return true;
  if (!TabPadroes || !TabPadroes->TbNiv.Active()) return false;
  bde::TTable& niv = TabPadroes->TbNiv;
  // The filter is dropped and the index set on both key fields so that Locate finds the (level,
  // module) row however other code left this shared table; a missing row refuses.
  niv.SetFiltered(false);
  niv.SetIndexFieldNames("cod_niv;mod_niv");
  niv.Refresh();
  if (!niv.Locate("cod_niv;mod_niv", {bde::Variant(int64_t{nivel}), bde::Variant(modulo)})) return false;
  return FlagPermite(niv.FieldByName("ace_niv")->AsString(), operacao);
}

bool VerificaAcesso(int operacao, const std::string& modulo) {
  bool existe = false;
  if (TabPadroes && TabPadroes->TbMod.Active()) {
    bde::TTable& mod = TabPadroes->TbMod;
    mod.SetIndexFieldNames("cod_mod");
    mod.Refresh();
    existe = mod.Locate("cod_mod", bde::Variant(modulo));
  }
  if (!existe) {
    vcl::MessageDlg("Módulo não disponível.\r\nAcesso negado.", vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  // The dialog opens only when the level refuses; Liberado is true only after BtSen1Click
  // accepted, so Cancela or Esc yields false.
  if (NivelPermite(OperadorLogado.Nivel, operacao, modulo)) return true;
  TForDireito form(operacao, modulo, QApplication::activeWindow());
  Ganchos.ExecutaModal(form);
  return form.Liberado();
}

// ---- TForDireito ----------------------------------------------------------

TForDireito::TForDireito(int operacao, const std::string& modulo, QWidget* parent)
    : QDialog(parent), operacao_(operacao), modulo_(modulo) {
  setObjectName("ForDireito");
  setWindowTitle(Q("Liberação de Acesso"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  Lb_Nome = new QLabel("Nome", this);
  Lb_Senha = new QLabel("Senha", this);
  Ed_Nome = new QComboBox(this);
  Ed_Nome->setObjectName("Ed_Nome");
  Ed_Nome->setEditable(false);
  Ed_senha = new vcl::TPasswordEdit(this);
  Ed_senha->setObjectName("Ed_senha");
  Ed_senha->setMaxLength(8);
  BtSen1 = new QPushButton("&Ok", this);
  BtSen1->setObjectName("BtSen1");
  BtSen2 = new QPushButton("&Cancela", this);
  BtSen2->setObjectName("BtSen2");
  // Auto-default is off so that Enter in a field is not taken by a button; eventFilter alone
  // decides what Enter does.
  for (QPushButton* b : {BtSen1, BtSen2}) b->setAutoDefault(false);
  auto* campos = new QGridLayout;
  campos->addWidget(Lb_Nome, 0, 0);
  campos->addWidget(Ed_Nome, 0, 1);
  campos->addWidget(Lb_Senha, 1, 0);
  campos->addWidget(Ed_senha, 1, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(BtSen1);
  botoes->addWidget(BtSen2);
  auto* raiz = new QVBoxLayout(this);
  raiz->addLayout(campos);
  raiz->addLayout(botoes);
  new vcl::FormPositionSaver(this, ArquivoIniPrograma());

  // Upper case as typed.
  connect(Ed_senha, &QLineEdit::textEdited, this, [this](const QString& t) {
    // The cursor is saved and restored because setText moves it to the end: typing 'a' between the
    // letters of "AB" leaves "AAB" with the cursor after the new letter.
    if (t == t.toUpper()) return;
    const int cursor = Ed_senha->cursorPosition();
    Ed_senha->setText(t.toUpper());
    Ed_senha->setCursorPosition(cursor);
  });
  connect(BtSen1, &QPushButton::clicked, this, &TForDireito::BtSen1Click);
  connect(BtSen2, &QPushButton::clicked, this, &TForDireito::BtSen2Click);
  Ed_Nome->installEventFilter(this);
  Ed_senha->installEventFilter(this);
  // The hook in force now comes back when the dialog closes, so the caller's
  // function keys keep working after an override.
  salvo_ = vcl::KeyFilter::save();
}

// Restores the saved hook when hideEvent has not already done so.
TForDireito::~TForDireito() { FormClose(); }

void TForDireito::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only the dialog's own showing and closing: a window the window system
  // unmaps and maps again keeps its hook and what was typed.
  if (!e->spontaneous()) FormActivate();
}

void TForDireito::hideEvent(QHideEvent* e) {
  if (!e->spontaneous()) FormClose();
  QDialog::hideEvent(e);
}

void TForDireito::keyPressEvent(QKeyEvent* e) {
  // Esc belongs to the hook (it presses Cancela); no close box, no reject.
  if (e->key() == Qt::Key_Escape) {
    BtSen2->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForDireito::FormActivate() {
  // filtrando_ keeps a second show from installing the hook again and lets FormClose restore only
  // once.
  if (!filtrando_) {
    vcl::KeyFilter::install([this](QObject* r, QKeyEvent* e) { return FiltraTeclas(r, e); });
    filtrando_ = true;
  }
  // The list is rebuilt from TbOpr on each show; the first name equal to the network user,
  // ignoring case, is selected, otherwise the first row, or none when the table is empty.
  Ed_Nome->clear();
  if (TabPadroes && TabPadroes->TbOpr.Active()) {
    bde::TTable& opr = TabPadroes->TbOpr;
    opr.Refresh();
    const std::string rede = bde::Session().NetUserName();
    int selecionado = -1, posicao = 0;
    for (opr.First(); !opr.Eof(); opr.Next(), ++posicao) {
      const std::string nome = opr.FieldByName("nom_opr")->AsString();
      Ed_Nome->addItem(Q(nome));
      if (selecionado < 0 && rtl::SameText(nome, rede)) selecionado = posicao;
    }
    Ed_Nome->setCurrentIndex(selecionado >= 0 ? selecionado : (Ed_Nome->count() ? 0 : -1));
    // Leaves TbOpr's cursor on the logged operator's row, found by name and password; when it is
    // missing, the message only informs and the dialog goes on.
    opr.SetIndexFieldNames("nom_opr;sen_opr");
    if (!opr.Locate("nom_opr;sen_opr", {bde::Variant(OperadorLogado.Nome), bde::Variant(OperadorLogado.Senha)}))
      vcl::ShowMessage("Não foi possível encontrar o operador atual!");
  }
  Ed_senha->clear();
  Ed_senha->setFocus();
}

void TForDireito::FormClose() {
  if (!filtrando_) return;
  filtrando_ = false;
  vcl::KeyFilter::restore(salvo_);
}

bool TForDireito::FiltraTeclas(QObject* receiver, QKeyEvent* e) {
  // Only key presses are handled; an unmodified Tab is replayed as Enter, so it follows the same
  // paths in eventFilter.
  if (e->type() != QEvent::KeyPress) return false;
  if (TabComoEnter(receiver, e)) return true;
  if (e->key() == Qt::Key_Escape) {
    BtSen2->click();
    return true;
  }
  return false;
}

bool TForDireito::eventFilter(QObject* o, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress) return QDialog::eventFilter(o, ev);
  auto* k = static_cast<QKeyEvent*>(ev);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Enter on the name moves to an emptied password; in the password, Enter or PageDown presses Ok
  // and Up goes back to the name.
  if (o == Ed_Nome && enter) {
    Ed_senha->clear();
    Ed_senha->setFocus();
    return true;
  }
  if (o == Ed_senha) {
    if (enter || k->key() == Qt::Key_PageDown) {
      BtSen1->click();
      return true;
    }
    if (k->key() == Qt::Key_Up) {
      Ed_Nome->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(o, ev);
}

void TForDireito::BtSen1Click() {
  const std::string nome = Ed_Nome->currentText().toStdString();
  const std::string senha = Ed_senha->text().toStdString();
  bool achou = false;
  int nivel = 0;
  {
    // One hash per press, with the button held down while it runs.
    vcl::HourglassCursor ampulheta;
    // The down state and hourglass surround AutenticaOperador, and the scope ends them before any
    // message box appears.
    BtSen1->setDown(true);
    achou = AutenticaOperador(nome, senha);
    // The level is read from TbOpr's current row after a successful AutenticaOperador.
    if (achou) nivel = static_cast<int>(TabPadroes->TbOpr.FieldByName("niv_opr")->AsInteger());
    BtSen1->setDown(false);
  }
  if (!achou) {
    vcl::ShowMessage("Senha Inválida!");
    Ed_senha->clear();
    Ed_senha->setFocus();
    return;
  }
  // The level checked is the authorizing operator's, not the logged one's; on refusal the dialog
  // stays open with the password still typed.
  if (!NivelPermite(nivel, operacao_, modulo_)) {
    vcl::ShowMessage("Acesso não permitido para este nível de senha!");
    return;
  }
  // The log entry names the module, the operation, who released it and for whom, and accept then
  // ends exec.
  liberado_ = true;
  RegistraEvento("Liberação de acesso: módulo " + modulo_ + ", operação " + std::to_string(operacao_) +
                 ", liberada por " + nome + " para " + OperadorLogado.Nome);
  accept();
}

void TForDireito::BtSen2Click() { reject(); }

// ---- Record signatures ------------------------------------------------------

namespace {
// Yields "por outro usuário." for code 0, a closed table or an unknown code, otherwise "pelo
// usuário " plus the name. TbOpr's index and position are saved first so the caller finds its row
// again.
std::string TextoDono(int codigo) {
  std::string dono = "por outro usuário.";
  if (codigo == 0 || !TabPadroes || !TabPadroes->TbOpr.Active()) return dono;
  bde::TTable& opr = TabPadroes->TbOpr;
  const std::string campos = opr.IndexFieldNames();
  const std::string indice = opr.IndexName();
  const bool vazio = opr.IsEmpty();
  const bde::TBookmark marca = vazio ? bde::TBookmark() : opr.GetBookmark();
  if (opr.Locate("cod_opr", bde::Variant(int64_t{codigo})))
    dono = "pelo usuário " + opr.FieldByName("nom_opr")->AsString();
  // Restores the index by name when one was set, otherwise by its field list.
  if (!indice.empty())
    opr.SetIndexName(indice);
  else
    opr.SetIndexFieldNames(campos);
  // Going to the first row before the bookmark means an invalid bookmark leaves the cursor on the
  // first row rather than on the operator just found.
  opr.First();
  if (!vazio && opr.BookmarkValid(marca)) opr.GotoBookmark(marca);
  return dono;
}

const char kRecarregaOuCancela[] =
    "\r\nPara recarregar o registro escolha \"Sim\".\r\nPara cancelar a operação escolha \"Cancelar\".";

// Yes maps to 1 (reload); Cancel or closing the box maps to 2 (cancel).
int SimOuCancelar(const std::string& texto) {
  return vcl::MessageDlg(texto + kRecarregaOuCancela, vcl::DlgType::Warning, vcl::DlgButtons::YesCancel) ==
                 vcl::ModalResult::Yes
             ? 1
             : 2;
}
}  // namespace

int PerguntaRegistroModificado(int codigo) {
  return SimOuCancelar(
      "ERRO DE ATUALIZAÇÃO\r\nNão foi possível completar esta alteração.\r\n"
      "Registro já modificado " +
      TextoDono(codigo));
}

int VerificaAssinatura(bde::TDataSet& tabela, int modo) {
  const int codigo = static_cast<int>(tabela.FieldByName("ass_opr")->AsInteger());
  // A row is free when it is unsigned or signed by the logged operator; free rows pass modes 0 to
  // 2 without a question.
  const bool livre = codigo == 0 || codigo == OperadorLogado.Codigo;
  switch (modo) {
    case 0:
      return livre ? 0 : PerguntaRegistroModificado(codigo);
    case 2:
      if (livre) return 0;
      return SimOuCancelar(
          "ERRO DE EXCLUSÃO\r\nNão foi possível completar a exclusão.\r\n"
          "Registro já modificado " +
          TextoDono(codigo));
    case 1: {
      if (livre) return 0;
      const std::string dono = TextoDono(codigo);
      // Mode 1 first offers to delete anyway; No leads on to the reload-or-cancel question.
      if (vcl::MessageDlg(
              "ERRO DE EXCLUSÃO\r\nRegistro está sendo modificado " + dono + "\r\nDeseja exclui-lo mesmo assim?",
              vcl::DlgType::Warning, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes)
        return 0;
      return SimOuCancelar("ERRO DE EXCLUSÃO\r\nRegistro está sendo modificado " + dono);
    }
    case 3:
      // Mode 3 passes only the own signature: with logged code 5, an unsigned row (0) gives 2.
      return codigo == OperadorLogado.Codigo ? 0 : 2;
    default:
      // Any other mode cancels.
      return 2;
  }
}

namespace {
// Edit (which re-reads the row under its lock), write, post, flush. `aceita`
// decides on the fresh value whether to write; a refusal cancels the edit.
template <typename Aceita>
TAssinatura GravaAssinatura(bde::TDataSet& tabela, int valor, Aceita aceita) {
  try {
    tabela.Edit();
    if (!aceita(static_cast<int>(tabela.FieldByName("ass_opr")->AsInteger()))) {
      tabela.Cancel();
      return TAssinatura::DeOutro;
    }
    tabela.FieldByName("ass_opr")->SetAsInteger(valor);
    tabela.Post();
    // Only a TTable is flushed; other dataset kinds are posted only.
    if (auto* t = dynamic_cast<bde::TTable*>(&tabela)) t->FlushBuffers();
    return TAssinatura::Assinado;
  } catch (...) {
    try {
      // The edit is cancelled only if it is still pending, and errors from Cancel itself are
      // swallowed, so a failure always ends as Falhou.
      if (tabela.State() == bde::TDataSetState::dsEdit) tabela.Cancel();
    } catch (...) {
    }
    return TAssinatura::Falhou;
  }
}
}  // namespace

bool LimpaAssinatura(bde::TDataSet& tabela) {
  // Accepts any current value, so it also clears another operator's signature.
  return GravaAssinatura(tabela, 0, [](int) { return true; }) == TAssinatura::Assinado;
}

TAssinatura AssinaRegistro(bde::TDataSet& tabela) {
  const int proprio = OperadorLogado.Codigo;
  // With logged code 5, a current 0 or 5 is overwritten with 5, while 7 is left and gives DeOutro.
  return GravaAssinatura(tabela, proprio, [proprio](int atual) { return atual == 0 || atual == proprio; });
}

}  // namespace core
