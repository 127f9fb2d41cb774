/*
 * Holds the single product hook object and resets it to its defaults.
 */
#include "pdv/products/ganchos_produto.h"

namespace produtos {

TGanchosProduto GanchosProduto;

void RestauraGanchosProduto() { GanchosProduto = TGanchosProduto(); }

}  // namespace produtos
