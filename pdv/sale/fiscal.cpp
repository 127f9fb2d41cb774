#include "pdv/sale/fiscal.h"

namespace venda {

namespace {
SemImpressora semImpressora;
ImpressoraFiscal* atual = &semImpressora;
}  // namespace

ImpressoraFiscal& Fiscal() { return *atual; }
void DefineFiscal(ImpressoraFiscal* impressora) { atual = impressora ? impressora : &semImpressora; }

}  // namespace venda
