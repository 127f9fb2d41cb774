/*
 * Shows the sale screen's function keys as a column of labels above one OK button, which closes
 * the dialog as accepted by click or by Esc.
 */
#include "pdv/sale/dialogs/UniF1.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/vcl/key_router.h"

namespace venda {

TForF1::TForF1(QWidget* parent) : QDialog(parent) {
  setObjectName("ForF1");
  setWindowTitle("Ajuda");
  // A small dialog of fixed size: no handle to resize it.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* raiz = new QVBoxLayout(this);
  // Hidden entries are still built and stored, so Rotulos keeps one label per table entry in table
  // order: thirteen labels, two of them hidden.
  struct Rotulo {
    const char* texto;
    bool visivel;
  };
  // The till key shows: F9 opens and closes the cash register here.
  const Rotulo rotulos[] = {{"F1 - Ajuda", true},
                            {"F2 - Cancela Item", true},
                            {"F3 - Configurações TEF PayGo", true},
                            {"F3 - Cancela Último Cupom", false},
                            {"F4 - Inserir Quantidade/Desconto/Valor", true},
                            {"F5 - Suprimento / Sangria / Pagamentos", true},
                            {"F6 - Modo de Operação", true},
                            {"F7 - Ajustes Impressora", true},
                            {"F8 - Ajustes Gerais", true},
                            {"F9 - Abertura / Fechamento de Caixa", true},
                            {"F11 - Configurações NFC-e", true},
                            {"F11 - Leitura X / Z / Memória Fiscal", false},
                            {"F12 - Cadastro de Produtos", true}};
  for (const Rotulo& r : rotulos) {
    auto* l = new QLabel(QString::fromUtf8(r.texto), this);
    l->setVisible(r.visivel);
    raiz->addWidget(l);
    Rotulos.push_back(l);
  }
  LMDBTF1 = new QPushButton("OK", this);
  LMDBTF1->setObjectName("LMDBTF1");
  // Not auto-default, so the dialog's default-button handling does not press it; closing is left
  // to the click and the key router.
  LMDBTF1->setAutoDefault(false);
  raiz->addWidget(LMDBTF1);
  connect(LMDBTF1, &QPushButton::clicked, this, &TForF1::LMDBTF1OKClick);
  // Enter and Esc on the button close the dialog.
  auto* teclas = new vcl::KeyRouter(this);
  // Esc goes through the OK handler, so even a cancel by key returns Accepted.
  teclas->Cancela([this] { LMDBTF1OKClick(); });
  // Focus starts on the button, the dialog's only control that takes keys.
  LMDBTF1->setFocus();
}

void TForF1::LMDBTF1OKClick() { accept(); }

}  // namespace venda
