#pragma once
// Transfer of what the point of sale recorded into the company's back-office
// tables: order headers to TbVenda with their items to TbMsp (cancelled
// coupons to TbCan/TbCanD), receivables to TbLanRec(Com), cheques to
// TbChqRec(Com). Runs after every recorded sale and at the cash-register
// closing.
//
// A transfer can be killed anywhere and run again: every order moves in one
// transaction of the dataset layer with its items, its receivables and the
// client's credit (copies written, point-of-sale rows deleted, commit), so an
// order is either wholly in the back office or wholly still here. Receivables
// without an order and cheques move the same way, row by row. The rows of the
// three passes share transactions (up to a batch each) to keep the flushes
// down: what a transfer after a sale carries commits at once. When one fails
// the rows before it are moved again in a transaction of their own, so only
// the failing row and those after it wait for the next transfer (after a
// failing receivable the cheques still move).
//
// Numbers of back-office rows (NUM_MSP, NUM_LAN, LAN_CHQ) come from the
// table's allocation lock, held until the transaction commits; a renumbered
// order (FLG_MSA 2) takes the company's next PEN_EMP the same way, and its
// receivables follow it to the new number (PED_LAN and COR_LAN).
//
// Columns are copied by field name. A field of a point-of-sale table that the
// back-office table lacks, or holds in a value of another kind, stops the pass
// with a message instead of losing the value.
//
// Recording not finished: a header whose STA_MSA is "G" is being recorded.
// The transfer leaves it, its items and its receivables where they are, and
// while any such header exists the cheques (which carry no order number) wait
// for the next transfer.
//
// Old "copied" marks (FLG_MSA 0, D_C_LAN "S", SIT_CHQ "S") left by earlier
// versions are honoured: such rows are only deleted.
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/tabelas_venda.h"
#include "platform/rtl/currency.h"

namespace bde {
class TTable;
}

namespace recording {

// STA_MSA of a header whose recording has not finished (see gravacao.h).
inline constexpr const char* kStatusGravacaoPendente = "G";

// The whole transfer on the data modules' tables: refuses in LOCAL mode with
// its message, opens the back-office set ("Vuzavudov"), runs the passes,
// closes the set. True when the orders were transferred. Never raises: an
// error is shown and gives false. Must be called with no transaction open.
bool TransfereRetaguarda(core::TWinPdv& w);
// The same over tables the caller opened (the back-office set included).
bool TransfereRetaguarda(core::TWinPdv& w, const TabelasVenda& t);

// The passes. Each shows its own error and returns false; rows not moved wait
// for the next transfer.
bool TransferePedidos(const TabelasVenda& t);
bool TransfereLancamentos(const TabelasVenda& t);
bool TransfereCheques(const TabelasVenda& t);

// True when every header dated the VOZ day (cancelled coupons and headers
// still being recorded aside) has at least one receivable.
bool VerificaDadosFinanceiros(const core::TWinPdv& w, const TabelasVenda& t);

// Totals of a cancelled coupon's items, summed into its TbCan row.
struct TotaisCancelados {
  rtl::Currency bip, vip, iip, oip, bsu, isu;
};

// Inside the caller's transaction (they raise on a failed write):
// the items of point-of-sale order `pedidoPdv` to TbMsp under `pedidoRetaguarda`,
// stock flags set by the document number `documento`;
void TransfereItensPedido(const TabelasVenda& t, int pedidoPdv, int pedidoRetaguarda, int documento);
// a cancelled coupon (the current TbVenPdv row): its TbCan row first, then
// one TbCanD row per ICMS rate of its items (rates equal to four decimals,
// in order of first appearance), the items deleted; `totais` gets the six
// sums. Returns the TbCanD rows written.
int TransfereItensCancelados(const TabelasVenda& t, int pedidoPdv, int pedidoRetaguarda, int documento,
                             TotaisCancelados& totais);

// BAI_MSP and RSV_MSP of a back-office item from the point-of-sale row's
// flags and the header's document number.
void FlagsEstoque(const std::string& bai, const std::string& rsv, int documento, std::string& baiBo,
                  std::string& rsvBo);

}  // namespace recording
