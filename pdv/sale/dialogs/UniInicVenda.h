#pragma once
// TForInicVenda: the seller, payment condition and client of a sale taken in
// a dialog, put into the sale and into the sale screen's captions.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace bde {
class TTable;
}
namespace core {
class TWinPdv;
}

namespace venda {

class TForInicVenda : public QDialog {
  Q_OBJECT
 public:
  // `vendedor` and `cliente`: the sale screen's captions.
  TForInicVenda(core::TWinPdv& w, QLabel* vendedor, QLabel* cliente, QWidget* parent = nullptr);

  QLineEdit *Ed_Vendedor, *Ed_Condicao, *Ed_Cliente;
  QPushButton *btOk, *btDados, *btCancela;
  int Vendedor = 0, Condicao = 0, Cliente = 0;
  // Set when an edit is entered, cleared by Enter in an edit: while set,
  // entering the next edit confirms the previous one without a pick list.
  bool ConfirmaAoSair = false;

  void FormActivate();
  bool ConfirmaVendedor(bool permiteSelecao, bool avanca);
  bool ConfirmaCondicao(bool permiteSelecao, bool avanca);
  bool ConfirmaCliente(bool permiteSelecao, bool avanca);
  void btOkClick();
  void btCancelaClick();
  void btDadosClick();
  // Entering an edit, as its focus-in does.
  void Entra(QLineEdit* e);

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  bool Confirma(QLineEdit* e, int& codigo, bool achou, bde::TTable* t, const char* campoCodigo, const char* campoNome,
                QLineEdit* proximo);
  core::TWinPdv& w_;
  QLabel *lbVendedor_, *lbCliente_;
};

}  // namespace venda
