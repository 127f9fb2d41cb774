#pragma once
// The data dictionary as Pdox and the demo tool see it: the source text
// (data/dictionary/*.txt) and the rows of TbStr/TbStrD in a Tabelas folder.
// Both give the same Estrutura; TbStrD keeps names in upper case.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paradox/format/table.h"

namespace pdox {

class EDicionario : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Campo {
  std::string nome;
  char tipo = 'A';  // Paradox letter: A S I N $ D T @ L M B G +
  int tamanho = 0;  // alpha bytes; memo/blob bytes in the record; 0 otherwise
  bool obrigatorio = false;
  std::string descricao;
};

struct Indice {
  std::string nome;  // "" for a plain single-field index
  std::vector<std::string> campos;
  bool unico = false, semCaixa = false, descendente = false;
};

struct Estrutura {
  std::string nome, titulo;
  std::vector<std::string> pastas;  // standard, company, pos, central (source text only)
  std::string like;                 // source text only
  std::vector<Campo> campos;        // record order
  int chaves = 0;                   // the first `chaves` fields are the primary key
  std::vector<Indice> indices;
};

struct Dicionario {
  int versao = 0;
  std::vector<Estrutura> tabelas;
  // Case-insensitive; nullptr when absent.
  const Estrutura* Procura(const std::string& nome) const;
};

// Reads every *.txt of the folder in name order. Throws EDicionario naming the
// file and line of the first fault.
Dicionario CarregaFonte(const std::string& pasta);
Dicionario ParseFonte(const std::vector<std::pair<std::string, std::string>>& arquivos);

// The structure `nome` from TbStrD (and its display name from TbStr) in the
// folder `pastaTabelas`. Throws EDicionario when absent or inconsistent,
// paradox::EParadox when the tables cannot be read.
Estrutura LeEstrutura(const std::string& pastaTabelas, const std::string& nome);

// Creates TbStr and TbStrD in `pastaTabelas` (their structures taken from the
// dictionary itself) and writes the rows of every table. Tests and tools that
// need a dictionary other than the shipped one use it.
void GravaDicionario(const std::string& pastaTabelas, const Dicionario& d);

// The engine's definition of a structure, and its secondary indexes.
paradox::TableDef DefinicaoTabela(const Estrutura& e);
std::vector<paradox::IndexDef> IndicesTabela(const Estrutura& e);

}  // namespace pdox
