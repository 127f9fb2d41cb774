#include "pdv/core/selecao.h"

#include "platform/bde/dataset.h"
#include "platform/bde/table.h"
#include "platform/rtl/stringlist.h"

namespace core {

std::string EscolheUmaLinha(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                            const std::vector<std::string>& titulos) {
  if (!Ganchos.Selecao || dados.FieldCount() == 0) return "";
  // The pick list sorts a table by the column clicked or searched in; the
  // caller's order comes back, for its keyed searches of the chosen code.
  auto* tabela = dynamic_cast<bde::TTable*>(&dados);
  const std::string indice = tabela ? tabela->IndexName() : "";
  const std::string indiceCampos = tabela ? tabela->IndexFieldNames() : "";
  rtl::TStringList escolhidas;
  rtl::TStringList* lista = &escolhidas;
  Ganchos.Selecao(titulo, &dados, campos, titulos, false, lista, dados.Fields(0));
  if (tabela && tabela->Active() && (tabela->IndexName() != indice || tabela->IndexFieldNames() != indiceCampos)) {
    if (!indice.empty())
      tabela->SetIndexName(indice);
    else
      tabela->SetIndexFieldNames(indiceCampos);
  }
  return escolhidas.Count() > 0 ? escolhidas[0] : std::string();
}

}  // namespace core
