/*
 * Lets the cashier type a CPF or a CNPJ into one masked field whose mask follows the kind chosen
 * in the radio group. The constructor selects CPF and runs the click handler itself, so the first
 * mask and title are set before the dialog shows. OK turns an untouched mask into an empty field
 * and accepts. Cancel empties the field and rejects, so a caller reading the field or Texto gets
 * nothing in either case.
 */
#include "pdv/sale/dialogs/UniCPF_CNPJ.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/radio_group_tavro.h"

namespace venda {

TForCPF_CNPJ::TForCPF_CNPJ(QWidget* parent) : QDialog(parent) {
  setObjectName("ForCPF_CNPJ");
  setWindowTitle("Incluir CNPJ e/ou CPF");
  // A small dialog of fixed size: no handle to resize it.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  Rg_CPF_CNPJ = new vcl::TRadioGroupTavro(this);
  Rg_CPF_CNPJ->setObjectName("Rg_CPF_CNPJ");
  Rg_CPF_CNPJ->setTitle("Tipo");
  Rg_CPF_CNPJ->SetItems({"CPF", "CNPJ"});
  Rg_CPF_CNPJ->SetColumns(2);
  Gb_Campo = new QGroupBox(this);
  Gb_Campo->setObjectName("Gb_Campo");
  Ed_CPF_CNPJ = new vcl::TMaskEdit(Gb_Campo);
  Ed_CPF_CNPJ->setObjectName("Ed_CPF_CNPJ");
  (new QVBoxLayout(Gb_Campo))->addWidget(Ed_CPF_CNPJ);
  btOk = new QPushButton("Ok", this);
  btOk->setObjectName("btOk");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  for (QPushButton* b : {btOk, btCancelar}) b->setAutoDefault(false);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btOk);
  botoes->addWidget(btCancelar);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(Rg_CPF_CNPJ);
  raiz->addWidget(Gb_Campo);
  raiz->addLayout(botoes);
  Rg_CPF_CNPJ->OnClick = [this] { Rg_CPF_CNPJClick(); };
  connect(btOk, &QPushButton::clicked, this, &TForCPF_CNPJ::btOkClick);
  connect(btCancelar, &QPushButton::clicked, this, &TForCPF_CNPJ::btCancelarClick);
  auto* teclas = new vcl::KeyRouter(this);
  teclas->Cancela([this] { btCancelarClick(); });
  // Enter walks from the kind to the field and from the field to the OK button.
  teclas->Caso("RG_CPF_CNPJ", Qt::Key_Return, [this] {
    Ed_CPF_CNPJ->setFocus();
    return true;
  });
  teclas->Caso("ED_CPF_CNPJ", Qt::Key_Return, [this] {
    btOk->setFocus();
    return true;
  });
  // FormCreate: the CPF.
  Rg_CPF_CNPJ->SetItemIndex(0);
  Rg_CPF_CNPJClick();
}

// The cashier types the document at once: the field, not the kind (CPF is
// already chosen), takes the keys.
void TForCPF_CNPJ::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Ed_CPF_CNPJ->setFocus();
}

void TForCPF_CNPJ::Rg_CPF_CNPJClick() {
  const bool cnpj = Rg_CPF_CNPJ->ItemIndex() == 1;
  Ed_CPF_CNPJ->SetEditMask(cnpj ? kMascaraCNPJ : kMascaraCPF);
  Gb_Campo->setTitle(cnpj ? "CNPJ" : "CPF");
  // Cleared so digits typed under one mask are not kept under the other.
  Ed_CPF_CNPJ->Clear();
}

void TForCPF_CNPJ::btOkClick() {
  const std::string t = Ed_CPF_CNPJ->Text();
  // kCPFVazio and kCNPJVazio are each mask with no digit typed: spaces in the digit slots,
  // separators kept.
  if (t.empty() || t == kCPFVazio || t == kCNPJVazio) Ed_CPF_CNPJ->Clear();
  accept();
}

void TForCPF_CNPJ::btCancelarClick() {
  Ed_CPF_CNPJ->Clear();
  reject();
}

std::string TForCPF_CNPJ::Texto() const {
  const std::string t = Ed_CPF_CNPJ->Text();
  // The same blank-mask test as OK, for a caller that reads before OK or without it.
  return (t == kCPFVazio || t == kCNPJVazio) ? std::string() : t;
}

}  // namespace venda
