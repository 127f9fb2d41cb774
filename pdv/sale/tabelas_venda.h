#pragma once
// The tables the sale screen works on. By default those of the company module
// and of the standard tables module; tests point them at their own fixtures.
#include <functional>
#include <string>

namespace bde {
class TTable;
}

namespace venda {

struct TabelasVenda {
  bde::TTable* TbVen = nullptr;
  bde::TTable* TbCli = nullptr;
  bde::TTable* TbCond = nullptr;
  bde::TTable* TbBan = nullptr;
  bde::TTable* TbIte = nullptr;
  bde::TTable* TbSit = nullptr;
  bde::TTable* TbTmpPdv = nullptr;
  bde::TTable* TbCxp = nullptr;
  bde::TTable* TbMted = nullptr;
  bde::TTable* TbEmp = nullptr;
  // Stands TbEmp on the logged company.
  std::function<bool()> ReposicionaEmpresa;
  bde::TTable* TbVenPdv = nullptr;
  bde::TTable* TbNoivos = nullptr;
  // The registries' folder (central company), where the gift lists live.
  std::string PastaCentral;
  // The payment dialog's financial codes.
  bde::TTable* TbHis = nullptr;
  bde::TTable* TbRed = nullptr;
  bde::TTable* TbCen = nullptr;
  // The gift lists and deliveries.
  bde::TTable* TbLnv = nullptr;
  bde::TTable* TbLnvD = nullptr;
  bde::TTable* TbEnt = nullptr;
  bde::TTable* TbEntD = nullptr;
  // The order recall's point-of-sale tables.
  bde::TTable* TbMspPdv = nullptr;
  bde::TTable* TbLanRecPdv = nullptr;
  bde::TTable* TbLcp = nullptr;
};

// The set in force: filled from the data modules on first use unless a test
// set its own.
TabelasVenda& Tabelas();
void DefineTabelas(const TabelasVenda* tabelas);  // nullptr: the data modules

}  // namespace venda
