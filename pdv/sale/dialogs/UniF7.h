#pragma once
// TForF7: the fiscal printer's settings of VOZ.INI ("Ajustes Impressora").
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vcl {
class KeyRouter;
}

namespace venda {

class TForF7 : public QDialog {
 public:
  explicit TForF7(QWidget* parent = nullptr);

  QCheckBox *CheckBox1, *Cb_Conf_Porta, *Cb_Imp_Ped, *Cb_Horario_Verao;
  QComboBox* Porta_Impressora;
  QPushButton *btAplicar, *btOk, *btNovaRoredez, *btCancelar;

  void FormActivate();
  void btAplicarClick();
  void btOkClick();
  void btNovaRoredezClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  vcl::KeyRouter* teclas_;
  bool ativado_ = false;
  // The controls the operator changed since the settings were loaded; only
  // these are written back.
  bool carregando_ = false;
  bool mudouUsar_ = false, mudouConfPorta_ = false, mudouVerao_ = false, mudouPorta_ = false;
};

}  // namespace venda
