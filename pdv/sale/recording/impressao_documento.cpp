/*
 * Keeps one process-wide ImpressaoDocumento pointer: DefineImpressao sets it, ImpressaoDefinida
 * returns it, and it is null until set.
 */
#include "pdv/sale/recording/impressao_documento.h"

namespace recording {

namespace {
ImpressaoDocumento* gImpressao = nullptr;
}

ImpressaoDocumento* ImpressaoDefinida() { return gImpressao; }

void DefineImpressao(ImpressaoDocumento* impressao) { gImpressao = impressao; }

}  // namespace recording
