/*
 * Checks an operator's name and password by scanning the operator table for a row with that exact
 * name whose sen_opr equals the password's tavro::Converte result.
 */
#include "pdv/core/autorizacao.h"

#include "interfaces/tavro.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/table.h"

namespace core {

bool AutenticaOperador(bde::TTable& opr, const std::string& nome, const std::string& senha) {
  if (!opr.Active()) return false;
  // Rows changed by other stations are read again before the scan.
  opr.Refresh();
  const std::string hash = tavro::Converte(senha, 8);
  // The loop returns on the matching row and leaves the table there; with no match it ends at Eof.
  for (opr.First(); !opr.Eof(); opr.Next())
    if (opr.FieldByName("nom_opr")->AsString() == nome && opr.FieldByName("sen_opr")->AsString() == hash) return true;
  return false;
}

bool AutenticaOperador(const std::string& nome, const std::string& senha) {
  return TabPadroes && AutenticaOperador(TabPadroes->TbOpr, nome, senha);
}

}  // namespace core
