#pragma once
// The point of sale's two cash tables: TbCxp, one row per opening ("A") and
// closing ("F") of the cash register, whose number is the cash-register
// period; TbLcp, the cash book: the rows of a sale in cash-desk mode and the
// row of a supply, withdrawal or payment.
//
// Numbers come from the table's allocation lock (last number + 1), held until
// the row is posted or, inside a transaction, until it ends; the semaphores
// "TbCxp" and "TbLcp" are taken as well when locking is active.
//
// The sale's cash row is the cash that stays in the drawer: what was handed
// over less the change. PIX never enters the drawer: it has a row of its own
// kind. Of a card number only the last four digits are kept.
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TTable;
}

namespace recording {

struct TabelasCaixa {
  bde::TTable* TbOpr = nullptr;  // operators (name and stored password index)
  bde::TTable* TbCxp = nullptr;
  bde::TTable* TbLcp = nullptr;
};
// The tables of the data modules.
TabelasCaixa TabelasCaixaDosModulos();

// The cash-register row: the operator the dialog checked (code), the typed
// date and time, and the printer's coupon number and grand total.
struct DadosCaixa {
  int64_t operador = 0;
  rtl::TDateTime data = 0;
  rtl::TDateTime hora = 0;
  int cupom = 0;
  double totalGeral = 0;
};

// Appends the TbCxp row with flag "A" or "F", whole, in one write; `periodo`
// gets its number. A failed write is shown and gives false.
bool GravaCaixa(const TabelasCaixa& t, const core::TWinPdv& w, const DadosCaixa& d, const std::string& flag,
                int& periodo);

// Payment kinds of a sale's cash-book row (FPG_LCP).
inline constexpr int kFormaDinheiro = 1;
inline constexpr int kFormaCheque = 2;
inline constexpr int kFormaConvenio = 3;
inline constexpr int kFormaCartao = 4;
inline constexpr int kFormaPIX = 12;

// Entry types of a loose cash-book row.
inline constexpr int kSuprimento = 6;  // credit
inline constexpr int kSangria = 5;     // debit
inline constexpr int kPagamentos = 8;  // debit

// The cash-book rows of the current sale (cash, PIX, cheques, agreement,
// cards), in a transaction of their own. True when nothing was due.
// Cash that stays in the drawer: handed over less the change.
rtl::Currency DinheiroNoCaixa(const core::TWinPdv& w);

bool GravaMovimentoCaixa(const TabelasCaixa& t, const core::TWinPdv& w);
// The same rows inside the caller's transaction: no semaphore, no message;
// raises on a failed write.
void EscreveMovimentoCaixa(bde::TTable& tbLcp, const core::TWinPdv& w);
// One sale row of cash, PIX or agreement (its kind).
bool GravaLancamentoCaixa(const TabelasCaixa& t, const core::TWinPdv& w, int tipo, rtl::Currency valor);
bool GravaChequesCaixa(const TabelasCaixa& t, const core::TWinPdv& w,
                       const core::TListaPagamentos<core::TCheque>& cheques);
bool GravaCartoesCaixa(const TabelasCaixa& t, const core::TWinPdv& w,
                       const core::TListaPagamentos<core::TCartao>& cartoes);
// A supply, withdrawal or payment: `dc` "C" or "D". `numero`, when given,
// gets the row's ORD_LCP.
bool GravaLancamentoAvulso(const TabelasCaixa& t, const core::TWinPdv& w, int tipo, const std::string& historico,
                           const std::string& dc, rtl::Currency valor, int64_t* numero = nullptr);
// A loose row as written: its ORD_LCP and what it says.
struct LancamentoAvulso {
  int64_t numero = 0;
  int tipo = 0;
  std::string historico, dc;
  rtl::Currency valor;
  int periodo = 0;
};
// Takes back the loose row `l` (its movement did not happen), under the
// semaphore, in a transaction; a row gone already, or whose number now holds
// another movement, is left alone. A failure is shown and gives false.
bool ApagaLancamentoAvulso(const TabelasCaixa& t, const LancamentoAvulso& l);

// The card number as kept in the cash book: its last four digits, "0" when
// the text is not a number.
std::string NumeroCartaoGuardado(const std::string& numero);

}  // namespace recording
