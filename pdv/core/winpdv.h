#pragma once
// The session object of the point of sale, its two records and the payment
// objects of the sale being rung up.
#include <memory>
#include <string>
#include <vector>

#include "pdv/core/modelo_ecf.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TTable;
}

namespace core {

using rtl::Currency;
using rtl::TDateTime;

struct TCheque {
  Currency Valor;
  std::string CnpjCpf;  // [18]
  int Banco = 0;
  int Numero = 0;
  TDateTime Vencimento = 0;
};

struct TCartao {
  Currency Valor;
  std::string CodigoCartao;  // [18]
  std::string NumeroCartao;  // [50]
  TDateTime Validade = 0;
};

struct TParcelas {
  std::string Parcela;     // [5]
  std::string Vencimento;  // [12] "dd/mm/yyyy"
  Currency Valor;
  std::string Baixa;  // [1]
  int ContaBancaria = 0;
  int Conta = 0;
  int Reduzido = 0;
  std::string CentroCusto;    // [11]
  std::string Duplicata;      // [20]
  std::string Historico;      // [50]
  std::string DebitoCredito;  // [1]
  std::string Situacao;       // [1]
};

struct TMeioPagamentoTEF {
  Currency Valor;
  uint8_t Forma = 0;              // 0 cash, 1 cheque, 2/3 card, 5-8 agreement, 12 PIX
  uint8_t Bandeira = 0;           // 0-8, 9 none
  std::string CodigoAutorizacao;  // [50]
  std::string CnpjInstituicao;    // [20]
};

struct recEcf {
  bool Ativa = false;
  bool Encerrada = false;
  bool EmUso = false;
  int NumeroImpressora = 0;
  std::string NumeroSerie;
  TTipoImpressora Modelo = tiNCR_I;
  int ItensCupom = 0;
  int ItensCancelados = 0;  // items of the open coupon cancelled on it
};

// The sale as the sale code keeps it: its totals in double, the payment in
// Currency.
struct recVenda {
  bool Aberta = false;
  int Vendedor = 0;
  int Condicao = 0;
  int Transportadora = 0;
  int Cliente = 0;
  int Pedido = 0;
  int Documento = 0;
  double Desconto = 0;
  double Acrescimo = 0;
  double DescontoItens = 0;
  double Total = 0;
  double RecebidoPedido = 0;
  Currency Troco;
  double ItensCancelados = 0;
  int Historico = 0;
  std::string ColunaPreco;  // [1]
  std::string ModeloNota;
  // The payment as the payment dialog closed it, to the cent.
  Currency RecebidoDinheiro;
  Currency RecebidoCheque;
  Currency RecebidoConvenio;
  Currency RecebidoCartao;
  Currency RecebidoPIX;   // no cash: never in the drawer, never gives change
  std::string ItemAtual;  // [13]
  int ModeloTributario = 0;
  std::string Cfop;             // [7]
  std::string Serie;            // [5]
  std::string SubSerie;         // [3]
  std::string ModeloDocumento;  // [5]
};

template <class T>
using TListaPagamentos = std::vector<std::unique_ptr<T>>;

// What has the keyboard of the sale screen (TWinPdv::CodigoDialogo). Every
// dialog sets its code while open and dlgNenhum again; the key hook dispatches
// keys only under dlgNenhum. The values are kept in VOZ's own numbering.
enum TCodigoDialogo : int {
  dlgCancelado = -1,          // the dialog was cancelled; read by its opener
  dlgNenhum = 0,              // nothing open
  dlgAjuda = 1,               // help (F1)
  dlgListaItens = 2,          // the item list has the focus: Delete cancels an item
  dlgDocumentos = 5,          // non-fiscal documents (F5)
  dlgModoOperacao = 6,        // operation mode (F6)
  dlgConfigImpressora = 7,    // printer settings (F7)
  dlgAutorizacao = 8,         // an authorization (F3, F8, F11)
  dlgCaixa = 9,               // cash register opening or closing (F9)
  dlgCabecalho = 11,          // the header is being copied into the sale
  dlgCadastroProdutos = 12,   // product registration (F12)
  dlgRecuperaPedido = 12,     // the order dialog recalls an order typed
  dlgValoresItem = 14,        // the current item's value fields are edited
  dlgParcelas = 15,           // installment plan of the closing sale
  dlgNumeroVenda = 16,        // the order dialog shows the number just recorded
  dlgFechamentoForcado = 18,  // forced closing of an unclosed day
};

// Operation mode (TWinPdv::Modo), 1 to 4 once VOZ.INI has been read.
enum TModoOperacao : int {
  modoNenhum = 0,    // VOZ.INI not read yet
  modoConsulta = 1,  // price enquiry
  modoVenda = 2,     // direct sale
  modoPedido = 3,    // order entry
  modoCaixa = 4,     // cash desk
};

class TWinPdv {
 public:
  TCodigoDialogo CodigoDialogo = dlgNenhum;
  TModoOperacao Modo = modoNenhum;
  bool GravacaoLocal = false;
  TDateTime DataHoje = 0;
  TDateTime DataPdv = 0;
  bool CaixaAberto = false;
  int NumeroCaixa = 0;
  std::string Empresa;       // [3]
  std::string EmpresaItens;  // [3]
  std::string Terminal;      // [3]
  int Operador = 0;
  int Subtotal = 0;
  recEcf Ecf;
  recVenda Venda;
  bde::TTable* TbVenPdv = nullptr;
  bde::TTable* TbMspPdv = nullptr;
  // Created by InicializaWinPdv; absent before.
  std::unique_ptr<TListaPagamentos<TCheque>> Cheques;
  std::unique_ptr<TListaPagamentos<TCartao>> Cartoes;
  std::unique_ptr<TListaPagamentos<TParcelas>> Parcelas;
  std::unique_ptr<TListaPagamentos<TMeioPagamentoTEF>> MeiosPagamento;

