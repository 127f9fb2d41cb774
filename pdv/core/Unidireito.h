#pragma once
// Access rights by operator level and module (TbNiv), the supervisor override
// TForDireito, and the record signatures ass_opr of rows that several
// stations may change.
#include <QDialog>
#include <string>

#include "platform/vcl/key_filter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bde {
class TDataSet;
}

namespace core {

// "Liberação de Acesso": an operator whose level has the right types his
// password so that the logged operator may go on.
class TForDireito : public QDialog {
 public:
  TForDireito(int operacao, const std::string& modulo, QWidget* parent = nullptr);
  ~TForDireito() override;

  QLabel* Lb_Nome;
  QLabel* Lb_Senha;
  QComboBox* Ed_Nome;
  QLineEdit* Ed_senha;
  QPushButton* BtSen1;
  QPushButton* BtSen2;

  bool Liberado() const { return liberado_; }

  void FormActivate();
  void FormClose();
  void BtSen1Click();
  void BtSen2Click();
  bool FiltraTeclas(QObject* receiver, QKeyEvent* event);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  int operacao_;
  std::string modulo_;
  bool liberado_ = false;
  bool filtrando_ = false;
  vcl::KeyFilter::Saved salvo_;
};

// True when the flag `operacao` (1-based) of ace_niv allows it for `nivel` in
// the module; level 0 has every right. Reads TbNiv only.
bool NivelPermite(int nivel, int operacao, const std::string& modulo);

// True when the logged operator may carry out the operation of the module,
// by his level or by a supervisor's password in TForDireito. A module that
// TbMod does not hold (or TbMod closed) is refused with a message.
bool VerificaAcesso(int operacao, const std::string& modulo);

// The question about a row signed by someone else. Mode 0 before saving a
// change, 1 before deleting, 2 deletion, 3 own signature. 0 go on, 1 reload
// the row, 2 cancel.
int VerificaAssinatura(bde::TDataSet& tabela, int modo);
// The question of mode 0 for a row whose signature is no longer the own one,
// naming the holder `codigo` (0 or an operator who no longer exists: "por
// outro usuário."). 1 reload, 2 cancel.
int PerguntaRegistroModificado(int codigo);

// Clears the signature of the current row (edit, 0, post, flush). False when
// anything failed; nothing is shown.
bool LimpaAssinatura(bde::TDataSet& tabela);

enum class TAssinatura { Assinado, DeOutro, Falhou };
// Signs the current row with the logged operator's code. The edit re-reads the
// row under its record lock: a row that by then holds another code is left as
// it is (DeOutro). Falhou when a write failed (nothing shown).
TAssinatura AssinaRegistro(bde::TDataSet& tabela);

}  // namespace core
