#pragma once
// TTabEmpresa: the table set of the logged company. Its creation works out
// the company's three folders, brings the 41 table files to the dictionary,
// and opens the table groups of the operation mode through the registry.
#include <map>
#include <memory>
#include <string>

#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"

namespace core {

class TTabEmpresa {
 public:
  TTabEmpresa();  // the components; TabEmpresaCreate does the work
  ~TTabEmpresa();
  TTabEmpresa(const TTabEmpresa&) = delete;
  TTabEmpresa& operator=(const TTabEmpresa&) = delete;

  // A component by name, ignoring case ("TbVenPdv"); null when none.
  bde::TTable* Tabela(const std::string& nome) const;
  bde::TTable& operator[](const std::string& nome) const;

  // Folders: L the company's back-office folder, P the point of sale's, C the
  // registries' (the central company's). With a trailing separator.
  std::string PastaL, PastaP, PastaC;

  // False when a step failed: its message was shown and the end requested.
  bool TabEmpresaCreate();

  void AbreTabelasEstoque();    // group A
  void AbreTabelasPDV();        // group B
  void AbreTabelasCadastros();  // group C

  // Per-unit substitution base, ICMS and substitution ICMS of the item's
  // latest invoiced or billed purchase up to today, times the quantity; zeros
  // when there is none.
  void BuscaBaseSubstituicao(const std::string& item, rtl::Currency& baseSubst, rtl::Currency& icms,
                             rtl::Currency& icmsSubst, double quantidade);
  bde::TQuery QBuscaBase;

 private:
  std::map<std::string, std::unique_ptr<bde::TTable>> tabelas_;  // by upper-case name
};

// The module of the session; null before the login created it.
extern TTabEmpresa* TabEmpresa;

// Advanced whenever a company or standard tables module is made or goes:
// tables looked up in them stand while it stays the same.
extern unsigned GeracaoModulos;

}  // namespace core
