#include "roredez/forms/UniSelec.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/bde/client_dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/form_position.h"
#include "roredez/forms/UniLocFor.h"
#include "roredez/forms/UniLocaliza.h"
#include "roredez/grid/column_index.h"

namespace roredez {

TForSelec::TForSelec(QWidget* parent) : QDialog(parent), hook_(this, nullptr) {
  setObjectName("ForSelec");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(521, 281);
  new vcl::FormPositionSaver(this);  // the pick list opens where it was left
  Grade = new TDB3DGrid(this);
  Grade->setObjectName("Grade");
  Grade->setSelectionBehavior(QAbstractItemView::SelectItems);
  Grade->MultiSelect = true;
  // Picking only reads: a box toggled here would lock the caller's row while
  // the dialog waits and be written when the dataset moves, even on Sair.
  Grade->ReadOnly = true;
  Grade->setToolTip(QString::fromUtf8("Clique sobre o título da coluna \ndesejada para ordenar a grade."));
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  BtLocaliza = button("BtLocaliza", "&Localizar");
  BtSelec3 = button("BtSelec3", "Lim&pa");
  BtLocPorFornec = button("BtLocPorFornec", "L&oc. por For.");
  BtSelec4 = button("BtSelec4", "&Selec. Tudo");
  BtSelec1 = button("BtSelec1", "&Ok");
  BtSelec2 = button("BtSelec2", "&Sair");
  auto* panel = new QVBoxLayout;
  for (QPushButton* b : {BtLocaliza, BtSelec3, BtLocPorFornec, BtSelec4, BtSelec1, BtSelec2}) panel->addWidget(b);
  panel->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->addWidget(Grade, 1);
  layout->addLayout(panel);
  hook_ = LibraryHook(this, BtSelec2);

  connect(BtSelec1, &QPushButton::clicked, this, &TForSelec::BtSelec1Click);
  connect(BtSelec2, &QPushButton::clicked, this, &TForSelec::BtSelec2Click);
  connect(BtSelec3, &QPushButton::clicked, this, &TForSelec::BtSelec3Click);
  connect(BtSelec4, &QPushButton::clicked, this, &TForSelec::BtSelec4Click);
  connect(BtLocaliza, &QPushButton::clicked, this, &TForSelec::BtLocalizaClick);
  connect(BtLocPorFornec, &QPushButton::clicked, this, &TForSelec::BtLocPorFornecClick);
  Grade->Localizar = [this](QObject*) { BtLocalizaClick(); };
  Grade->OnTitleClick = [this](int column) { GradeTitleClick(column); };
  Grade->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { GradeKeyDown(key, shift); };
  Grade->OnKeyPress = [this](QChar& key) { GradeKeyPress(key); };
  Grade->OnDrawColumnCell = [this](const QModelIndex& cell, QStyle::State state, TCellColors& colors) {
    GradeDrawColumnCell(cell, state, colors);
  };
  connect(Grade, &QAbstractItemView::doubleClicked, this, [this] { BtSelec1Click(); });
}

TForSelec::~TForSelec() { hook_.remove(); }

void TForSelec::PreparaBotoes() {
  BtSelec1->setText(VariasLinhas ? "&Ok" : "&Transfere");
  BtSelec3->setVisible(VariasLinhas);
}

void TForSelec::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  hook_.install();
  // A window the window system maps again (restored, back from another
  // desktop) keeps the rows the operator marked.
  if (e->spontaneous()) return;
  Grade->SelectedRows.Clear();
  Grade->viewport()->update();
  Grade->setFocus();
}

void TForSelec::hideEvent(QHideEvent* e) {
  hook_.remove();
  QDialog::hideEvent(e);
}

void TForSelec::BtSelec1Click() { accept(); }

void TForSelec::BtSelec2Click() {
  Grade->SelectedRows.Clear();
  if (bde::TDataSet* ds = Grade->DataSet(); ds && ds->Active()) ds->First();
  reject();
}

void TForSelec::BtSelec3Click() { Grade->SelectedRows.Clear(); }

void TForSelec::BtSelec4Click() {
  bde::TDataSet* ds = Grade->DataSet();
  if (!ds || !ds->Active()) return;
  for (ds->First(); !ds->Eof(); ds->Next()) Grade->SelectedRows.SetCurrentRowSelected(true);
}

void TForSelec::runDialog(QDialog& d) {
  if (OnFindDialog)
    OnFindDialog(d);
  else
    d.exec();
}

