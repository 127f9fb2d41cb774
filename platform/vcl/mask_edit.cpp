/*
 * Implements TMaskEdit: SetEditMask parses the mask into one Posicao per screen position, and
 * valores_ holds the shown character of each, the blank on open ones. Key presses, pastes and
 * SetText write into valores_ through Aceita, which checks and cases a character, and
 * Proxima/Anterior, which find open positions; Mostra then pushes valores_ to the line edit and
 * places the cursor. Text, Completo and Vazio read valores_ back against the positions. With an
 * empty mask every path falls through to plain QLineEdit behavior.
 */
#include "platform/vcl/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace vcl {

namespace {

// Required classes: a blank at one of these makes Completo false, while '9', '#', 'l', 'a' and 'c'
// may stay blank.
bool Obrigatoria(char classe) { return classe == '0' || classe == 'L' || classe == 'A' || classe == 'C'; }

// The three parts of "mask;keep literals;blank"; a '\' escapes a ';'.
std::vector<std::string> Partes(const std::string& mask) {
  // Starts with one part, so a mask without ';' yields a single part; only the first two ';'
  // split, so the third part may hold a ';'. Example: "99/99;0;*" gives "99/99", "0" and "*".
  std::vector<std::string> partes(1);
  for (size_t i = 0; i < mask.size(); ++i) {
    // The backslash is kept with the escaped character, so the mask loop below still sees the
    // escape; a lone trailing '\' falls to the else and is kept as it is.
    if (mask[i] == '\\' && i + 1 < mask.size()) {
      partes.back() += mask.substr(i, 2);
      ++i;
    } else if (mask[i] == ';' && partes.size() < 3) {
      partes.emplace_back();
    } else {
      partes.back() += mask[i];
    }
  }
  return partes;
}

}  // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
  mascara_ = mask;
  posicoes_.clear();
  guardaLiterais_ = true;
  branco_ = QLatin1Char('_');
  const std::vector<std::string> partes = Partes(mask);
  // Only an explicit "0" drops the literals; an empty or any other second part keeps them.
  if (partes.size() > 1) guardaLiterais_ = partes[1] != "0";
  // Only the first character of the third part becomes the blank; an empty third part keeps '_'.
  if (partes.size() > 2 && !partes[2].empty()) branco_ = QString::fromUtf8(partes[2].c_str()).at(0);
  const QString m = QString::fromUtf8(partes[0].c_str());
  int caixa = 0;
  for (int i = 0; i < m.size(); ++i) {
    const QChar c = m.at(i);
    // '!' is skipped only as the first character; anywhere else it becomes a literal position.
    if (c == QLatin1Char('!') && i == 0) continue;
    // "<>" is tested before the single '>' and '<', which would otherwise read it as lower case
    // followed by upper case.
    if (c == QLatin1Char('<') && i + 1 < m.size() && m.at(i + 1) == QLatin1Char('>')) {
      caixa = 0;
      ++i;
      continue;
    }
    if (c == QLatin1Char('>')) {
      caixa = 1;
      continue;
    }
    if (c == QLatin1Char('<')) {
      caixa = -1;
      continue;
    }
    Posicao p;
    if (c == QLatin1Char('\\') && i + 1 < m.size()) {
      // The escaped character is a literal even when it is a class character such as '0'.
      p.literal = m.at(++i);
    } else if (QStringLiteral("09#LlAaCc").contains(c)) {
      p.classe = static_cast<char>(c.toLatin1());
      p.caixa = caixa;
    } else {
      p.literal = c;
    }
    posicoes_.push_back(p);
  }
  // With a mask, the context menu and drops are turned off, so paste and drop cannot change the
  // text without going through keyPressEvent and valores_; drags out are off either way.
  setContextMenuPolicy(posicoes_.empty() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  setDragEnabled(false);
  setAcceptDrops(posicoes_.empty());
  // Clear rebuilds valores_ at the new mask's length, which is why a new mask empties the field.
  Clear();
}

