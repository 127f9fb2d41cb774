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
  TForLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption, QWidget* parent = nullptr);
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
  vcl::KeyFilter::Saved salvo_;
  bool filtrando_ = false;
};

// A key-down of Tab sent on as Enter to the receiver (the small dialogs' key
// hooks); true when it did so.
bool TabComoEnter(QObject* receiver, QKeyEvent* event);

// Shows the find dialog modally for the field of the dataset; always false.
bool ChamaLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption);

}  // namespace core
