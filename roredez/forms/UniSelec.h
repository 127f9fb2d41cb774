#pragma once
// TForSelec: the pick list. Shows a dataset in the grid and lets the operator
// choose one row (or several); the choice is the grid's bookmark list.
#include <QDialog>

#include "roredez/forms/library_hook.h"
#include "roredez/grid/DBGrid3D.h"

class QPushButton;

namespace bde {
class TTable;
}

namespace roredez {

// How the pick list treats its dataset.
enum TipoDataSet { tdTable = 0, tdQuery = 1, tdClientDataSet = 2 };

class TForSelec : public QDialog {
  Q_OBJECT
 public:
  explicit TForSelec(QWidget* parent = nullptr);
  ~TForSelec() override;

  TDB3DGrid* Grade;
  QPushButton* BtLocaliza;
  QPushButton* BtSelec3;
  QPushButton* BtLocPorFornec;
  QPushButton* BtSelec4;
  QPushButton* BtSelec1;
  QPushButton* BtSelec2;

  bool VariasLinhas = false;
  int TipoDataSet = tdTable;

  // Buttons and captions for one or several rows.
  void PreparaBotoes();

  void BtSelec1Click();
  void BtSelec2Click();
  void BtSelec3Click();
  void BtSelec4Click();
  void BtLocalizaClick();
  void BtLocPorFornecClick();
  void GradeTitleClick(int column);
  void GradeKeyDown(int& key, Qt::KeyboardModifiers shift);
  void GradeKeyPress(QChar& key);
  void GradeDrawColumnCell(const QModelIndex& cell, QStyle::State state, TCellColors& colors);

  // Whether an index of the table has exactly this column's field.
  static bool ColunaTemIndice(TDB3DGrid& grid, int column, bde::TTable& table);

  // Hooks for tests: what the find buttons open, in place of the dialogs.
  std::function<void(QDialog&)> OnFindDialog;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void MarcaTitulos(const std::string& indexFields);
  void runDialog(QDialog& d);

  LibraryHook hook_;
};

}  // namespace roredez
