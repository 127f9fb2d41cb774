#pragma once
// TForPri: the sale screen. One window for the whole session; the header,
// the item entry, the item list and the totals, with the key dispatcher.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/fiscal/cupom.h"
#include "pdv/fiscal/dia_fiscal.h"
#include "pdv/sale/screen/fiscal.h"
#include "platform/rtl/currency.h"
#include "platform/vcl/dialogs.h"

namespace recording {
struct ContextoGravacao;
struct TabelasVenda;
}  // namespace recording

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QStatusBar;
class QKeyEvent;

namespace bde {
class TTable;
class TQuery;
}  // namespace bde
namespace ini {
class TIniFile;
}
namespace vcl {
class KeyRouter;
}
namespace core {
class TWinPdv;
enum TCodigoDialogo : int;
}  // namespace core

namespace venda {

class TForPri : public QWidget {
  Q_OBJECT
 public:
  explicit TForPri(QWidget* parent = nullptr);
  ~TForPri() override;

  // Creation: the semaphore switch, the session object, VOZ.INI. False when the
  // program is to end (its message was shown).
  bool FormCreate();
  // The activation sequence: after the login and after a mode change. False
  // when the screen closed (failed day-change check or restore).
  bool FormActivate();
  void FormClose();

  // The key hook and the dispatcher (0 = key consumed).
  void InstalaGanchoTeclado();
  bool ProcessaMensagem(QObject* receiver, QKeyEvent* event);
  int TrataTeclaFuncao(int key, bool doCampoCodigo);

  // Launchers.
  void MostraAjuda();
  void AbreTEFAdministrativo();
  void AbreDocumentosNaoFiscais();
  void AbreModoOperacao();
  void AbreAjustesImpressora();
  void AbreAjustesGerais();
  void AbreRepoNFCe();
  void AbreCadastroProdutos();
  bool AbreFechaCaixa(core::TCodigoDialogo codigo);
  // TForAutoriza for a purpose (0 settings, 1 NFC-e set-up, 2 TEF): its result.
  vcl::ModalResult Autoriza(int finalidade);
  void ReiniciaTela();
  // The bottom line tells whether the till is open and the fiscal printer
  // started: shown after each step that may change them.
  void MostraEstadoCaixa();
  // The bottom message line says what was just done (a sale recorded, the
  // till closed) until the next sale starts.
  void MostraAviso(const std::string& texto);
  // Built by later work: each says so and answers as cancelled.
  std::string AbreDocumentoConsumidor();  // TForCPF_CNPJ: the typed document
  std::string IncluiCPFNFe();             // through NFE: "" on any failure
  void AbreCancelamentoItem();            // TForF2

  // Abandoning the open sale: true when the caller may go on (no sale open,
  // or the operator kept it); false when it was abandoned or refused.
  bool AbandonaVenda();
  void LimpaTelaConsulta();

  // The item list (dialog code 2 while it has the keyboard).
  void LMDListBox1Enter();
  void LMDListBox1Exit();
  void LMDListBox1KeyPress(int key);
  void LMDListBox1Click();
  void MostraLinhaItem();

  // The amount received and the change.
  void Ed_RecebidoEnter();
  void Ed_RecebidoChange();
  void Ed_RecebidoKeyDown(int key);
  void Ed_RecebidoKeyPress(int key);
  // Closes the open sale (Unipri_fechamento.cpp).
  void FechaVenda();
  // The NFC-e of the sale just recorded (documento.h).
  bool GeraNFCe();

  // Entering Ed_Unit during value editing (code 14) with RepeteCodigo set
  // looks the code up again.
  void Ed_UnitEnter();

  // The header defaults of VOZ.INI (client, condition, seller) shown in the
  // header edits with their codes kept: at activation and after a recorded
  // sale when the header is cleared.
  void AplicaPadroesCabecalho();

  // Session rules run at activation.
  bool VerificaMudancaDia();
  bool RecuperaVendaSalva();
  void VerificaModoLocal();
  void AtivaECF();
  void AjustaTelaModo();

  // Header and start of sale.
  bool ConfirmaVendedor(bool permiteSelecao, bool avanca);
  bool ConfirmaCondicao(bool permiteSelecao, bool avanca);
  bool ConfirmaCliente(bool permiteSelecao, bool avanca);
  void Ed_VendKeyPress(int key);
  void Ed_CondKeyPress(int key);
  void Ed_CliKeyPress(int key);
  bool IniciaVenda();
  bool CopiaCabecalhoVenda();
  void CarregaCondicaoVenda();

