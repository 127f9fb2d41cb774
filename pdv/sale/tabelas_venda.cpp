#include "pdv/sale/tabelas_venda.h"

#include <optional>

namespace venda {

namespace {
std::optional<TabelasVenda> definidas;
TabelasVenda modulos;
}  // namespace

TabelasVenda& Tabelas() {
  if (definidas) return *definidas;
  modulos = recording::TabelasDosModulos();
  return modulos;
}

void DefineTabelas(const TabelasVenda* tabelas) {
  if (tabelas)
    definidas = *tabelas;
  else
    definidas.reset();
}

}  // namespace venda
