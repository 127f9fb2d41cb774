#pragma once
// TForPagto: the payment dialog of a sale. The installment plan of the sale's
// condition as a grid; per installment, what was received in cash, PIX,
// cheque, agreement vouchers or card, and the installment's financial data.
// Only cash gives change.
// Money stays in Currency here; recVenda's doubles are written only where the
// sale reads them.
#include <QDialog>
#include <array>
#include <vector>

#include "pdv/sale/recording/fechamento.h"
#include "pdv/sale/recording/parcelas.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace core {
class TWinPdv;
}

namespace venda {

using rtl::Currency;

class TForPagto : public QDialog, public recording::TPlanoPagamento {
  Q_OBJECT
 public:
  // Pages of ntPagamentos.
  enum Pagina { pInicial, pDinheiro, pPIX, pCheque, pConvenio, pCartao, pGets };
  // Grid columns.
  enum Coluna { cParcela, cVencimento, cValor, cDinheiro, cPIX, cCheque, cConvenio, cCartao, cBaixado };

  explicit TForPagto(core::TWinPdv& w, QWidget* parent = nullptr);
  ~TForPagto() override;

  // Builds the plan and shows the dialog modally. False when the builder
  // refused (nothing shown) or the operator cancelled.
  bool Executa();

  // Builds the plan and fills the grid; once per show. False when the
  // condition gives no plan.
  bool FormActivate();

  int BancoCheque = 0;
  Currency ValorParcelaAnterior;
  // The amount received typed on the sale screen: the first row's cash
  // opens with it.
  Currency RecebidoNaTela;

  // Controls.
  QStackedWidget* ntPagamentos;
  QTableWidget* sgParcelas;
  QLabel *pnTotal, *pnRecebido, *pnTroco;
  QPushButton *btOk, *btDados, *btCancelar;
  QLineEdit *edValorRecDinh, *edTroco, *edValorRecPIX;
  QLineEdit *edValorRecCheque, *edCnpjCpf, *edBanco, *edNumeroChq, *edVencChq;
  QPushButton* cbImprimecheque;
  QComboBox* Cb_Convenio;
  QLineEdit *edValorRecConvenio, *edCodigoConvenio, *edCodigoConveniado;
  QGroupBox* Rg_MeioPagCartao;
  QRadioButton *rbDebito, *rbCredito;
  QLineEdit* edValorRecCCredito;
  QComboBox* Cb_BandeiraCart;
  QLineEdit *Ed_CNPJInstPag, *Ed_CodAutorizacao, *edCodCartaoCredito, *edNumeroCartao, *meVencCartao;
  QLabel* lbParcela;
  QLineEdit *meVencimento, *edValorParcela, *edValorDesconto, *edValorAcrescimo;
  QComboBox *cbBaixa, *cbDC;
  QLineEdit *edContaHistorico, *edHistorico, *edContaBancaria, *edDuplicata, *edCentroCusto, *edPrevisao, *edReceita;

  // Handlers and routines.
  void sgParcelasDblClick();
  void RecebeDinheiro();
  void RecebePIX();
  void RecebeCheque();
  void RecebeConvenio();
  void RecebeCartao();
  bool ValidaValorRecebido(QLineEdit* campo);
  void LimpaValorRecebido();
  void AlteraValorParcela();
  void AplicaDesconto();
  void AplicaAcrescimo();
  void MostraDadosParcela();
  bool GravaDadosParcela();
  void edBancoKeyPress();
  // The four code look-ups of page "Gets"; `campo` is one of their edits.
  void LocalizaCodigo(QLineEdit* campo);
  void btDadosClick();
  void btOkClick();
  void btCancelarClick();
  void MostraPagina(int pagina);

  // What a grid cell holds (row from 0, columns cDinheiro..cCartao).
  Currency Recebido(int linha, int coluna) const;
  int Linha() const;
  // The sale's total to the cent, before the dialog's discount and surcharge.
  // The balance is the plan's (Devido, RecebidoTotal, Troco), from what is
  // typed now; the sale's payment fields take it only at OK.
  Currency TotalDaVenda() const;

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void done(int r) override;

 private:
  // Per row and means, the payment objects its amounts appended, so clearing
  // one cell takes back only what that cell put in (the amounts are the plan's).
  struct LinhaPlano {
    std::array<std::vector<const void*>, recording::kMeiosRecebidos> objetos;
  };
  core::TWinPdv& w_;
  std::vector<LinhaPlano> linhas_;
  int linhaAberta_ = 0;  // the row the open page works on
  bool ativado_ = false;

  bool Tecla(QObject* alvo, int tecla);
  void RecebeAVista(QLineEdit* campo, int coluna, uint8_t forma);
  bool ConfereValor(QLineEdit* campo, int coluna, Currency valor);
  void TomaAVista(int linha, int coluna, Currency valor, uint8_t forma);
  void RegistraRecebimento(int linha, int coluna, Currency valor, const void* objeto, const void* meio);
  Currency ValorDoCampo(QLineEdit* campo, bool& valido) const;
  void AtualizaLinha(int linha);
  void AtualizaPaineis();
  // The discount and the surcharge as their fields hold them; false, with
  // the reason shown and the focus on the field, when refused. The discount
  // is checked against `acrescimo`, the surcharge against `desconto`: the
  // ones that stand with them. Confere* only check (`demais`: the discount
  // is above the sale); Toma* also take.
  bool ConfereDesconto(Currency acrescimo, Currency& novo, bool* demais = nullptr);
  bool ConfereAcrescimo(Currency desconto, Currency& v);
  bool TomaDesconto();
  bool TomaAcrescimo(Currency desconto);
  // The installment's data of page "Gets": the due date and the value
  // checked, then taken with the rest of the page.
  bool ConfereDadosParcela(Currency& valor);
  void TomaDadosParcela(Currency valor);
  void Recalcula();
  // The plan as the close records it: each row settled by what it received,
  // a row paid in part split into a settled part and an owed remainder.
  // False, with the reason shown, when the state cannot be recorded.
  bool FechaPlano();
  void AjustaLarguras();
  // Layout: one builder per page and row, in the order the form shows them.
  QFormLayout* NovaPagina(const char* nome);
  QWidget* ConstroiGrade();
  void ConstroiDinheiro();
  void ConstroiPIX();
  void ConstroiCheque();
  void ConstroiConvenio();
  void ConstroiCartao();
  void ConstroiGets();
  QHBoxLayout* ConstroiPaineis();
  QHBoxLayout* ConstroiBotoes();
  void VoltaGrade();
  void Foca(QWidget* w);
  void EntraCodigo(QLineEdit* campo);
  void ProximoCampo(QWidget* atual);
  void CampoAnterior(QWidget* atual);
};

}  // namespace venda
