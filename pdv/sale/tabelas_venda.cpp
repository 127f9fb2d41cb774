/*
 * Returns the test's hooked table set, or else the data modules' tables, read anew on every call.
 */
#include "pdv/sale/tabelas_venda.h"

#include "pdv/sale/ganchos_venda.h"

namespace venda {

namespace {
TabelasVenda modulos;
}  // namespace

TabelasVenda& Tabelas() {
  if (GanchosVenda.Tabelas) return *GanchosVenda.Tabelas;
  modulos = recording::TabelasDosModulos();
  return modulos;
}

}  // namespace venda