  void LimpaDadosVenda();
  void LiberaPagamentos();
};

// The one session object of the run; null while the sale screen does not exist.
extern TWinPdv* WinPdv;

// What the activation of the sale screen needs from outside this object.
struct AmbienteInicializacao {
  // Empties the sale screen's item list.
  void (*LimpaListaItens)() = nullptr;
  // Repositions the operator table on the logged operator (result unchecked).
  void (*ReposicionaOperador)() = nullptr;
  // The company module's tables; null when it does not exist.
  bde::TTable* TbVenPdv = nullptr;
  bde::TTable* TbMspPdv = nullptr;
};

// Prepares the object at an activation of the sale screen.
void InicializaWinPdv(TWinPdv& w, const AmbienteInicializacao& ambiente);

std::unique_ptr<TParcelas> CriaParcela();
std::unique_ptr<TCheque> CriaCheque();
std::unique_ptr<TCartao> CriaCartao();
std::unique_ptr<TMeioPagamentoTEF> CriaMeioPagamentoTEF();

// Screen amount: leading blanks and the thousands separators removed, decimal
// comma. A dot after the comma, or one not followed by three digits before
// the next dot or the comma, makes the text no amount, as does a dot after a
// first group of no digit or of more than three. A text that is no amount
// gives 0; callers that must not take such a text as 0 ask TextoEhValor first.
Currency TextoParaValor(const std::string& texto);
// The same rounded once, from every digit typed, to `casas` places.
Currency TextoParaValor(const std::string& texto, int casas);
// The same with every digit typed, for a value rounded once where it is kept.
double TextoParaNumero(const std::string& texto);
bool TextoEhValor(const std::string& texto);
// Short date format; -1 when the text is no date.
TDateTime TextoParaData(const std::string& texto);
// The n-th ";"-separated part (from 1); the last one when there are fewer.
std::string ParteTexto(const std::string& texto, int n);

}  // namespace core
