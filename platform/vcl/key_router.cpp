/*
 * Routes one form's key presses through the application-wide KeyFilter hook. While the form is
 * shown, the router saves the hook in force and installs its own, then restores the saved one on
 * hide or destruction. A key press is offered to the handlers registered by widget name, from the
 * widget with the focus up toward the form. The widget name is compared in capitals, and the key
 * with Enter folded into Return. If none takes it, either only Escape is handled, or Return, Up
 * and Escape get form-style moves between fields.
 */
#include "platform/vcl/key_router.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace vcl {

namespace {

std::string Maiusculas(const QString& s) { return s.toUpper().toStdString(); }

// Folds the keypad Enter into Return so one registration serves both keys.
int Tecla(int key) { return key == Qt::Key_Enter ? Qt::Key_Return : key; }

// An unchecked radio button whose group has a checked one is passed over, as
// Tab does.
bool RadioDeOutro(QWidget* w) {
  auto* r = qobject_cast<QRadioButton*>(w);
  // Only an auto-exclusive, unchecked button whose parent holds a checked auto-exclusive sibling
  // is skipped.
  if (!r || r->isChecked() || !r->autoExclusive() || !r->parentWidget()) return false;
  for (QRadioButton* irmao : r->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    if (irmao->isChecked() && irmao->autoExclusive()) return true;
  return false;
}

}  // namespace

KeyRouter::KeyRouter(QWidget* form, Gancho gancho) : QObject(form), form_(form), gancho_(gancho) {
  // In this mode no filter is installed and the hook is not taken; Trata is expected to be called
  // from elsewhere.
  if (gancho_ == Gancho::PelaForma) return;
  form->installEventFilter(this);
  // A form already shown gets no further Show event, so the hook is taken at once.
  if (form->isVisible()) Ativa();
}

KeyRouter::~KeyRouter() { Desativa(); }

void KeyRouter::Caso(const std::string& nome, int key, Acao acao) {
  casos_[{Maiusculas(QString::fromUtf8(nome.c_str())), Tecla(key)}] = std::move(acao);
}

void KeyRouter::Campo(const std::string& nome, AcaoTecla acao) {
  campos_[Maiusculas(QString::fromUtf8(nome.c_str()))] = std::move(acao);
}

void KeyRouter::Ativa() {
  // The guard keeps a second Show from saving the router's own hook as the one to restore.
  if (ativo_) return;
  salvo_ = KeyFilter::save();
  KeyFilter::install([this](QObject* r, QKeyEvent* e) { return Trata(r, e); });
  ativo_ = true;
}

void KeyRouter::Desativa() {
  if (!ativo_) return;
  ativo_ = false;
  KeyFilter::restore(salvo_);
}

bool KeyRouter::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == form_) {
    if (ev->type() == QEvent::Show) Ativa();
    if (ev->type() == QEvent::Hide) Desativa();
  }
  return false;
}

void KeyRouter::Move(bool adiante) {
  QWidget* atual = form_->focusWidget();
  if (!atual) atual = form_;
  QWidget* grupo = atual->parentWidget();
  const bool radio = qobject_cast<QRadioButton*>(atual) != nullptr;
  QWidget* w = atual;
  // The guard stops a focus chain that never returns to the start; the loop also ends on a null or
  // on a full circle.
  for (int guarda = 0; guarda < 10000; ++guarda) {
    w = adiante ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == atual) return;
    if (!form_->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()) continue;
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    // The other buttons of the radio group that has the focus are one control.
    if (radio && qobject_cast<QRadioButton*>(w) && w->parentWidget() == grupo) continue;
    if (RadioDeOutro(w)) continue;
    w->setFocus(adiante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
}

void KeyRouter::Proximo() { Move(true); }
void KeyRouter::Anterior() { Move(false); }

bool KeyRouter::Trata(QObject* receiver, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* alvo = qobject_cast<QWidget*>(receiver);
  // Outside this mode, the key must be aimed at a widget whose top-level window is the form; a
  // null receiver is refused.
  const bool daForma = gancho_ == Gancho::PelaForma ? form_->isAncestorOf(alvo) : alvo && alvo->window() == form_;
  if (!daForma) return false;
  const int key = Tecla(e->key());
  // The first named widget with a handler decides, and the form itself is never matched. A case
  // for that name and key wins over the field handler, and a field handler stops the walk for
  // every key.
  for (QWidget* w = alvo; w && w != form_; w = w->parentWidget()) {
    if (w->objectName().isEmpty()) continue;
    const std::string nome = Maiusculas(w->objectName());
    const auto caso = casos_.find({nome, key});
    if (caso != casos_.end()) return caso->second();
    const auto campo = campos_.find(nome);
    if (campo != campos_.end()) return campo->second(e);
  }
  if (gancho_ == Gancho::PelaForma) {
    if (key != Qt::Key_Escape || !cancela_) return false;
    cancela_();
    return true;
  }
  // Named handlers above see Ctrl and Alt combinations; the built-in moves below leave them to the
  // widget.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (key) {
    case Qt::Key_Return:
      // Return on a disabled button is still consumed, but nothing happens.
      if (auto* b = qobject_cast<QPushButton*>(alvo)) {
        if (b->isEnabled()) b->click();
      } else {
        Proximo();
      }
      return true;
    case Qt::Key_Up:
      // Up goes back a field only from a line edit or a button, so lists and spin boxes keep their
      // own Up.
      if (!qobject_cast<QLineEdit*>(alvo) && !qobject_cast<QPushButton*>(alvo)) return false;
      Anterior();
      return true;
    case Qt::Key_Escape:
      if (cancela_)
        cancela_();
      else
        form_->close();
      return true;
    default:
      return false;
  }
}

}  // namespace vcl
