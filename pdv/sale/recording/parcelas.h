#pragma once
// The installment plan of a sale, computed from its payment condition: the
// non-visual core of the payment dialog (TForPagto), which extends it with
// the received amounts of each installment.
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/fechamento.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TDataSet;
class TTable;
}  // namespace bde

namespace recording {

using rtl::Currency;

// The payment condition's row (TbCond) as the plan reads it.
struct CondicaoPagamento {
  int COD_CON = 0;
  int PAR_CON = 0;      // n, the number of installments
  std::string AMO_CON;  // percentages, groups of three characters, or an integer: equal shares
  std::string INT_CON;  // day intervals, groups of three characters
  std::string IFX_CON;  // "S": 30 days between installments after the first
  std::string pag_con;  // character i: installment i settled at the sale
  int ban_con = 0;
  int cfn_con = 0;
  int red_con = 0;
  std::string ccu_con;
  std::string his_con;
  std::string sla_con;  // character i: situation of installment i
};

// The condition row the table is positioned on.
CondicaoPagamento LeCondicao(bde::TDataSet& tbCond);

// The most installments a condition may have.
inline constexpr int kMaximoParcelas = 255;

class TPlanoPagamento {
 public:
  // Amounts of the payment; the dialog changes them, the plan only resets them.
  Currency ValorAReceber;
  Currency ValorRecebido;
  Currency TotalPagar;
  Currency Desconto;
  Currency Acrescimo;

  // The dialog's money, worked out from what is typed now, never from the
  // sale's fields: the sale's total to the cent (before the discount and the
  // surcharge) and what each installment received, by means.
  Currency TotalVenda;
  std::vector<RecebidoPorMeio> Recebimentos;

  // Starts the receipts of a plan of `parcelas` rows for a sale of `total`.
  void IniciaRecebimentos(Currency total, size_t parcelas);
  // The one balance: received − change = due − owed.
  Currency Devido() const { return TotalVenda - Desconto + Acrescimo; }
  Currency RecebidoTotal() const;
  Currency Troco() const;
  // TotalPagar, ValorRecebido and ValorAReceber brought to the balance.
  void AtualizaSaldo();
  // Whether `valor` may be received in `meio` now: only cash gives change,
  // so the other means never pass what the sale lacks.
  enum class RecusaValor { Nenhuma, ValorInvalido, AcimaDoQueFalta };
  RecusaValor ConfereRecebimento(MeioRecebido meio, Currency valor) const;
  // Adds to, or clears, one cell of the receipts (the balance follows).
  void Recebe(size_t linha, MeioRecebido meio, Currency valor);
  void Limpa(size_t linha, MeioRecebido meio);
  // The plan closed as things stand (FechaPlano over the receipts).
  FechamentoPlano Fecha(const core::TListaPagamentos<core::TParcelas>& plano) const;
  // The sale's payment fields as the close of `f` leaves them.
  static void EscrevePagamento(core::recVenda& venda, const FechamentoPlano& f);

  // Builds the plan of the open sale of `w` (condition code and total in
  // w.Venda) into w.Parcelas, due dates counted from `hoje` (the computer's
  // date). False, with the list left empty and a message that says why, when
  // the condition cannot give a plan.
  bool MontaParcelas(core::TWinPdv& w, const CondicaoPagamento& condicao, rtl::TDateTime hoje);
  // The same from the sale's condition row in TbCond, due dates from the
  // computer's date. False, with no plan, when the condition is not there
  // ("Condição não localizada") or cannot be read (the error is told).
  bool MontaParcelas(core::TWinPdv& w, bde::TTable& tbCond);

  // The percentage of each of `quantidade` installments.
  static std::vector<Currency> CalculaPercentuais(const std::string& amo_con, int quantidade);
  // Drops every decimal beyond `casas` (toward zero).
  static Currency TruncaValor(Currency valor, int casas);
};

}  // namespace recording
