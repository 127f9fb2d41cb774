#pragma once
// TForF2: cancels one line of the open sale. The operator gives a name and
// password and the line's number; after a confirmation the line is cancelled
// on the coupon by the item's own number there, its reservation is given
// back and its row keeps status 6, so no line number ever moves.
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace vcl {
class KeyRouter;
class TMaskEdit;
class TPasswordEdit;
}  // namespace vcl

namespace venda {

class TForPri;

class TForF2 : public QDialog {
 public:
  explicit TForF2(TForPri& tela, QWidget* parent = nullptr);

  QLabel* pnItem;
  vcl::TMaskEdit *Ed_Data, *Ed_Hora;
  QLineEdit *Ed_Operador, *Ed_Numero;
  vcl::TPasswordEdit* Ed_Senha;
  QPushButton *BtOk, *btDados, *btCancelar;

  void FormActivate();
  void BtOkClick();
  void btDadosClick();
  void btCancelarClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // The list line showing number `n` whose row is live; null when none.
  QTreeWidgetItem* LinhaDoNumero(int n) const;
  void Seleciona(QTreeWidgetItem* linha);
  bool Cancela(QTreeWidgetItem* linha);
  TForPri& tela_;
};

}  // namespace venda
