#include "platform/vcl/password_edit.h"

#include <QProxyStyle>

namespace vcl {

namespace {

// Styles echo passwords with their own character (often a bullet) and may
// show the last one typed for a moment; the cash desk shows "*" at once.
class EstiloSenha : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

}  // namespace

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent) {
  auto* estilo = new EstiloSenha;
  estilo->setParent(this);  // a widget does not own the style it is given
  setStyle(estilo);
  setEchoMode(QLineEdit::Password);
}

}  // namespace vcl
