#include "roredez/forms/UniLocaliza.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <vector>

#include "platform/bde/client_dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/table.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/form_position.h"
#include "roredez/forms/library_hook.h"
#include "roredez/forms/upper_edit.h"
#include "roredez/grid/DBGrid3D.h"

namespace roredez {

struct TForLocaliza::Hook : LibraryHook {
  using LibraryHook::LibraryHook;
};

TForLocaliza::TForLocaliza(QWidget* parent) : QDialog(parent) {
  setObjectName("ForLocaliza");
  setWindowTitle("Localizar");
  resize(494, 91);
  new vcl::FormPositionSaver(this);  // opens where it was left
  Lb_Campo = new QLabel("Campo", this);
  Ed_Campo = new QLineEdit(this);
  Ed_Campo->setObjectName("Ed_Campo");
  MakeUpperCase(Ed_Campo);
  Button1 = new QPushButton("&Sair", this);
  Button1->setObjectName("Button1");
  Button1->setAutoDefault(false);
  auto* edits = new QVBoxLayout;
  edits->addWidget(Lb_Campo);
  edits->addWidget(Ed_Campo);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(edits, 1);
  layout->addWidget(Button1, 0, Qt::AlignBottom);
  hook_ = new Hook(this, Button1);
  // A small letter typed is put in capitals within the change it made, whose
  // own signal then comes with the old text: the text now shown was searched.
  connect(Ed_Campo, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == Ed_Campo->text()) Ed_CampoChange();
  });
  connect(Ed_Campo, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TForLocaliza::~TForLocaliza() { delete hook_; }

void TForLocaliza::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  hook_->install();
  FormActivate();
  Ed_Campo->setFocus();
}

void TForLocaliza::hideEvent(QHideEvent* e) {
  hook_->remove();
  QDialog::hideEvent(e);
}

void TForLocaliza::FormActivate() {
  if (Modo == 2 || !Grade) return;
  const int column = Grade->SelectedIndex();
  const auto& columns = Grade->Columns()->columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return;
  Lb_Campo->setText(QString::fromStdString(columns[column].Title));
  Campo = columns[column].FieldName;
}

void TForLocaliza::Ed_CampoChange() {
  const QString text = Ed_Campo->text();
  if (text.isEmpty()) return;
  if (Modo == 2)
    procuraNaGrade(text);
  else
    procuraNoDataSet(text.toStdString());
}

void TForLocaliza::procuraNaGrade(const QString& text) {
  Achou = false;
  if (!StringGrid) return;
  const QString wanted = text.toUpper();
  const int column = StringGrid->currentColumn();
  for (int row = std::max(LinhaInicial, 0); row < StringGrid->rowCount(); ++row) {
    const QTableWidgetItem* item = StringGrid->item(row, column);
    const QString cell = item ? item->text().toUpper() : QString();
    if (Prefixo ? cell.left(wanted.size()) == wanted : cell == wanted) {
      StringGrid->setCurrentCell(row, column);
      Achou = true;
      return;
    }
  }
}

void TForLocaliza::procuraNoDataSet(const std::string& text) {
  bde::TDataSet* ds = Grade ? Grade->DataSet() : nullptr;
  if (!ds || !ds->Active() || Campo.empty()) return;
  bde::TField* campo = ds->FindField(Campo);
  if (campo && campo->FieldKind() == bde::TFieldKind::fkLookup) {
    procuraPorLookup(*ds, *campo, text);
    return;
  }
  if (campo && campo->FieldKind() == bde::TFieldKind::fkCalculated) {
    try {
      ds->Locate(campo->Origin, bde::Variant{text}, bde::loPartialKey);
    } catch (const std::exception&) {
      // the pick list stays where it was
    }
    return;
  }
  // The search order follows the field when it has one; a table without an
  // index on it keeps its order and is searched all the same. So does a table
  // the caller narrowed with a range, which lives on the caller's order.
  try {
    if (Modo == 1) {
      if (auto* cds = dynamic_cast<bde::TClientDataSet*>(ds)) cds->SetIndexFieldNames(Campo);
    } else if (auto* table = dynamic_cast<bde::TTable*>(ds)) {
      if (!table->HasRange()) table->SetIndexFieldNames(Campo);
    }
  } catch (const bde::EDatabaseError&) {
  }
  try {
    bde::TField* f = ds->FieldByName(Campo);
    f->Convert(bde::Variant{text});  // a text that is no value of the field counts as a failed search
    ds->Locate(Campo, bde::Variant{text}, bde::loPartialKey);
  } catch (const std::exception&) {
    ds->Last();
  }
}

// A look-up column shows another dataset's text: find the text there, then
// the row of the pick list whose key fields hold that row's key.
void TForLocaliza::procuraPorLookup(bde::TDataSet& ds, bde::TField& campo, const std::string& text) {
  bde::TDataSet* origem = campo.LookupDataSet;
  if (!origem || !origem->Active()) return;
  try {
    if (!origem->Locate(campo.LookupResultField, bde::Variant{text}, bde::loPartialKey)) return;
    std::vector<bde::Variant> chave;
    const std::string& nomes = campo.LookupKeyFields;
    for (size_t at = 0; at <= nomes.size();) {
      const size_t end = std::min(nomes.find(';', at), nomes.size());
      chave.push_back(origem->FieldByName(rtl::Trim(nomes.substr(at, end - at)))->Value());
      at = end + 1;
    }
    ds.Locate(campo.KeyFields, chave);
  } catch (const std::exception&) {
    // the pick list stays where it was
  }
}

}  // namespace roredez
