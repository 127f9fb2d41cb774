#pragma once
// TForAutoriza: an operator's name and password before the general settings
// (purpose 0), the NFC-e set-up (1) or the TEF administration (2). Yes means
// authorised and, for 1 and 2, carried out through the NFC-e library.
#include <QDialog>

#include "platform/vcl/dialogs.h"

class QLineEdit;
class QPushButton;

namespace core {
class TWinPdv;
}
namespace vcl {
class TMaskEdit;
class TPasswordEdit;
}  // namespace vcl

namespace venda {

class TForAutoriza : public QDialog {
 public:
  explicit TForAutoriza(core::TWinPdv& w, QWidget* parent = nullptr);

  vcl::TMaskEdit *Ed_Data, *Ed_Hora;
  QLineEdit* Ed_Operador;
  vcl::TPasswordEdit* Ed_Senha;
  QPushButton *btOk, *btCancelar;
  int Finalidade = 0;

  void FormActivate();
  void btOkClick();
  void btCancelarClick();
  vcl::ModalResult Resultado() const { return resultado_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Autorizado(const char* oque);
  core::TWinPdv& w_;
  vcl::ModalResult resultado_ = vcl::ModalResult::None;
};

}  // namespace venda
