/*
 * Routes the sale screen's pick lists through the replaceable ChamaRoredez function. Built with
 * VOZ_COM_RORDEZ, it starts as PelaBiblioteca, which runs the library binding and copies the
 * chosen strings into the caller's list; otherwise it starts empty. EscolheRegistro asks for a
 * single row keyed by the dataset's first field and returns the first string chosen.
 */
#include "pdv/sale/selecao.h"

#include "platform/bde/dataset.h"

#ifdef VOZ_COM_RORDEZ
#include "platform/rtl/stringlist.h"
#include "roredez/binding/ChamaRoredez.h"
#endif

namespace venda {

namespace {
#ifdef VOZ_COM_RORDEZ
void PelaBiblioteca(const std::string& titulo, bde::TDataSet& dados, const std::vector<std::string>& campos,
                    const std::vector<std::string>& titulos, bool variasLinhas, std::vector<std::string>& lista,
                    bde::TField& campoChave) {
  rtl::TStringList escolhidos;
  rtl::TStringList* p = &escolhidos;
  ::ChamaRoredez(titulo, &dados, campos, titulos, variasLinhas, p, &campoChave);
  // Cleared before copying, so the list holds only this pick's choices, whatever the caller passed
  // in.
  lista.clear();
  for (int i = 0; i < escolhidos.Count(); ++i) lista.push_back(escolhidos.Strings(i));
}
#endif
}  // namespace

#ifdef VOZ_COM_RORDEZ
ChamaRoredezFn ChamaRoredez = PelaBiblioteca;
#else
ChamaRoredezFn ChamaRoredez;
#endif

std::string EscolheRegistro(const std::string& titulo, bde::TDataSet& dados,
                            const std::vector<std::string>& campos, const std::vector<std::string>& titulos) {
  std::vector<std::string> lista;
  if (ChamaRoredez) ChamaRoredez(titulo, dados, campos, titulos, false, lista, *dados.Fields(0));
  return lista.empty() ? std::string() : lista.front();
}

}  // namespace venda
