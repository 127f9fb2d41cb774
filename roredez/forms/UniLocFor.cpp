/*
 * A dialog that finds a pick-list product by a supplier's code and that supplier's own item code.
 * It scans table TbRif and moves the caller's dataset onto the matching product through `Locate`
 * on `cdi_ite`. Enter in the supplier field only checks it and moves to the item field; Enter in
 * the item field runs the search and accepts on a find. Up in the item field goes back to the
 * supplier field. The library hook is installed on show and removed on hide.
 */
#include "roredez/forms/UniLocFor.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/bde/field.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/form_position.h"
#include "roredez/forms/library_hook.h"

namespace roredez {

TForLocaliza_Por_Fornecedor::TForLocaliza_Por_Fornecedor(QWidget* parent) : QDialog(parent) {
  setObjectName("ForLocaliza_Por_Fornecedor");
  setWindowTitle("Localiza por Fornecedor");
  resize(544, 132);
  new vcl::FormPositionSaver(this);  // opens where it was left
  Ed_For = new QLineEdit(this);
  Ed_For->setObjectName("Ed_For");
  Ed_ite = new QLineEdit(this);
  Ed_ite->setObjectName("Ed_ite");
  BtSair = new QPushButton("&Sair", this);
  BtSair->setObjectName("BtSair");
  // Keeps Sair from becoming the button that Enter presses while a field has the focus.
  BtSair->setAutoDefault(false);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("Código do Fornecedor"), this), 0, 0);
  layout->addWidget(Ed_For, 1, 0);
  layout->addWidget(new QLabel(QString::fromUtf8("Código do Item"), this), 0, 1);
  layout->addWidget(Ed_ite, 1, 1);
  layout->addWidget(BtSair, 1, 2);
  // Owned through `hook_` and deleted in the destructor, not by Qt's parenting.
  hook_ = new LibraryHook(this, BtSair);
  Ed_ite->installEventFilter(this);
  connect(Ed_For, &QLineEdit::returnPressed, this, &TForLocaliza_Por_Fornecedor::Ed_ForEnter);
  connect(Ed_ite, &QLineEdit::returnPressed, this, &TForLocaliza_Por_Fornecedor::Ed_iteEnter);
  connect(BtSair, &QPushButton::clicked, this, &QDialog::reject);
}

TForLocaliza_Por_Fornecedor::~TForLocaliza_Por_Fornecedor() { delete hook_; }

void TForLocaliza_Por_Fornecedor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Installed after the base show and removed before the base hide, so the hook is in place
  // exactly while the dialog is visible.
  hook_->install();
  Ed_For->setFocus();
}

void TForLocaliza_Por_Fornecedor::hideEvent(QHideEvent* e) {
  hook_->remove();
  QDialog::hideEvent(e);
}

bool TForLocaliza_Por_Fornecedor::eventFilter(QObject* watched, QEvent* e) {
  // Only Up in the item field is consumed; every other event goes on as usual.
  if (watched == Ed_ite && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Up) {
    Ed_For->setFocus();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TForLocaliza_Por_Fornecedor::Ed_ForEnter() {
  // A code made only of blanks counts as empty.
  if (rtl::Trim(Ed_For->text().toStdString()).empty()) {
    vcl::ShowMessage("Digite o código do fornecedor!");
    return;
  }
  Ed_ite->setFocus();
}

std::string TForLocaliza_Por_Fornecedor::PastaDoDataSet() const {
  // A table gives its file's folder and a query gives its database name; any other dataset gives
  // an empty string.
  if (auto* table = dynamic_cast<bde::TTable*>(DataSet)) return rtl::ExtractFilePath(table->TablePath());
  if (auto* query = dynamic_cast<bde::TQuery*>(DataSet)) return query->DatabaseName;
  return "";
}

void TForLocaliza_Por_Fornecedor::Ed_iteEnter() {
  const std::string fornecedor = rtl::Trim(Ed_For->text().toStdString());
  const std::string item = rtl::Trim(Ed_ite->text().toStdString());
  if (fornecedor.empty()) {
    vcl::ShowMessage("Digite o código do fornecedor!");
    Ed_For->setFocus();
    return;
  }
  if (item.empty()) {
    vcl::ShowMessage("Digite o código do Item!");
    Ed_ite->setFocus();
    return;
  }
  bool achou = false;
  {
    bde::TTable rif;
    rif.DatabaseName = PastaDoDataSet();
    rif.TableName = "TbRif";
    rif.Open();
    bde::TField* codFor = rif.FieldByName("for_rif");
    bde::TField* codIte = rif.FieldByName("cif_rif");
    bde::TField* produto = rif.FieldByName("ite_rif");
    // The product form keeps the supplier's code for the item as it was
    // typed, so blanks around it, typed or stored, are no part of the code.
    bde::Variant wanted;
    bool valido = true;
    try {
      // `Convert` throws `EConvertError` when the typed text is no value of the supplier field's
      // type, for example letters for a numeric code.
      wanted = codFor->Convert(bde::Variant{fornecedor});
    } catch (const rtl::EConvertError&) {
      valido = false;  // no supplier has such a code
    }
    // The scan goes on past a matching row whose product `Locate` cannot find, so a later TbRif
    // row with the same codes still gets its turn.
    for (rif.First(); valido && !achou && !rif.Eof(); rif.Next()) {
      // The supplier is compared as a converted value and the item as trimmed text.
      if (bde::CompareValues(codFor->Value(), wanted) != 0 || rtl::Trim(codIte->AsString()) != item) continue;
      // Found only when the pick list holds the product: one it lacks (gone,
      // or left out) would leave it on another row, taken by the next Enter.
      achou = !DataSet || DataSet->Locate("cdi_ite", produto->Value());
    }
  }  // TbRif is closed before any message waits for the operator
  // `accept` closes the dialog. When nothing is found, the message is shown and the dialog stays
  // open for another try.
  if (achou)
    accept();
  else
    vcl::ShowMessage(std::string("Fornecedor e Código do Item não localizado!"));
}

}  // namespace roredez
