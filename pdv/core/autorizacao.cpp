#include "pdv/core/autorizacao.h"

#include "interfaces/tavro.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/table.h"

namespace core {

bool AutenticaOperador(const std::string& nome, const std::string& senha) {
  if (!TabPadroes || !TabPadroes->TbOpr.Active()) return false;
  bde::TTable& opr = TabPadroes->TbOpr;
  opr.Refresh();
  const std::string hash = tavro::Converte(senha, 8);
  for (opr.First(); !opr.Eof(); opr.Next())
    if (opr.FieldByName("nom_opr")->AsString() == nome && opr.FieldByName("sen_opr")->AsString() == hash)
      return true;
  return false;
}

}  // namespace core
