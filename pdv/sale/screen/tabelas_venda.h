#pragma once
// The tables the sale screen works on. By default those of the company module
// and of the standard tables module; tests point them at their own fixtures.
#include "pdv/sale/recording/tabelas_venda.h"

namespace venda {

using recording::TabelasVenda;

// The set in force: filled from the data modules on first use unless a test
// set its own (GanchosVenda.Tabelas).
TabelasVenda& Tabelas();

}  // namespace venda