void TMaskEdit::Clear() {
  if (posicoes_.empty()) {
    QLineEdit::clear();
    return;
  }
  valores_.clear();
  // Example: mask "99/99" with the default blank shows "__/__".
  for (const Posicao& p : posicoes_) valores_ += p.classe ? branco_ : p.literal;
  Mostra(0);
}

bool TMaskEdit::Aceita(const Posicao& p, QChar& c) const {
  bool ok = false;
  switch (p.classe) {
    case '0':
    case '9':
      // isDigit alone takes other Unicode digits; the limit below 128 keeps only ASCII 0-9.
      ok = c.isDigit() && c.unicode() < 128;
      break;
    case '#':
      ok = (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-');
      break;
    case 'L':
    case 'l':
      ok = c.isLetter();
      break;
    case 'A':
    case 'a':
      ok = c.isLetterOrNumber();
      break;
    case 'C':
    case 'c':
      ok = c.isPrint();
      break;
    default:
      return false;
  }
  // c is changed in place, so the caller stores the cased character.
  if (ok && p.caixa > 0) c = c.toUpper();
  if (ok && p.caixa < 0) c = c.toLower();
  return ok;
}

int TMaskEdit::Proxima(int de) const {
  for (int i = std::max(de, 0); i < static_cast<int>(posicoes_.size()); ++i)
    if (posicoes_[i].classe) return i;
  return -1;
}

int TMaskEdit::Anterior(int de) const {
  // Starts one before `de`, so the position at `de` itself is never returned; a `de` past the end
  // is first clamped to the size.
  for (int i = std::min(de, static_cast<int>(posicoes_.size())) - 1; i >= 0; --i)
    if (posicoes_[i].classe) return i;
  return -1;
}

void TMaskEdit::Apaga(int inicio, int fim) {
  // Only open positions inside [inicio, fim) are blanked; literals keep their character.
  for (int i = std::max(inicio, 0); i < fim && i < static_cast<int>(posicoes_.size()); ++i)
    if (posicoes_[i].classe) valores_[i] = branco_;
}

void TMaskEdit::Digita(const QString& texto) {
  int cursor = cursorPosition();
  // A selection is blanked first and typing starts at its start, so typing over a selection
  // replaces it.
  if (hasSelectedText()) {
    cursor = selectionStart();
    Apaga(cursor, cursor + static_cast<int>(selectedText().size()));
  }
  for (QChar c : texto) {
    // The literal under the cursor, typed, is stepped over.
    if (cursor < static_cast<int>(posicoes_.size()) && !posicoes_[cursor].classe && posicoes_[cursor].literal == c) {
      ++cursor;
      continue;
    }
    const int p = Proxima(cursor);
    // Typing stops at the first refused character or when no open position is left, dropping the
    // rest. Example: pasting "12a4" into "99/99" gives "12/__", stopping at 'a' with the cursor on
    // position 3.
    if (p < 0 || !Aceita(posicoes_[p], c)) break;
    valores_[p] = c;
    cursor = p + 1;
    // The cursor jumps over following literals to the next open position; after the last open one
    // it stays just past it.
    const int seguinte = Proxima(cursor);
    if (seguinte >= 0) cursor = seguinte;
  }
  Mostra(cursor);
}

void TMaskEdit::Mostra(int cursor) {
  if (posicoes_.empty()) return;
  // The cursor is placed after the text is replaced, since setText moves it.
  QLineEdit::setText(valores_);
  setCursorPosition(std::min(cursor, static_cast<int>(valores_.size())));
}

std::string TMaskEdit::Text() const {
  if (posicoes_.empty()) return text().toStdString();
  QString t;
  // Example with "99/99;1": valores_ "1_/__" reads "1 /  "; with ";0" it reads "1".
  for (size_t i = 0; i < posicoes_.size(); ++i) {
    const QChar v = valores_.at(static_cast<int>(i));
    if (!posicoes_[i].classe) {
      if (guardaLiterais_) t += v;
    } else if (v != branco_) {
      t += v;
    } else if (guardaLiterais_) {
      t += QLatin1Char(' ');
    }
  }
  return t.toStdString();
}

void TMaskEdit::SetText(const std::string& texto) {
  if (posicoes_.empty()) {
    QLineEdit::setText(QString::fromUtf8(texto.c_str()));
    return;
  }
  Clear();
  const QString t = QString::fromUtf8(texto.c_str());
  // A text as long as the mask goes position by position: its literals are passed over and a
  // refused character leaves its position blank, so "12/34" into "99/99" gives "12/34". Otherwise
  // each open position takes the next character it accepts and refused ones are dropped: "1234"
  // also gives "12/34".
  if (t.size() == static_cast<int>(posicoes_.size())) {
    for (int i = 0; i < t.size(); ++i) {
      QChar c = t.at(i);
      if (posicoes_[i].classe && Aceita(posicoes_[i], c)) valores_[i] = c;
    }
  } else {
    int p = Proxima(0);
    for (QChar c : t) {
      if (p < 0) break;
      if (Aceita(posicoes_[p], c)) {
        valores_[p] = c;
        p = Proxima(p + 1);
      }
    }
  }
  Mostra(0);
}

bool TMaskEdit::Completo() const {
  for (size_t i = 0; i < posicoes_.size(); ++i)
    if (Obrigatoria(posicoes_[i].classe) && valores_.at(static_cast<int>(i)) == branco_) return false;
  return true;
}

bool TMaskEdit::Vazio() const {
  for (size_t i = 0; i < posicoes_.size(); ++i)
    if (posicoes_[i].classe && valores_.at(static_cast<int>(i)) != branco_) return false;
  // With a mask, reaching here means every open position holds the blank; without one, the plain
  // text decides.
  return posicoes_.empty() ? text().isEmpty() : true;
}

void TMaskEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Focus puts the cursor on the first open position (0 when the mask has none), unless text is
  // already selected.
  if (!posicoes_.empty() && !hasSelectedText()) setCursorPosition(std::max(Proxima(0), 0));
}

