#pragma once
// TForF5: cash movements that are no sale (supply, withdrawal, payment). An
// operator gives name and password, the amount and a history; the movement is
// recorded and then the drawer opens through the NFC-e library. A drawer that
// does not open takes the row back, so no cash leaves the drawer unrecorded.
#include <QDialog>

#include <cstdint>

#include "platform/rtl/currency.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class TWinPdv;
}
namespace vcl {
class KeyRouter;
class TMaskEdit;
class TPasswordEdit;
}  // namespace vcl

namespace venda {

class TForF5 : public QDialog {
 public:
  explicit TForF5(core::TWinPdv& w, QWidget* parent = nullptr);

  QRadioButton *rbSuprimento, *rbSangria, *rbPagamentos;
  vcl::TMaskEdit *Ed_Data, *Ed_Hora;
  QLineEdit* Ed_Operador;
  vcl::TPasswordEdit* Ed_Senha;
  QLineEdit *ED_Valor, *Ed_Historico;
  QPushButton *btOk, *btDados, *btCancelar;

  void FormActivate();
  void btOkClick();
  // Closing takes back a row left without its drawer, as OK does first.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  rtl::Currency Valor() const;
  // The checks before the drawer: settings, backup, the library and its function.
  void* PreparaGaveta(int32_t& empresa);
  // Deletes the row left without its drawer (after the message `antes`);
  // false, with the operator told, while it stays.
  bool ApagaLinhaSemGaveta(const char* antes = nullptr);
  core::TWinPdv& w_;
  vcl::KeyRouter* teclas_;
};

}  // namespace venda
