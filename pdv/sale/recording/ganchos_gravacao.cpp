/*
 * Holds the single hooks object that sale recording calls out through, and resets it to the
 * program's own defaults.
 */
#include "pdv/sale/recording/ganchos_gravacao.h"

namespace recording {

TGanchosGravacao GanchosGravacao;

// A default-constructed object puts back null printing and tables and the core's message-line
// clearing.
void RestauraGanchosGravacao() { GanchosGravacao = TGanchosGravacao(); }

}  // namespace recording