void TForSelec::BtLocalizaClick() {
  TForLocaliza d(this);
  d.Modo = TipoDataSet == tdClientDataSet ? 1 : 0;
  d.Grade = Grade;
  runDialog(d);
}

void TForSelec::BtLocPorFornecClick() {
  TForLocaliza_Por_Fornecedor d(this);
  d.DataSet = Grade->DataSet();
  runDialog(d);
}

bool TForSelec::ColunaTemIndice(TDB3DGrid& grid, int column, bde::TTable& table) {
  return ColumnHasIndex(grid, column, table);
}

void TForSelec::MarcaTitulos(const std::string& indexFields) {
  const auto& columns = Grade->Columns()->columns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    Grade->Columns()->setTitleBold(i, rtl::SameText(columns[i].FieldName, indexFields));
}

void TForSelec::GradeTitleClick(int column) {
  bde::TDataSet* ds = Grade->DataSet();
  const auto& columns = Grade->Columns()->columns();
  if (!ds || column < 0 || column >= static_cast<int>(columns.size())) return;
  if (TipoDataSet == tdTable) {
    auto* table = dynamic_cast<bde::TTable*>(ds);
    if (!table) return;
    // A range the caller set lives on its order: another would drop it.
    if (ColunaTemIndice(*Grade, column, *table) && !table->HasRange())
      table->SetIndexFieldNames(columns[column].FieldName);
    MarcaTitulos(table->IndexFieldNames());
  } else if (TipoDataSet == tdClientDataSet) {
    auto* cds = dynamic_cast<bde::TClientDataSet*>(ds);
    if (!cds) return;
    cds->SetIndexFieldNames(columns[column].FieldName);
    MarcaTitulos(cds->IndexFieldNames());
  } else {
    return;
  }
  Grade->SelectedRows.Clear();
  Grade->viewport()->update();
}

void TForSelec::GradeKeyDown(int& key, Qt::KeyboardModifiers shift) {
  bde::TDataSet* ds = Grade->DataSet();
  if (key == Qt::Key_Delete && shift == Qt::ControlModifier) {
    key = 0;  // no record is deleted from a pick list
    return;
  }
  if (shift != Qt::NoModifier) return;
  switch (key) {
    case Qt::Key_Up:
      if (ds && ds->Active()) ds->Prior();
      key = 0;
      break;
    case Qt::Key_Down:
      if (ds && ds->Active()) ds->Next();
      key = 0;
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int c = Grade->SelectedIndex() + (key == Qt::Key_Left ? -1 : 1);
      if (c >= 0 && c < Grade->Columns()->columnCount()) Grade->SetSelectedIndex(c);
      key = 0;
      break;
    }
    default:
      break;
  }
}

void TForSelec::GradeKeyPress(QChar& key) {
  bde::TDataSet* ds = Grade->DataSet();
  if (key == QChar(27)) {
    Grade->SelectedRows.Clear();
    reject();
  } else if (key == QChar(' ')) {
    if (!VariasLinhas) {
      Grade->SelectedRows.Clear();
      Grade->SelectedRows.SetCurrentRowSelected(true);
    } else {
      Grade->SelectedRows.SetCurrentRowSelected(!Grade->SelectedRows.CurrentRowSelected());
    }
  } else if (key == QChar('\r')) {
    // One row: Enter takes the row it is pressed on, not one marked before
    // the cursor was moved off it.
    if (!VariasLinhas && ds && ds->Active() && !ds->IsEmpty()) {
      Grade->SelectedRows.Clear();
      Grade->SelectedRows.SetCurrentRowSelected(true);
    }
    Grade->viewport()->update();
    BtSelec1Click();
  }
}

void TForSelec::GradeDrawColumnCell(const QModelIndex& cell, QStyle::State state, TCellColors& colors) {
  const QPalette& pal = Grade->palette();
  const bool marked = Grade->IsRowMarked(cell.row());
  if (marked) colors = {Qt::white, pal.color(QPalette::WindowText)};
  // The current cell while the grid has not the focus (a find dialog over
  // it): the active caption's text colour, which Qt's own title bars take
  // from the highlighted text. On a marked row it keeps the highlight under
  // it, or the text would vanish white on white.
  if ((state & QStyle::State_Selected) && !(state & QStyle::State_HasFocus)) {
    colors.Text = pal.color(QPalette::HighlightedText);
    if (marked) colors.Background = pal.color(QPalette::Highlight);
  }
}

}  // namespace roredez
