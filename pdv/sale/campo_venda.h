#pragma once
// The sale screen's fields. Qt's line edit compares every key it is given,
// and again when it is asked whether a shortcut may take it, with each of
// its thirty-odd editing commands, building each command's key list anew:
// at a bar code's thirteen keys per item that costs more than the typing.
// A key that is none of those commands (a digit, a letter) is taken here
// straight to what the line edit does with it; any other key goes to the
// line edit as before.
#include <QLineEdit>

namespace venda {

class CampoVenda : public QLineEdit {
 public:
  explicit CampoVenda(QWidget* pai = nullptr) : QLineEdit(pai) {}

  bool event(QEvent* ev) override;

 protected:
  void keyPressEvent(QKeyEvent* ev) override;
};

}  // namespace venda