  // Item entry.
  void Ed_CodigoKeyPress();
  void TrataCodigoItem();
  bool ConfirmaCodigoItem();
  bool LocalizaItem();
  double PrecoItem();
  bool LocalizaTributacaoUF(int modelo);
  void AtualizaTotalItem(bool calcula);
  // The close charges the item in money: its values and its total must fit
  // there, and with `comVenda` the sale's total with it too.
  bool ItemCabeNaVenda(bool comVenda);
  // Enter in a value field (Ed_Unit, Ed_Quant, Ed_Desconto).
  void Ed_UnitKeyPress(QLineEdit* campo);
  bool VerificaEstoque();
  std::string CodigoTributacaoItem();
  void AdicionaItem();
  // False when no row was written (statuses 1, 5, 6).
  bool GravaItemTemporario(int status);

  // Closing a sale (FechaVenda): the plan or the typed amounts, the
  // recording, then the screen reset and the transfer; a sale that was not
  // recorded stays open.
  bool MontaPlanoPagamento(double& desconto, double& acrescimo);
  bool GravaVenda();
  // Mode "caixa": an order recalled into the sale (TForPedido) is received
  // instead of recorded; printed but not yet written, its writes are retried.
  bool RecuperaPedidoCaixa();
  bool EhPedidoRecuperado();
  // The recalled order has receivables, this period's cash-book rows, or a
  // header naming its coupon.
  bool PedidoJaRecebido();
  bool RecebePedidoRecuperado();
  // VOZ.INI saves a recalled order's sale of mode "caixa".
  bool PedidoRecuperadoSalvo();
  // Lets go of the orders this terminal's recalls hold (an abandon).
  void SoltaPedidoRecuperado();
  // Its document (or coupon) is out; kept in VOZ.INI until its writes
  // stand, so a restart never prints it again.
  bool PedidoImpresso = false;
  void AnotaPedidoImpresso(bool impresso);
  // The payments of the close were taken (in this run, or kept with the
  // printed sale restored after a restart).
  bool PagamentoTomado = false;
  // After a sale stands: the gift list, the screen, the transfer.
  void ConcluiFechamento();
  // The gift list of the sale just recorded, once.
  void GravaPresentes();
  void LimpaTelaVenda();

  // The wedding-gift list: on when the marker library is in the base folder.
  static std::string ArquivoNuptora();
  void CriaControlesNoivos();
  void AbreTabelasVenda();
  void OnKeyPressNoivas(int key);
  void OnEnterNoivas();
  void OnKeyPressEntrega(int key);
  void OnExitEntrega();
  void Ed_EntregaKeyDown(int key);
  // Checks the item against the chosen couple's list; `edit` is Ed_Noivos or
  // Ed_Quant. False when the operator dropped the couple.
  bool VerificaListaPresentes(QLineEdit* edit);
  void LimpaNoivos();
  // The couple and delivered fields: shown only where sales take gifts.
  void MostraControlesNoivos();
  bool ListaPresentes = false;
  int CodigoNoivos = 0;
  std::string NomesNoivos;
  QLineEdit *Ed_Noivos = nullptr, *Ed_Entrega = nullptr;

  // State the rest of the sale reads.
  int CodigoVendedor = 0, CodigoCondicao = 0, CodigoCliente = 0;
  bool CamposValorAtivos = false;
  bool RepeteCodigo = false;
  std::string DocumentoConsumidor;
  std::string CodigoTributacao;
  // The current item's values, kept as numbers.
  struct ValoresItem {
    double Unitario = 0, Quantidade = 0, Desconto = 0, Total = 0;
    // What entering the item reserved in TbSit, written with its row.
    double Reservado = 0;
    // Gift-list flags of the item, written with its own row.
    std::string ForaDaLista, AtualizaQuantidade;
    // The item's number on the fiscal coupon; 0 when it went to no printer.
    int NumeroCupom = 0;
  } Item;
  // The sale's fiscal coupon: its state, number and VOZ.INI note.
  fiscal::TCupomFiscal& Cupom() { return cupom_; }
  // The closing's amounts handed to the coupon; true when paid.
  bool PagaCupom();
  bool CupomConfereVenda();
  // The "C" header of coupon `cupom` cancelled on the printer for `total`,
  // the sale on the screen left as it was; true when written.
  bool RegistraCupomCancelado(int cupom, double total);
  // At activation: settles the coupon the note names, and any coupon the
  // printer holds open, against the orders (closed, or aborted when no
  // order owns it).
  void AcertaCupomAnotado();
  recording::ContextoGravacao ContextoFechamento();
  // Opens the sale's coupon (a "C" header owed written first).
  bool AbreCupomVenda();
  // The sale's customer as the direct printer names it on the coupon.
  ConsumidorECF ConsumidorCupom();
  // A sale restored after a restart, once its old coupon was settled: a new
  // coupon with its live lines sent again (a line refused now is cancelled).
  void CupomDaVendaRestaurada();
  // What the printer is sent for the line of the current row.
  ItemFiscal ItemFiscalDaLinha(bde::TTable& t);

