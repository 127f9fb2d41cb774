/*
 * Resolves the printer in force: GanchosVenda's when set, else one shared SemImpressora.
 */
#include "pdv/sale/fiscal.h"

#include "pdv/sale/ganchos_venda.h"

namespace venda {

namespace {
SemImpressora semImpressora;
}  // namespace

ImpressoraFiscal& Fiscal() { return GanchosVenda.Impressora ? *GanchosVenda.Impressora : semImpressora; }

}  // namespace venda
