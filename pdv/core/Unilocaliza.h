#pragma once
// TForLocaliza: moves a dataset to the first row whose field begins with what
// the operator types, as it is typed. Leaves the dataset where it stands.
#include <QDialog>
#include <string>

#include "platform/vcl/key_filter.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace bde {
class TDataSet;
class TField;
}  // namespace bde

namespace core {

class TForLocaliza : public QDialog {
 public:
  // The caption names the field for the operator.
  // With `sobre`, the dialog opens over that control, whatever position
  // was saved.
  TForLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption, QWidget* parent = nullptr,
               QWidget* sobre = nullptr);
  ~TForLocaliza() override;

  QLabel* Lb_Campo;
  QLineEdit* Edit;
  QPushButton* BtSair;

  void FormActivate();
  void FormClose();
  void EditChange();
  bool FiltraTeclas(QObject* receiver, QKeyEvent* event);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Procura(const std::string& texto);
  bde::TField* campo_;
  bde::TDataSet* dados_;
  QWidget* sobre_;
  vcl::KeyFilter::Saved salvo_;
  bool filtrando_ = false;
};

// A key-down of Tab sent on as Enter to the receiver (the small dialogs' key
// hooks); true when it did so.
bool TabComoEnter(QObject* receiver, QKeyEvent* event);

// Shows the find dialog modally for the field of the dataset, over `sobre`
// when given (the control searched); always false.
bool ChamaLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption, QWidget* sobre = nullptr);

}  // namespace core
