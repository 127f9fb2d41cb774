#pragma once
// Table fixtures for the core tests: a test-only stand-in of Pdox that builds
// tables from the project's data dictionary (data/dictionary), and a small
// installation (VOZ.INI, dictionary, standard tables) in a temporary folder.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdv/core/ganchos.h"
#include "pdv/core/tests/fixture.h"

namespace bde {
class TTable;
}

namespace core_test {

struct Estrutura {
  struct Campo {
    std::string nome;
    char tipo;
    int tamanho;
  };
  std::vector<Campo> campos;
  int chave = 0;
  std::vector<std::pair<std::vector<int>, std::string>> indices;
};

// The dictionary's structures by upper-case name (like= resolved).
const std::map<std::string, Estrutura>& Dicionario();
// Creates the file folder/(tabela or estrutura)[_X].db with the structure.
void CriaDoDicionario(const std::string& estrutura, const std::string& pasta, const std::string& tabela, bool gemea);

// Records the calls the core makes to Pdox and answers as told.
struct PdoxFalso {
  PdoxFalso();
  ~PdoxFalso();
  std::vector<std::string> criadas;  // "estrutura|pasta|tabela"
  std::vector<std::string> reestruturadas;
  bool criaFalha = false;
  std::string criaLanca;  // not empty: creating raises this text
  bool reestruturaFalha = false;
  std::function<void()> aoTerminar;  // runs after a creation or restructuring that succeeds
  static PdoxFalso* atual;
};

// An installation: program folder prog/, shared data folder dados/ with
// Tabelas (dictionary at `versao`, empty standard tables unless told), the
// point of sale's folder pdv/. VOZ.INI names both. The program's hooks are
// put back as they were when it goes; every folder counts as writable.
class InstalacaoTabelas : public Instalacao {
 public:
  explicit InstalacaoTabelas(int versao = 1);
  ~InstalacaoTabelas();
  std::string dados() const { return dir.path() + "/dados/"; }
  std::string pdv() const { return dir.path() + "/pdv/"; }
  // Appends rows to a table of dados/Tabelas (or another folder): each row a
  // list of field=value texts.
  void Linhas(const std::string& arquivo, const std::vector<std::vector<std::string>>& linhas);
  void EscreveVozIni(const std::string& extra = "");
  core::TGuardaGanchos ganchos;
  PdoxFalso pdox;
};

// Appends and posts rows to an open table: each row a list of field=value texts.
void AcrescentaLinhas(bde::TTable& t, const std::vector<std::vector<std::string>>& linhas);

}  // namespace core_test
