#pragma once
// The financial side of a recorded sale in the point of sale's tables: the
// receivables (TbLanRecPDV), the received cheques (TbChqRecPDV) and the
// client's used credit. The writers run inside the caller's transaction and
// raise on a failed write.
#include <string>
#include <vector>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"

namespace recording {

// ASS_OPR of a receivable whose amount was already charged to the client's
// credit when it was recorded.
inline constexpr int kCreditoCobrado = 65535;

// One row per installment to be received later; for the installments paid
// at the sale, a pair of rows per cheque, card, agreement amount and cash
// amount of the sale (written once for the sale). `documento` goes to NF_LAN.
bool GravaLancamentosLocais(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx,
                            const core::TListaPagamentos<core::TParcelas>& parcelas, int documento);
// One installment row; the client's credit is charged with its value.
bool GravaLancamentoParcela(TabelasVenda& t, core::TWinPdv& w, const ContextoGravacao& ctx,
                            const core::TParcelas& parcela, int documento);
// Raises the sale client's used credit by `valor` when the client has a
// credit limit and the tables are not the LOCAL ones. True when charged.
bool AtualizaLimiteCliente(TabelasVenda& t, const core::TWinPdv& w, double valor);
// One row per received cheque. The numbers given go to `numeros` (the rows
// carry no order number).
bool GravaChequesLocais(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx,
                        const core::TListaPagamentos<core::TCheque>& cheques, std::vector<int64_t>* numeros = nullptr);
// What was received today at the sale for the current order: settled debit
// rows dated `hoje`, each and the total rounded to cents.
double ValorRecebidoPedido(TabelasVenda& t, const core::TWinPdv& w, rtl::TDateTime hoje);

}  // namespace recording
