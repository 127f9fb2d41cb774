#pragma once
// TForLocaliza: finds a row as the operator types, in the pick list's
// selected column (modes 0 and 1) or in a string grid's current column (2).
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace bde {
class TDataSet;
class TField;
}  // namespace bde

namespace roredez {

class TDB3DGrid;

class TForLocaliza : public QDialog {
  Q_OBJECT
 public:
  explicit TForLocaliza(QWidget* parent = nullptr);
  ~TForLocaliza() override;

  QLabel* Lb_Campo;
  QLineEdit* Ed_Campo;
  QPushButton* Button1;

  // 0 the pick list over a table, query or other dataset; 1 over a client
  // dataset; 2 a string grid.
  int Modo = 0;
  TDB3DGrid* Grade = nullptr;          // modes 0 and 1
  std::string Campo;                   // the searched field (modes 0 and 1)
  QTableWidget* StringGrid = nullptr;  // mode 2
  int LinhaInicial = 0;
  bool Prefixo = false;
  bool Achou = false;

  void FormActivate();
  void Ed_CampoChange();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void procuraNaGrade(const QString& text);
  void procuraNoDataSet(const std::string& text);
  void procuraPorLookup(bde::TDataSet& ds, bde::TField& campo, const std::string& text);
  struct Hook;
  Hook* hook_;
};

}  // namespace roredez
