#pragma once
// The open-table registry: screens ask for tables under a form name; a table
// opens when the first form asks for it and closes when the last gives it back.
#include <memory>
#include <string>
#include <vector>

namespace bde {
class TTable;
}

namespace core {

// One request: the table component (not owned), its file name and folder.
struct TTabela {
  bde::TTable* tabela = nullptr;
  std::string TableName;
  std::string DatabaseName;
};
using TListaTabelas = std::vector<std::unique_ptr<TTabela>>;

// One registry entry.
struct TInfo {
  bde::TTable* tabela = nullptr;
  std::string form;
};

// The registry of the process.
extern std::vector<std::unique_ptr<TInfo>> lstInfo;

bool AbreTabelasForm(const std::string& form, const TListaTabelas& pedidos);
bool FechaTabelasForm(const std::string& form);
void LiberaListaTabelas(TListaTabelas& pedidos);
// Frees every entry (finalisation).
void LiberaRegistroTabelas();

}  // namespace core
