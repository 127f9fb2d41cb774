#include "pdv/sale/selecao.h"

#include "platform/bde/dataset.h"

namespace venda {

ChamaRoredezFn ChamaRoredez;

std::string EscolheRegistro(const std::string& titulo, bde::TDataSet& dados,
                            const std::vector<std::string>& campos, const std::vector<std::string>& titulos) {
  std::vector<std::string> lista;
  if (ChamaRoredez) ChamaRoredez(titulo, dados, campos, titulos, false, lista, *dados.Fields(0));
  return lista.empty() ? std::string() : lista.front();
}

}  // namespace venda
