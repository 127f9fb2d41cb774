#pragma once
// A small installation for the listings: a data folder whose Tabelas holds
// TbEmp, TbOpr, TbNiv, TbMod, TbCtd and TbPr made from the data dictionary,
// the host's company and operator open on it, and the host's routines.
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/bde/table.h"
#include "tools/listing-host/host_routines.h"

namespace zz::testing {

struct Instalacao {
  QTemporaryDir dir;
  std::string base;     // with trailing "/"
  std::string tabelas;  // base + "Tabelas"
  host::Sessao host;

  // Tables created empty; Popula() writes the demo rows.
  explicit Instalacao(const std::vector<std::string>& tables = {"TbEmp", "TbOpr", "TbNiv", "TbMod", "TbCtd", "TbPr"});
  void Popula();
  // Rows by field name ("cod_emp" -> "1"...), texts as the user types them.
  using Linha = std::vector<std::pair<std::string, std::string>>;
  void Insere(const std::string& table, const Linha& row) { InsereVarias(table, {row}); }
  void InsereVarias(const std::string& table, const std::vector<Linha>& rows, const std::string& folder = {});
  // Tables created empty in Tabelas/<folder> ("001": the demo company's).
  void Cria(const std::string& folder, const std::vector<std::string>& tables);
  void AbreHost(int empresa = 1, int operador = 1);
};

// The texts appear in `all` in this order (others may stand between them).
bool EmOrdem(const std::vector<std::string>& all, const std::vector<std::string>& wanted);
// Pending events and deferred deletes (a closed preview, a closed form).
void Processa();

}  // namespace zz::testing
