#include "pdv/sale/screen/tabelas_venda.h"

#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/sale/screen/ganchos_venda.h"

namespace venda {

namespace {
// The set as last looked up, and what it was looked up from: an item asks
// for it a dozen times, and the modules' tables stay while they do.
struct Modulos {
  TabelasVenda tabelas;
  bool lidas = false;
  unsigned geracao = 0;
  int empresa = 0;
  std::string pastaCentral;
} modulos;
}  // namespace

TabelasVenda& Tabelas() {
  if (GanchosVenda.Tabelas) return *GanchosVenda.Tabelas;
  Modulos& m = modulos;
  static const std::string nenhuma;
  const std::string& pasta = core::TabEmpresa ? core::TabEmpresa->PastaC : nenhuma;
  if (!m.lidas || m.geracao != core::GeracaoModulos || m.empresa != core::EmpresaAtual || m.pastaCentral != pasta) {
    m.tabelas = recording::TabelasDosModulos();
    m.lidas = true;
    m.geracao = core::GeracaoModulos;
    m.empresa = core::EmpresaAtual;
    m.pastaCentral = pasta;
  }
  return m.tabelas;
}

}  // namespace venda
