#include "pdv/core/selecao.h"

#include "platform/bde/dataset.h"
#include "platform/rtl/stringlist.h"

namespace core {

std::string EscolheUmaLinha(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                            const std::vector<std::string>& titulos) {
  if (!Ganchos.Selecao || dados.FieldCount() == 0) return "";
  rtl::TStringList escolhidas;
  rtl::TStringList* lista = &escolhidas;
  Ganchos.Selecao(titulo, &dados, campos, titulos, false, lista, dados.Fields(0));
  return escolhidas.Count() > 0 ? escolhidas[0] : std::string();
}

}  // namespace core
