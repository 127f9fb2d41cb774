#pragma once
// The progress window "Aguarde Verificação de Integridade".
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace tabmend {

class TmainForm : public QWidget {
  Q_OBJECT
 public:
  TmainForm();
  QLabel* Label1;
  QLabel* lbTableName;
  QLabel* LMDLabel4;
  QLabel* lbStatus;
  QProgressBar* Progress;
  QPushButton* BtParar;

 protected:
  void closeEvent(QCloseEvent* e) override;  // closing only hides
};

}  // namespace tabmend
