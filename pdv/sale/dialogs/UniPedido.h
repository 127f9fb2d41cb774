#pragma once
// TForPedido: recalls an order recorded earlier into the open sale (dialog
// code 12), or shows the number of the sale just recorded (code 16).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace venda {

class TForPri;

class TForPedido : public QDialog {
  Q_OBJECT
 public:
  explicit TForPedido(TForPri& tela, QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* edPedido;
  QPushButton *btOk, *btCancelar;

  // Once per show.
  void FormActivate();
  void btOkClick();
  void btCancelarClick();
  // The order `numero` into the open sale: its header codes, its items as
  // rows of the temporary table and lines of the item list, each registered
  // on the fiscal printer when one is in use. False, leaving nothing of it,
  // when the order cannot be recalled (the reason was shown).
  bool RecuperaPedido(int numero);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  TForPri& tela_;
  bool ativado_ = false;
};

}  // namespace venda
