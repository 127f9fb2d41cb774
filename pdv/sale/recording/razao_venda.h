#pragma once
// The sale's money in one place: its lines, each with what it charges, the
// sale's discount and surcharge with each line's share, what it charges in
// all and, once paid, the plan, what came in and the change. Built once from
// the terminal's table; the close, the receipt of a recalled order, the taxes
// and the header's fields take it, so nothing is summed or rounded again on
// the way. Plain values; the readers and the writer of the tables are apart.
#include <cstdint>
#include <optional>
#include <vector>

#include "pdv/sale/recording/fechamento.h"
#include "platform/rtl/currency.h"

namespace bde {
class TDataSet;
class TTable;
}  // namespace bde

namespace recording {

using rtl::Currency;

struct LinhaRazao {
  int64_t Seq = 0;  // SEQ_TMP
  bool Cancelada = false;
  Currency Valor;  // what the line charges (cancelled: nothing)
  // Its share of the sale's discount and surcharge.
  Currency Desconto, Acrescimo;
  Currency Liquido() const { return Valor - Desconto + Acrescimo; }
};

struct RazaoVenda {
  std::vector<LinhaRazao> Linhas;
  Currency Bens;  // the lines that are not cancelled
  // As the rows take them: a discount above the goods netted against the
  // surcharge (CompensaDesconto). The shares add up to each.
  Currency Desconto, Acrescimo;
  // Set by FechaPagamento.
  std::optional<FechamentoPlano> Pagamento;

  // What the sale charges: the goods less the discount plus the surcharge.
  Currency Total() const { return Bens - Desconto + Acrescimo; }
  // What stays owed once paid (the plan's owed parts).
  Currency EmAberto() const { return Pagamento ? Pagamento->EmAberto : Total(); }
};

// A stored money value (a table's or the sale's double) to the cent.
Currency ValorEmCentavos(double v);

// The ledger of `linhas` (Valor and Seq given) with the sale's discount and
// surcharge, given to the cent, shared over them. A sum money cannot hold
// throws rtl::EOverflow.
RazaoVenda MontaRazao(std::vector<LinhaRazao> linhas, Currency desconto = Currency(), Currency acrescimo = Currency());

// The payment of the ledger's total: FechaPlano over `plano` and what was
// received on each installment.
void FechaPagamento(RazaoVenda& razao, const core::TListaPagamentos<core::TParcelas>& plano,
                    const std::vector<RecebidoPorMeio>& recebido);

// The lines of the terminal's sale table (TbTmpPDV), refreshed: each charges
// its VTO_TMP, to the cent. The one reading of the sale's total.
std::vector<LinhaRazao> LeLinhasRazao(bde::TTable& tmp);
inline RazaoVenda LeRazao(bde::TTable& tmp, Currency desconto = Currency(), Currency acrescimo = Currency()) {
  return MontaRazao(LeLinhasRazao(tmp), desconto, acrescimo);
}

// What a header (TbVenPDV) says the sale charges: TOT_MSA, DES_MSA, VOD_MSA.
struct CobrancaRazao {
  Currency Total, Desconto, Acrescimo;
  friend bool operator==(const CobrancaRazao&, const CobrancaRazao&) = default;
};
inline CobrancaRazao CobrancaDe(const RazaoVenda& r) { return {r.Total(), r.Desconto, r.Acrescimo}; }
// The same of a sale closed at `total` with the till's `desconto` and
// `acrescimo` (the sale's fields), each to the cent.
CobrancaRazao CobrancaDaVenda(double total, double desconto, double acrescimo);
// The three fields of the header at the current row (written in edit).
CobrancaRazao LeCobranca(bde::TDataSet& ven);
void EscreveCobranca(bde::TDataSet& ven, const CobrancaRazao& c);

}  // namespace recording
