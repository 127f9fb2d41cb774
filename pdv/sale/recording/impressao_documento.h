#pragma once
// Printing the document of a sale (invoice or NFC-e) after its rows are
// recorded. The program's own implementation is the sale screen's
// (ImprimeNotaFiscal, pdv/sale/screen/documento.h); tests put their double in
// GanchosGravacao.Impressao.
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/gravacao_tabelas.h"

namespace recording {

class ImpressaoDocumento {
 public:
  virtual ~ImpressaoDocumento() = default;
  // Prints the document of the recorded sale of `w`, whose rows are in `t`;
  // false when it was not printed (the printer showed its own message). A
  // number it took is given back before it answers false or raises.
  virtual bool ImprimeNotaFiscal(core::TWinPdv& w, TabelasVenda& t) = 0;
  // After a printing that succeeded: the document was an NFC-e, issued and
  // final, so the sale closes even when its second step cannot be written.
  virtual bool EmitiuNFCe() const { return false; }
};

}  // namespace recording
