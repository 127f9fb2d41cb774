#pragma once
// The header row of a recorded sale, order or cancelled coupon in TbVenPDV.
// The caller holds the recording's transaction; this writes one row in it.
#include <functional>
#include <string>

#include "pdv/core/winpdv.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TDataSet;
class TTable;
}  // namespace bde

namespace recording {

// FLG_MSA: 1 on the normal tables; on the LOCAL tables 3 in mode "venda"
// with the fiscal printer active (the number stays), else 2 (renumbered by
// the transfer).
int FlagTransferencia(bool tabelasLocais, int modo, bool ecfAtiva);

struct DadosCabecalho {
  std::string status;  // "L" recorded, "C" cancelled coupon
  rtl::TDateTime agora = 0;
  int periodo = 0;  // current cash-register period (NOP)
  int flag = 1;     // FLG_MSA
};

// Fills the row being inserted with the sale of `w`.
void PreencheCabecalhoVenda(bde::TDataSet& tb, const core::TWinPdv& w, const DadosCabecalho& d);

// Appends and posts the header under the sale's order number; a number
// already in the table is replaced by the next from `proximoPedido`, and the
// sale keeps it. False, with nothing written, when no free number can be had
// (`proximoPedido` gives a negative number).
bool GravaCabecalhoVenda(bde::TTable& tbVenPdv, core::TWinPdv& w, const DadosCabecalho& d,
                         const std::function<int()>& proximoPedido);

}  // namespace recording

namespace recording {

// The next order number of company `empresa`: its PEN_EMP + 1, posted. The
// company table's allocation lock is taken first and, inside a transaction,
// held until it ends, so two stations never draw one number. -1 when the
// company row is missing or cannot be written; `erro` then says why (no
// message here: the caller may be inside its transaction). A lock another
// station holds raises, for the caller's step to wait and try again.
int ProximoNumeroPedido(bde::TTable& tbEmp, int empresa, std::string* erro = nullptr);

// The invoice series of a model file: its NUMERO_MODELO ([PROPRIEDADES]);
// 1 when the file does not exist; 0 when the key is missing or outside 1-3.
int SerieNotaFiscal(const std::string& arquivoModelo);
// The next invoice number of series `serie` (NM1_EMP..NM3_EMP + 1, posted),
// drawn as ProximoNumeroPedido draws order numbers. -1 as there.
int ProximoNumeroNota(bde::TTable& tbEmp, int empresa, int serie, std::string* erro = nullptr);
// Gives invoice number `numero` back (the counter := numero - 1) under the
// same lock, but only while it is still the last one taken. Raises on a
// write error; false, with the reason, when it was not given back.
bool DevolveNumeroNota(bde::TTable& tbEmp, int empresa, int serie, int numero, std::string* erro = nullptr);

}  // namespace recording
