#pragma once
// A small installation for the product form: the standard tables it reads,
// company 001 (its own central company) with groups, products, stock,
// suppliers and titles, and the data modules whose components the form uses.
#include <memory>
#include <string>
#include <vector>

#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/products/UniIte.h"

namespace produtos_test {

using Linhas = std::vector<std::vector<std::string>>;

class InstalacaoProdutos {
 public:
  // cfg_emp's flags 6, 14 and 45.
  explicit InstalacaoProdutos(const std::string& flags = "SSS");
  ~InstalacaoProdutos();

  std::string Padroes() const { return inst.dados() + "Tabelas"; }
  std::string Empresa() const { return inst.dados() + "Tabelas/001"; }
  void Acrescenta(const std::string& tabela, const Linhas& linhas);  // a company table (closed or open)
  // Rows of a table as read from its file now ("campo=valor" per field asked).
  std::vector<std::string> Le(const std::string& pasta, const std::string& tabela, const std::string& campos);
  void Loga(const std::string& nome);  // ADMIN, GERENTE or CAIXA

  core_test::InstalacaoTabelas inst;
  std::unique_ptr<core::TTabPadroes> padroes;
  std::unique_ptr<core::TTabEmpresa> empresa;
};

}  // namespace produtos_test
