#pragma once
// Typed letters become capitals, as the platform's upper-case edits do.
#include <QLineEdit>

namespace venda {

inline void Maiusculas(QLineEdit* e) {
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    if (t == t.toUpper()) return;
    const int cursor = e->cursorPosition();
    e->setText(t.toUpper());
    e->setCursorPosition(cursor);
  });
}

}  // namespace venda