void TMaskEdit::keyPressEvent(QKeyEvent* e) {
  // Read-only and maskless fields keep QLineEdit's own keys, so moving and copying still work
  // there.
  if (posicoes_.empty() || isReadOnly()) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  // Shift and keypad are removed so shifted letters and keypad digits still count as plain typing
  // below.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
    if (hasSelectedText()) {
      const int inicio = selectionStart();
      Apaga(inicio, inicio + static_cast<int>(selectedText().size()));
      Mostra(inicio);
    } else if (e->key() == Qt::Key_Backspace) {
      // Backspace blanks the open position before the cursor and moves there; Delete blanks the
      // one at or after the cursor and leaves the cursor in place. Literals between are passed
      // over.
      const int p = Anterior(cursorPosition());
      if (p >= 0) {
        valores_[p] = branco_;
        Mostra(p);
      }
    } else {
      const int p = Proxima(cursorPosition());
      if (p >= 0) {
        valores_[p] = branco_;
        Mostra(cursorPosition());
      }
    }
    // Both keys are consumed in every case, so QLineEdit never removes characters and the text
    // keeps the mask's length.
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    // Paste goes through Digita, so each clipboard character is checked like a typed one.
    Digita(QApplication::clipboard()->text());
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Cut)) {
    // copy takes the shown selection, literals and blanks included, before it is blanked.
    copy();
    const int inicio = selectionStart();
    if (inicio >= 0) {
      Apaga(inicio, inicio + static_cast<int>(selectedText().size()));
      Mostra(inicio);
    }
    e->accept();
    return;
  }
  // Undo and redo are swallowed, since QLineEdit's own history would change the text without
  // changing valores_.
  if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
    e->accept();
    return;
  }
  const QString t = e->text();
  // Only unmodified printable keys type; Ctrl or Alt chords and keys without text, such as arrows
  // and Home, go to QLineEdit.
  if (mods == Qt::NoModifier && !t.isEmpty() && t.at(0).isPrint()) {
    Digita(t);
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace vcl
