/*
 * Upper-cases a line edit's text after each user edit. setText does not emit textEdited, so the
 * handler does not call itself again.
 */
#include "roredez/forms/upper_edit.h"

#include <QLineEdit>

namespace roredez {

void MakeUpperCase(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int pos = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(pos);
  });
}

}  // namespace roredez
