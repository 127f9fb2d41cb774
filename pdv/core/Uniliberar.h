#pragma once
// TForLiberar: asks how to go on after a session that did not end cleanly.
#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace core {

class TForLiberar : public QDialog {
  Q_OBJECT
 public:
  // `inicioSessao`: the first line of the session log.
  explicit TForLiberar(const std::string& inicioSessao, QWidget* parent = nullptr);

  QLabel* lb_encerrado;
  QButtonGroup* Rd_Liberar;
  QPushButton* btOk;

  void btOkClick();
  bool Continua() const { return continua_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void done(int r) override;

 private:
  void FormClose();
  bool continua_ = false;
  bool fechado_ = false;
};

}  // namespace core