  // Controls.
  QLineEdit *Ed_Vend, *Ed_Cond, *Ed_Cli;
  QLineEdit *Ed_Codigo, *Ed_Unit, *Ed_Quant, *Ed_Desconto, *Ed_Tot;
  QLineEdit *Ed_Total, *Ed_Recebido, *Ed_Troco, *Ed_PainelInferior;
  QLabel *LbCodigo, *LbUnit, *LbQuant, *LbDesconto, *LbTot;
  QLabel *PainelInferior, *LMDSimpleLabel11, *LMDSimpleLabel12, *slCliente, *LbModo, *LbEstado;
  QTreeWidget* LMDListBox1;
  QStatusBar* Barra;

  // A list line as its columns joined by ";".
  std::string LinhaItem(int i) const;
  int LinhasItens() const;
  // The row of the temporary sale table behind a list line (its seq_tmp).
  int64_t SequenciaLinha(int i) const;

 signals:
  void Fechada();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  void closeEvent(QCloseEvent* ev) override;

 private:
  // The order recall fills the screen as item entry does.
  friend class TForPedido;
  core::TWinPdv& W() const;
  // The fields' keys, a row per field (the screen keeps the application's
  // key hook for its function keys: the rows are fed by eventFilter).
  vcl::KeyRouter* teclas_ = nullptr;
  void LigaTeclas();
  // The list check, prepared once: each item only binds its values again.
  std::unique_ptr<bde::TQuery> consultaLista_;
  void MostraValoresItem();
  void Foca(QLineEdit* e);
  // The code field entered: a new item starts unless one is being edited.
  void EntraCodigo();
  void Fecha();
  bool LeValor(QLineEdit* campo, double& valor);
  void PromocaoVisivel(bool sim);
  bool ConfirmaCampo(QLineEdit* e, int& codigo, bool achou, bde::TTable* t, const char* campoCodigo,
                     const char* campoNome, QLineEdit* proximo);
  bool LocalizaPadrao(const std::string& qual, int codigo);
  void AdicionaLinha(const std::string& nome, double unit, double desc, double quant, double total, int64_t sequencia,
                     int64_t numero, const std::string& entrega, const std::string& noivos);
  void PosicionaLinhaTemporaria();
  // The couple's short names ("ANA e JOSE"); "" when none or not found.
  std::string NomesDoCasal(int codigo);
  // The "C" header of coupon `cupom`, cancelled on the printer.
  bool GravaCancelamentoCupom(int cupom, double total);
  bool listaPreparada_ = false;
  QGridLayout* itemGrade_ = nullptr;
  QHBoxLayout* listaLinha_ = nullptr;
  bool fechando_ = false;
  // The activation stopped before the interrupted sale was restored: the
  // close leaves the session keys of VOZ.INI as they are.
  bool naoGravaSessao_ = false;
  // The restored sale opened the till in memory only: the day VOZ.INI names
  // keeps its own till state when the screen closes.
  bool caixaDaVendaSalva_ = false;
  // The restored sale ended (recorded or abandoned): the till as it was.
  void DevolveCaixaDaVendaSalva();
  bool criouWinPdv_ = false;
  // The printer's day and the Z it owes (VOZ.INI keeps the day).
  fiscal::TDiaFiscal diaFiscal_{ImpressoraDaVenda(), fiscal::OperadorDialogos()};
  fiscal::TCupomFiscal cupom_{ImpressoraDaVenda(), fiscal::OperadorDialogos()};
};

// The tables the close records in: a test's own set, else the sale screen's.
recording::TabelasVenda TabelasFechamento();

// Whether `voz` (VOZ.INI) holds a sale the next start restores.
bool HaVendaSalva(const ini::TIniFile& voz);

// VOZ.INI's saved sale names `pedido`, the order its recording is making
// (only while a sale is saved; 0 clears a name left by a failed recording).
void MarcaPedidoDaVendaSalva(int pedido);

}  // namespace venda
