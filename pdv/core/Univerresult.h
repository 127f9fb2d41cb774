#pragma once
// TForVerResult: shows the verification log after a verification start.
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace core {

// The verification log: the data folder + "VOIntDb.Log", the one file the
// verification library appends to and this window reads.
std::string ArquivoLogVerificacao();

class TForVerResult : public QDialog {
  Q_OBJECT
 public:
  explicit TForVerResult(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QPushButton* Color95Button1;  // "&Sair"
  QPushButton* Color95Button2;  // "&Limpar"

  void FormActivate();
  void Color95Button2Click();

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace core
