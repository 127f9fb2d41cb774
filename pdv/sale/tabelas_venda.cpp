#include "pdv/sale/tabelas_venda.h"

#include <optional>

#include "pdv/core/dados_util.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"

namespace venda {

namespace {
std::optional<TabelasVenda> definidas;
TabelasVenda modulos;
}  // namespace

TabelasVenda& Tabelas() {
  if (definidas) return *definidas;
  if (core::TabEmpresa) {
    core::TTabEmpresa& e = *core::TabEmpresa;
    modulos.TbVen = e.Tabela("TbVen");
    modulos.TbCli = e.Tabela("TbCli");
    modulos.TbCond = e.Tabela("TbCond");
    modulos.TbBan = e.Tabela("TbBan");
    modulos.TbHis = e.Tabela("TbHis");
    modulos.TbRed = e.Tabela("TbRed");
    modulos.TbCen = e.Tabela("TbCen");
    modulos.TbIte = e.Tabela("TbIte");
    modulos.TbSit = e.Tabela("TbSit");
    modulos.TbTmpPdv = e.Tabela("TbTmpPdv");
    modulos.TbCxp = e.Tabela("TbCxp");
    modulos.TbVenPdv = e.Tabela("TbVenPdv");
    modulos.TbNoivos = e.Tabela("TbNoivos");
    modulos.TbLnv = e.Tabela("TbLnv");
    modulos.TbLnvD = e.Tabela("TbLnvD");
    modulos.TbEnt = e.Tabela("TbEnt");
    modulos.TbEntD = e.Tabela("TbEntD");
    modulos.TbMspPdv = e.Tabela("TbMspPdv");
    modulos.TbLanRecPdv = e.Tabela("TbLanRecPdv");
    modulos.TbLcp = e.Tabela("TbLcp");
    modulos.PastaCentral = e.PastaC;
  }
  if (core::TabPadroes) {
    modulos.TbMted = &core::TabPadroes->TbMted;
    modulos.TbEmp = &core::TabPadroes->TbEmp;
  }
  modulos.ReposicionaEmpresa = [] { return core::ReposicionaEmpresa(); };
  return modulos;
}

void DefineTabelas(const TabelasVenda* tabelas) {
  if (tabelas)
    definidas = *tabelas;
  else
    definidas.reset();
}

}  // namespace venda
