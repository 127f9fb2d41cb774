#pragma once
// The close of a sale's installment plan, with no widget: what was received
// on each installment, by means, against what the sale charges gives the
// change, what each installment settles and the plan as it is recorded, a
// row paid in part split into a settled part and an owed remainder. The
// payment dialog asks and tells; this only counts.
#include <array>
#include <vector>

#include "pdv/core/winpdv.h"
#include "platform/rtl/currency.h"

namespace recording {

using rtl::Currency;

// The means in the order of the payment dialog's columns.
enum MeioRecebido { mrDinheiro, mrPIX, mrCheque, mrConvenio, mrCartao, kMeiosRecebidos };
using RecebidoPorMeio = std::array<Currency, kMeiosRecebidos>;

// The change of `recebido` handed over against `devido`, given only out of
// what came in the money that gives change (`comTroco`).
Currency TrocoDe(Currency recebido, Currency comTroco, Currency devido);

// What of the received money gives change: cash only, the drawer's money.
Currency RecebidoComTroco(const RecebidoPorMeio& m);

struct FechamentoPlano {
  enum Situacao {
    Fecha,          // the plan can be recorded
    AcimaDoDevido,  // means that give no change above what the sale charges
    SemDados,       // installments to settle now and nothing received
    NaoFecha,       // part stays owed: only if the operator says so (and then
                    // only with something received)
  };
  Situacao situacao = Fecha;
  RecebidoPorMeio PorMeio{};  // what came in, by means
  Currency Recebido;          // all of it
  Currency Troco;
  // Per installment of the plan, what it settles (change taken out); in
  // every situation.
  std::vector<Currency> Quitado;
  // The plan to record (AcimaDoDevido and SemDados give none): settled parts
  // ("S") add up to Recebido − Troco, owed parts ("N") to what stays owed.
  core::TListaPagamentos<core::TParcelas> Plano;
  Currency EmAberto;  // the owed parts

  // Whether the close may record Plano: at once, or after the operator said
  // Yes to what stays owed, when something was received.
  bool Gravavel() const { return situacao == Fecha || (situacao == NaoFecha && Recebido > Currency()); }
};

// `recebido` holds one entry per installment of `plano`; `devido` is what the
// sale charges (discount and surcharge in).
FechamentoPlano FechaPlano(const core::TListaPagamentos<core::TParcelas>& plano,
                           const std::vector<RecebidoPorMeio>& recebido, Currency devido);

}  // namespace recording
