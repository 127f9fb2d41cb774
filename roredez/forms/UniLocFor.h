#pragma once
// TForLocaliza_Por_Fornecedor: finds a product of the pick list by a
// supplier's code and the supplier's own code for the item (table TbRif).
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace bde {
class TDataSet;
}

namespace roredez {

class LibraryHook;

class TForLocaliza_Por_Fornecedor : public QDialog {
  Q_OBJECT
 public:
  explicit TForLocaliza_Por_Fornecedor(QWidget* parent = nullptr);
  ~TForLocaliza_Por_Fornecedor() override;

  QLineEdit* Ed_For;
  QLineEdit* Ed_ite;
  QPushButton* BtSair;
  bde::TDataSet* DataSet = nullptr;  // the pick list's dataset

  void Ed_ForEnter();
  void Ed_iteEnter();
  // Folder of TbRif: the pick list's database (the current folder when the
  // dataset has none, as a blank database name meant on the platform).
  std::string PastaDoDataSet() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  LibraryHook* hook_;
};

}  // namespace roredez
