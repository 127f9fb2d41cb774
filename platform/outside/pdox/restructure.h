#pragma once
// Creation and restructuring of one table from the dictionary (the work
// behind the C exports). Throw on failure; the exports turn that into false.
#include <string>
#include <vector>

#include "platform/outside/pdox/dictionary.h"
#include "platform/paradox/storage/env.h"

namespace pdox {

class EReestrutura : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Pedido {
  std::string estrutura;  // dictionary entry
  std::string pasta;      // native folder of the table
  std::string raiz;       // folder whose Tabelas holds TbStr/TbStrD
  std::string tabela;     // file name without extension ("" = the structure's name)
  bool gemea = false;     // the "_X" twin of the table
};

// What happened to values while rows were carried into a new structure.
struct Ocorrencias {
  std::vector<std::string> linhas;
};

// Brings the table to the dictionary's structure: a missing table is created
// (with its indexes), an existing one restructured keeping its rows, one
// already at the structure left alone. Both exports do this: the caller's
// choice of export only says what it expects to find.
void Aplica(const Pedido& p, Ocorrencias& oc, paradox::Env& env = *paradox::Env::Default());

// Builds a table file from a structure under `dbPath` (which must not exist),
// with its secondary indexes. Used by the demo tool for the dictionary itself.
void CriaArquivo(const std::string& dbPath, const Estrutura& e, paradox::Env& env = *paradox::Env::Default());

// Appends the lines to "<raiz>/Tabelas/Pdox.log", each stamped with the time.
void RegistraLog(const std::string& raiz, const std::vector<std::string>& linhas);

}  // namespace pdox
