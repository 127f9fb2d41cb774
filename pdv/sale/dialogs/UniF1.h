#pragma once
// TForF1: the function keys of the sale screen.
#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;

namespace venda {

class TForF1 : public QDialog {
 public:
  explicit TForF1(QWidget* parent = nullptr);
  std::vector<QLabel*> Rotulos;  // top to bottom, hidden ones included
  QPushButton* LMDBTF1;
  void LMDBTF1OKClick();
};

}  // namespace venda
