#include "pdv/sale/campo_venda.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>

namespace venda {

namespace {

// Every single key any editing command is bound to on this platform; the
// line edit matches a key without its keypad and group-switch modifiers.
bool KeyDeComando(const QKeyEvent& ev) {
  static const QSet<int> comandos = [] {
    QSet<int> s;
    for (int k = QKeySequence::UnknownKey + 1; k <= QKeySequence::Cancel + 64; ++k)
      for (const QKeySequence& q : QKeySequence::keyBindings(QKeySequence::StandardKey(k)))
        if (q.count() == 1) s.insert(q[0].toCombined());
    return s;
  }();
  const int chave = (ev.modifiers() | ev.key()) & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  return comandos.contains(chave);
}

bool SemModificador(const QKeyEvent& ev) {
  const Qt::KeyboardModifiers m = ev.modifiers();
  return m == Qt::NoModifier || m == Qt::ShiftModifier || m == Qt::KeypadModifier;
}

// A character key: what it types is printable ASCII.
bool Caractere(const QKeyEvent& ev) {
  if (ev.key() >= Qt::Key_Escape || !SemModificador(ev) || ev.text().isEmpty()) return false;
  for (QChar c : ev.text())
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

// No character that reads right to left: typing ASCII keeps the text's
// direction the field's own.
bool EsquerdaParaDireita(const QString& t) {
  for (QChar c : t)
    if (c.unicode() > 0xff) return false;
  return true;
}

}  // namespace

bool CampoVenda::event(QEvent* ev) {
  if (ev->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if (!KeyDeComando(*k)) {
      // The line edit's own answer for a key that is no command.
      if (SemModificador(*k)) {
        if (k->key() < Qt::Key_Escape) {
          if (!isReadOnly()) k->accept();
        } else {
          switch (k->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
              if (!isReadOnly()) k->accept();
              break;
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Left:
            case Qt::Key_Right:
              k->accept();
              break;
            default:
              break;
          }
        }
      }
      return QWidget::event(ev);
    }
  }
  return QLineEdit::event(ev);
}

void CampoVenda::keyPressEvent(QKeyEvent* ev) {
  if (!Caractere(*ev) || KeyDeComando(*ev) || completer() || echoMode() != Normal ||
      layoutDirection() != Qt::LeftToRight || testAttribute(Qt::WA_SetLayoutDirection) ||
      !EsquerdaParaDireita(text())) {
    QLineEdit::keyPressEvent(ev);
    return;
  }
  if (isReadOnly()) {
    ev->ignore();
    return;
  }
  insert(ev->text());
  ev->accept();
  // A key taken restarts the cursor's blinking, as its release does.
  QKeyEvent solta(QEvent::KeyRelease, ev->key(), ev->modifiers(), ev->text());
  QLineEdit::event(&solta);
}

}  // namespace venda
