/*
 * Reads display names and field descriptions from the dictionary objects of TabPadroes. Each
 * lookup returns an empty string when TabPadroes is missing or its table or query is closed.
 * VersaoDicionario is defined here for other code to fill and compare.
 */
#include "pdv/core/dicionario.h"

#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"

namespace core {

int VersaoDicionario = 0;

std::string TituloTabela(const std::string& tabela) {
  if (!TabPadroes || !TabPadroes->TbStr.Active()) return "";
  std::string nome = rtl::UpperCase(tabela);
  // The size check keeps a bare "_X" from being stripped. For example, "clientes_x" looks up
  // "CLIENTES" and then appends " excluidos".
  const bool gemea = nome.size() > 2 && nome.ends_with("_X");
  if (gemea) nome.resize(nome.size() - 2);
  bde::TTable& t = TabPadroes->TbStr;
  // FindKey searches on the current index, so tab_str is made the index first.
  t.SetIndexFieldNames("tab_str");
  if (!t.FindKey({bde::Variant(nome)})) return "";
  std::string titulo = PrimeiraLetraMaiuscula(t.FieldByName("nom_str")->AsString());
  if (gemea) titulo += " excluidos";
  return titulo;
}

std::string TituloComponenteTabela(const bde::TTable& tabela) { return TituloTabela(tabela.Name); }

std::string DescricaoCampo(const std::string& tabela, const std::string& campo) {
  if (!TabPadroes || !TabPadroes->QDesCampo.Active()) return "";
  bde::TQuery& q = TabPadroes->QDesCampo;
  if (!q.Locate("tab_str;cam_str", {bde::Variant(rtl::UpperCase(tabela)), bde::Variant(rtl::UpperCase(campo))}))
    return "";
  // Only the part of des_str from position 12 on is returned, as rtl::Copy counts positions.
  return rtl::Copy(q.FieldByName("des_str")->AsString(), 12, 255);
}

std::string NomeCampo(const std::string& tabela, const std::string& descricao) {
  if (!TabPadroes || !TabPadroes->QDesCampo.Active()) return "";
  bde::TQuery& q = TabPadroes->QDesCampo;
  // "&" marks are removed, so a caption such as "&Nome" matches the description "Nome".
  const std::string d = rtl::StringReplace(descricao, "&", "", false);
  if (!q.Locate("tab_str;des_str", {bde::Variant(rtl::UpperCase(tabela)), bde::Variant(d)})) return "";
  return q.FieldByName("cam_str")->AsString();
}

}  // namespace core
