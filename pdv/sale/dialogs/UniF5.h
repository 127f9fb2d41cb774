#pragma once
// TForF5: cash movements that are no sale (supply, withdrawal, payment). An
// operator gives name and password, the amount and a history; the movement is
// recorded and then the drawer opens through the NFC-e library. A drawer that
// does not open takes the row back, so no cash leaves the drawer unrecorded.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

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

// The kind an arrow key chooses in the group of kinds, as in a radio group:
// from kind `de` one step (`passo` 1 or -1) to the next kind offered, round
// the ends.
int TipoPelaSeta(int de, int passo, const std::array<bool, 3>& oferecido);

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
  // What OK recorded, for the sale screen's message line.
  const std::string& Resultado() const { return resultado_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  rtl::Currency Valor() const;
  // The checks before the drawer: settings, backup, the library and its function.
  void* PreparaGaveta(int32_t& empresa);
  // Deletes the row left without its drawer (after the message `antes`);
  // false, with the operator told, while it stays.
  bool ApagaLinhaSemGaveta(const char* antes = nullptr);
  // The kind chosen: the button checked and focused.
  void EscolheTipo(int tipo);
  std::array<QRadioButton*, 3> Tipos() const { return {rbSuprimento, rbSangria, rbPagamentos}; }
  core::TWinPdv& w_;
  vcl::KeyRouter* teclas_;
  std::string resultado_;
};

}  // namespace venda
