// The library's exports: a pick list over the caller's dataset.
#include "roredez/roredez.h"

#include <QPushButton>

#include <memory>

#include "platform/bde/client_dataset.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/dialogs.h"
#include "roredez/forms/UniLocaliza.h"
#include "roredez/forms/UniSelec.h"

namespace roredez {
namespace {

// The one pick list alive, if any.
TForSelec* ForSelec = nullptr;

// Deletes the pick list on every exit from `Seleciona` past its declaration, exceptions included.
// Each pick therefore builds a fresh `TForSelec`, and the returns before the guard create none.
struct FormGuard {
  ~FormGuard() {
    delete ForSelec;
    ForSelec = nullptr;
  }
};

void Seleciona(const std::string& caption, bde::TDataSet* ds, int tipo, const std::string* fieldNames,
               int fieldNamesHigh, const std::string* titles, int titlesHigh, bool variasLinhas, rtl::TStringList* list,
               bde::TField* keyField, int mostraLocPorFornec) {
  if (!list) {
    vcl::ShowMessage("Seleção indisponível.\r\nNão foi criada a lista para a seleção!");
    return;
  }
  // The list is emptied before anything can fail, so every return below hands back an empty list,
  // which the caller reads as a cancelled pick.
  if (list->Count() > 0) list->Clear();
  if (!ds || !keyField) return;  // nothing to pick from or to return: an empty list, as a cancelled pick
  FormGuard guard;
  // `ForSelec` is set only here and the guard clears it, so a new form is built each time.
  if (!ForSelec) ForSelec = new TForSelec;
  ForSelec->setWindowTitle(QString::fromStdString(caption));
  ForSelec->VariasLinhas = variasLinhas;
  ForSelec->TipoDataSet = tipo;
  // Must follow the `VariasLinhas` assignment, since it sets the Ok caption and the Limpa button
  // from it.
  ForSelec->PreparaBotoes();
  ForSelec->Grade->SetDataSet(ds);
  // Columns are added only when both arrays have the same last index and that index is at least 0.
  // Otherwise none is added here.
  if (fieldNamesHigh == titlesHigh && fieldNamesHigh >= 0)
    for (int i = 0; i <= fieldNamesHigh; ++i) {
      // `FieldByName` is called before `AddColumn`, so an unknown name fails before a column for
      // it exists.
      ds->FieldByName(fieldNames[i]);  // an unknown field reaches the caller
      ForSelec->Grade->AddColumn(fieldNames[i], titles[i]);
    }
  // -1 leaves the button as the form made it, 1 shows it and 0 hides it.
  if (mostraLocPorFornec >= 0) ForSelec->BtLocPorFornec->setVisible(mostraLocPorFornec == 1);
  // Only Ok, Enter or a double click choose: the window's close box leaves
  // the marks standing and chooses nothing, as Sair and Esc.
  if (ForSelec->exec() != QDialog::Accepted) return;
  // Walks the marked rows by bookmark and adds each row's key-field text, leaving the dataset on
  // the last marked row.
  const TBookmarkList& selection = ForSelec->Grade->SelectedRows;
  for (int i = 0; i < selection.Count(); ++i) {
    ds->GotoBookmark(selection.Items(i));
    list->Add(ds->FieldByName(keyField->FieldName())->AsString());
  }
}

}  // namespace
}  // namespace roredez

using roredez::Seleciona;

extern "C" {

void Roredez_ClientDataSet(const std::string& Caption, bde::TClientDataSet* DataSet, const std::string* FieldNames,
                           int FieldNamesHigh, const std::string* Titles, int TitlesHigh, bool VariasLinhas,
                           rtl::TStringList*& List, bde::TField* KeyField) {
  // The High arguments are last indices, size minus one as `ChamaRoredez` passes them.
  Seleciona(Caption, DataSet, roredez::tdClientDataSet, FieldNames, FieldNamesHigh, Titles, TitlesHigh, VariasLinhas,
            List, KeyField, -1);
}

void Roredez_Table(const std::string& Caption, bde::TTable* DataSet, const std::string* FieldNames, int FieldNamesHigh,
                   const std::string* Titles, int TitlesHigh, bool VariasLinhas, rtl::TStringList*& List,
                   bde::TField* KeyField) {
  // The find-by-supplier button belongs to the product table only (exact name).
  const int porFornecedor = DataSet && DataSet->TableName == "TbIte" ? 1 : 0;
  Seleciona(Caption, DataSet, roredez::tdTable, FieldNames, FieldNamesHigh, Titles, TitlesHigh, VariasLinhas, List,
            KeyField, porFornecedor);
}

void Roredez_Query(const std::string& Caption, bde::TQuery* DataSet, const std::string* FieldNames, int FieldNamesHigh,
                   const std::string* Titles, int TitlesHigh, bool VariasLinhas, rtl::TStringList*& List,
                   bde::TField* KeyField) {
  Seleciona(Caption, DataSet, roredez::tdQuery, FieldNames, FieldNamesHigh, Titles, TitlesHigh, VariasLinhas, List,
            KeyField, -1);
}

void Roredez_DataSet(const std::string& Caption, bde::TDataSet* DataSet, const std::string* FieldNames,
                     int FieldNamesHigh, const std::string* Titles, int TitlesHigh, bool VariasLinhas,
                     rtl::TStringList*& List, bde::TField* KeyField) {
  // A plain dataset is treated as a query, so Localizar runs in mode 0 and a title click does
  // nothing.
  Seleciona(Caption, DataSet, roredez::tdQuery, FieldNames, FieldNamesHigh, Titles, TitlesHigh, VariasLinhas, List,
            KeyField, -1);
}

// Runs the find dialog in mode 2 over the string grid. The result is `Achou` from the dialog's
// last search, true only when that search found a row.
bool LocateString(QTableWidget*& Grid, int StartRow, bool PrefixMatch) {
  roredez::TForLocaliza d;
  d.Modo = 2;
  d.StringGrid = Grid;
  d.LinhaInicial = StartRow;
  d.Prefixo = PrefixMatch;
  d.exec();
  return d.Achou;
}

}  // extern "C"
