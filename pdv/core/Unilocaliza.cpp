/*
 * An incremental search dialog that moves a dataset's cursor to the first row whose field starts
 * with the typed text, on each change. A data field is searched directly, a calculated field
 * through its Origin, and a lookup field by finding the text in the lookup dataset and then
 * locating its key in the main dataset. While shown it sits over the searched control and replaces
 * the key hook, turning Tab into Enter and Esc into Sair; hiding or destruction restores the hook
 * saved at construction. ChamaLocaliza runs it modally, and TabComoEnter is shared with other
 * dialogs.
 */
#include "pdv/core/Unilocaliza.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "pdv/core/programa.h"
#include "platform/bde/dataset.h"
#include "platform/vcl/form_position.h"

namespace core {

TForLocaliza::TForLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption, QWidget* parent,
                           QWidget* sobre)
    : QDialog(parent), campo_(campo), dados_(dados), sobre_(sobre) {
  setObjectName("ForLocaliza");
  setWindowTitle("Localizar");
  Lb_Campo = new QLabel(QString::fromStdString(caption), this);
  Lb_Campo->setObjectName("Lb_Campo");
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  BtSair = new QPushButton("&Sair", this);
  BtSair->setObjectName("BtSair");
  BtSair->setAutoDefault(false);
  auto* campos = new QVBoxLayout;
  campos->addWidget(Lb_Campo);
  campos->addWidget(Edit);
  auto* raiz = new QHBoxLayout(this);
  raiz->addLayout(campos, 1);
  raiz->addWidget(BtSair, 0, Qt::AlignBottom);
  new vcl::FormPositionSaver(this, ArquivoIniPrograma());
  // Typed letters become capitals.
  connect(Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t == t.toUpper()) return;
    const int cursor = Edit->cursorPosition();
    Edit->setText(t.toUpper());
    Edit->setCursorPosition(cursor);
  });
  connect(Edit, &QLineEdit::textChanged, this, &TForLocaliza::EditChange);
  // Enter and Sair both accept; the dataset stays on the last row found.
  connect(Edit, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(BtSair, &QPushButton::clicked, this, &QDialog::accept);
  // FormCreate: the hook in force now comes back when the dialog closes.
  salvo_ = vcl::KeyFilter::save();
}

TForLocaliza::~TForLocaliza() { FormClose(); }

void TForLocaliza::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Over the control searched: neither a window manager nor a position
  // saved from another screen's layout decides where the operator looks.
  if (sobre_ && sobre_->isVisible()) {
    const QPoint centro = sobre_->mapToGlobal(sobre_->rect().center());
    // With the control's centre at (500,300) and a 200x100 frame, the dialog moves to (400,250).
    move(centro - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  FormActivate();
  Edit->setFocus();
}

void TForLocaliza::hideEvent(QHideEvent* e) {
  FormClose();
  QDialog::hideEvent(e);
}

void TForLocaliza::FormActivate() {
  // Installed on each show; the hook saved at construction is the one restored.
  vcl::KeyFilter::install([this](QObject* r, QKeyEvent* e) { return FiltraTeclas(r, e); });
  filtrando_ = true;
}

void TForLocaliza::FormClose() {
  if (!filtrando_) return;
  filtrando_ = false;
  vcl::KeyFilter::restore(salvo_);
}

bool TForLocaliza::FiltraTeclas(QObject* receiver, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (TabComoEnter(receiver, e)) return true;
  if (e->key() == Qt::Key_Escape) {
    QWidget* ativa = QApplication::activeWindow();
    // Esc is always consumed, but it presses Sair only when the active window has an object name.
    if (ativa && !ativa->objectName().isEmpty()) BtSair->click();
    return true;
  }
  return false;
}

void TForLocaliza::EditChange() {
  const std::string texto = Edit->text().toStdString();
  // An empty text leaves the cursor where it was, and so does a missing field or dataset.
  if (texto.empty() || !dados_ || !campo_) return;
  try {
    Procura(texto);
  } catch (const std::exception&) {
    // A text the field cannot hold finds nothing; the dataset stays.
  }
}

void TForLocaliza::Procura(const std::string& texto) {
  const bde::Variant valor(texto);
  switch (campo_->FieldKind()) {
    case bde::TFieldKind::fkData:
      // The partial key option matches the typed text as a prefix of the field's value.
      dados_->Locate(campo_->FieldName(), valor, bde::loPartialKey);
      return;
    case bde::TFieldKind::fkCalculated:
      // A calculated field holds no stored column, so the search runs on the field named by its
      // Origin.
      dados_->Locate(campo_->Origin, valor, bde::loPartialKey);
      return;
    case bde::TFieldKind::fkLookup: {
      bde::TDataSet* origem = campo_->LookupDataSet;
      if (!origem || !origem->Locate(campo_->LookupResultField, valor, bde::loPartialKey)) return;
      // The row whose key fields hold the key of the look-up row found.
      std::vector<bde::Variant> chave;
      std::string nomes = campo_->LookupKeyFields;
      // Splits LookupKeyFields on ';': "A;B" gives i=0, fim=1, "A", then i=2, fim=3, "B", then i=4
      // ends the loop.
      for (size_t i = 0; i <= nomes.size();) {
        const size_t fim = std::min(nomes.find(';', i), nomes.size());
        chave.push_back(origem->FieldByName(nomes.substr(i, fim - i))->Value());
        i = fim + 1;
      }
      // The values are matched to KeyFields in the order of LookupKeyFields.
      dados_->Locate(campo_->KeyFields, chave);
      return;
    }
  }
}

bool TabComoEnter(QObject* receiver, QKeyEvent* e) {
  // Only an unmodified Tab is replaced, so Shift+Tab passes through.
  if (e->type() != QEvent::KeyPress || e->key() != Qt::Key_Tab || e->modifiers() != Qt::NoModifier) return false;
  // A Return is sent at once to the same receiver, and the Tab is consumed.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(receiver, &enter);
  return true;
}

bool ChamaLocaliza(bde::TField* campo, bde::TDataSet* dados, const std::string& caption, QWidget* sobre) {
  // The parent is the window of the searched control, else the active window; the function returns
  // false in every case.
  TForLocaliza f(campo, dados, caption, sobre ? sobre->window() : QApplication::activeWindow(), sobre);
  f.exec();
  return false;
}

}  // namespace core
