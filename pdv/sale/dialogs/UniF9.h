#pragma once
// TForF9: opens and closes the operator's cash register. Each opening or
// closing appends a TbCxp row whose number becomes the period of the
// following movements; a closing first moves the VOZ data to the back office
// and, with the fiscal printer in use, prints the X reading.
//
// A closing is done or not done: it stops at the first failed step with that
// step's message and the dialog stays open; the row is written once, whole,
// after the printer has finished; the till keys of VOZ.INI follow at once.
// The printer stays active when the till closes: a sale started afterwards
// opens its own coupon, and is recorded on it or not at all.
#include <QDialog>
#include <functional>
#include <string>

#include "pdv/sale/recording/caixa.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class TWinPdv;
}
namespace vcl {
class KeyRouter;
class TMaskEdit;
class TPasswordEdit;
class TRadioGroupTavro;
}  // namespace vcl

namespace venda {

// The VOZ day, the till flag and the period, written together in one replace
// of VOZ.INI. Nothing when the file does not exist.
void GravaChavesCaixa(const core::TWinPdv& w);

class TForF9 : public QDialog {
 public:
  explicit TForF9(core::TWinPdv& w, QWidget* parent = nullptr);
  ~TForF9() override;

  vcl::TRadioGroupTavro* Grupo_Modo;
  vcl::TMaskEdit *Ed_Data, *Ed_Hora;
  QLineEdit *Ed_Operador, *Ed_Numero;
  vcl::TPasswordEdit* Ed_Senha;
  QPushButton *btOk, *btDados, *btCancelar;

  // The screen's start of the fiscal printer (loaded here when the till is
  // closed and the printer is to be used).
  std::function<void()> AtivaECF;

  void FormActivate();
  void Grupo_ModoClick();
  void btOkClick();
  void btDadosClick();
  void btCancelarClick();

  // The typed date lies between the VOZ day (today when none) and today.
  bool DataValida() const;
  bool HoraValida() const;
  // The opening or closing was done (the dialog then closed).
  bool Concluido() const { return concluido_; }
  // What was done, for the sale screen to say: the till opened, or closed
  // with the X reading printed or not.
  const std::string& Resultado() const { return resultado_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool Abertura();
  bool Fechamento();
  bool Autentica(int64_t& codigo);
  void Termina(int periodo, const std::string& oque, bool aberto);
  core::TWinPdv& w_;
  vcl::KeyRouter* teclas_;
  bool ativado_ = false;
  bool concluido_ = false;
  std::string resultado_;
};

}  // namespace venda
