/*
 * Picks the printer the sale screen talks to: GanchosVenda's when bound, else one shared refusing
 * printer. ImpressoraDaVenda looks the choice up again on each call.
 */
#include "pdv/sale/screen/fiscal.h"

#include "pdv/sale/screen/ganchos_venda.h"

namespace venda {

namespace {
SemImpressora semImpressora;
}  // namespace

ImpressoraFiscal& Fiscal() { return GanchosVenda.Impressora ? *GanchosVenda.Impressora : semImpressora; }

ImpressoraFiscal& ImpressoraDaVenda() {
  class EmVigor final : public ImpressoraRepassada {
   protected:
    ImpressoraFiscal& Alvo() const override { return Fiscal(); }
  };
  static EmVigor i;
  return i;
}

}  // namespace venda
