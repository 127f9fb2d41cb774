#pragma once
// Point-of-sale and back-office tables built from the dictionary in a small
// installation, opened for the transfer, with row writers and a dump of the
// back office that two runs can be compared by.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"

namespace transferencia_test {

using Linha = std::vector<std::string>;  // "FIELD=value" texts

// Appends the rows to `tb`, one Post each.
void Insere(bde::TTable& tb, const std::vector<Linha>& linhas);

class Tabelas {
 public:
  // Creates the tables (once per folder set) and opens them in `sessao`.
  Tabelas(const std::string& pdv, const std::string& empresa, const std::string& padrao,
          bde::TSession* sessao = nullptr, bool cria = true);
  recording::TabelasVenda t;
  std::map<std::string, std::unique_ptr<bde::TTable>> abertas;
  bde::TTable& operator[](const std::string& nome) { return *abertas.at(nome); }
  void Insere(const std::string& nome, const std::vector<Linha>& linhas);
  // Every row of the table in key order, each field as text ("F=v;...").
  std::vector<std::string> Linhas(const std::string& nome);
  // The back office (and what is left at the point of sale) as text.
  std::string Estado();
};

// An installation with the point-of-sale folder, the company's back-office
// folder (clients there too) and the standard tables folder.
class Instalacao : public core_test::InstalacaoTabelas {
 public:
  Instalacao();
  std::string pastaPdv() const { return pdv() + "Tabelas/001"; }
  std::string pastaEmpresa() const { return dados() + "Tabelas/001"; }
  std::string pastaPadrao() const { return dados() + "Tabelas"; }
};

}  // namespace transferencia_test
