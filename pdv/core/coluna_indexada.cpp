#include "pdv/core/coluna_indexada.h"

#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "roredez/grid/DBGrid3D.h"
#include "roredez/grid/dataset_model.h"

namespace core {

bool ColunaIndexada(roredez::TDB3DGrid& grade, int coluna, bde::TTable& tabela) {
  if (tabela.Active()) tabela.Refresh();
  tabela.IndexDefs.Update();
  const auto& colunas = grade.Columns()->columns();
  if (coluna < 0 || coluna >= static_cast<int>(colunas.size())) return false;
  const std::string campo = rtl::UpperCase(colunas[coluna].FieldName);
  for (int i = 0; i < tabela.IndexDefs.Count(); ++i)
    if (rtl::UpperCase(tabela.IndexDefs[i].Fields) == campo) return true;
  return false;
}

}  // namespace core
