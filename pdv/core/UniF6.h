#pragma once
// TForF6: the operation mode (price enquiry, direct sale, order entry, cash
// desk). Applying a mode checks the change is allowed, swaps the tables and
// the fiscal printer library for the new mode, saves the mode to VOZ.INI and
// adapts the sale screen; the screen runs its activation afterwards.
#include <QDialog>
#include <functional>
#include <string>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vcl {
class KeyRouter;
}

namespace core {

class TWinPdv;

// What the mode change needs from the sale screen and the table groups.
struct AmbienteModo {
  // The groups of the mode, under its number: the stock group alone for mode
  // 1, the stock, VOZ and registries groups otherwise. Raises on error.
  std::function<void(int modo)> AbreGrupos;
  // Frees the fiscal printer library.
  std::function<void()> LiberaECF;
  // The sale screen after a change: item totals, message line and code
  // cleared, seller caption, the mode's layout and caption.
  std::function<void()> AdaptaTela;
};

class TForF6 : public QDialog {
 public:
  TForF6(TWinPdv& w, AmbienteModo ambiente, QWidget* parent = nullptr);
  ~TForF6() override;

  QGroupBox *gbOpcaoOperacao, *gbOperacao;
  QRadioButton *rbVendaDireta, *rbPedido, *rbConsulta, *rbCaixa;
  QPushButton *btAplicar, *btOk, *btNovaRoredez, *btCancelar;

  void FormActivate();
  void rbVendaDiretaClick();
  void btNovaRoredezClick();
  void btAplicarClick();
  void btOkClick();
  void btCancelarClick();

  bool AplicaModo();
  // The lower-cased mode name allowed now (its message when not).
  bool PermiteMudarModo(const std::string& nome);
  // A mode was applied while the dialog was open.
  bool ModoAplicado() const { return aplicado_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Entra();
  TWinPdv& w_;
  AmbienteModo ambiente_;
  vcl::KeyRouter* teclas_;
  bool aplicado_ = false;
};

}  // namespace core
