/*
 * Finds a seller, customer, payment condition, bank or product row from typed text and, on
 * success, leaves that table's current row on it. Seller, customer and condition share Localiza,
 * driven by a Cadastro that names the table, its name and code fields, the pick-list columns and
 * the messages; bank and product have their own paths. Each tries an exact Locate first, then,
 * where allowed, the pick list from core::EscolheUmaLinha, then locates the value it returns. Each
 * lookup also changes the table's index field names.
 */
#include "pdv/sale/screen/localiza.h"

#include <vector>

#include "pdv/core/selecao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

// `nome` and `codigo` are the field names searched by name and by code; `campos` and `titulos` are
// the pick list's columns and headers, in matching order.
struct Cadastro {
  bde::TTable* tabela;
  const char* nome;
  const char* codigo;
  std::vector<std::string> campos, titulos;
  const char* titulo;
  const char* naoSelecionado;
  const char* naoLocalizado;
};

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

// A blocked customer is refused with its message.
bool ClienteBloqueado(bde::TTable& t) {
  // The row counts as blocked when blq_cli is exactly "N"; any other value lets it through.
  if (t.FieldByName("blq_cli")->AsString() != "N") return false;
  vcl::MessageDlg("O cliente: " + t.FieldByName("cod_cli")->AsString() + " - " + t.FieldByName("nom_cli")->AsString() +
                      " está bloqueado para uso",
                  vcl::DlgType::Error, vcl::DlgButtons::OK);
  return true;
}

bool Localiza(const Cadastro& c, const std::string& texto, bool permiteSelecao, bool cliente) {
  // An empty text or a table that is not open fails without any message.
  if (texto.empty() || !c.tabela) return false;
  bde::TTable& t = *c.tabela;
  bool achou;
  // When core::EString holds for the text, it is matched whole against the name field; otherwise
  // it must parse as a 64-bit integer, and "12a" fails without touching the table.
  if (core::EString(texto)) {
    t.SetIndexFieldNames(c.nome);
    achou = t.Locate(c.nome, bde::Variant(texto));
  } else {
    t.SetIndexFieldNames(c.codigo);
    long long codigo = 0;
    achou = rtl::TryStrToInt64(texto, codigo) && t.Locate(c.codigo, Inteiro(codigo));
  }
  // A customer found but blocked still returns false, after ClienteBloqueado's message.
  if (achou) return !(cliente && ClienteBloqueado(t));
  if (!permiteSelecao) {
    vcl::ShowMessage(c.naoLocalizado);
    return false;
  }
  // The returned text is taken as a code: empty, not an integer, or not found in the table, each
  // shows `naoSelecionado`.
  const std::string escolhido = core::EscolheUmaLinha(c.titulo, t, c.campos, c.titulos);
  long long codigo = 0;
  if (escolhido.empty() || !rtl::TryStrToInt64(escolhido, codigo) || !t.Locate(c.codigo, Inteiro(codigo))) {
    vcl::ShowMessage(c.naoSelecionado);
    return false;
  }
  return !(cliente && ClienteBloqueado(t));
}

}  // namespace

bool LocalizaVendedor(const std::string& texto, bool permiteSelecao) {
  return Localiza({Tabelas().TbVen,
                   "NOM_VEN",
                   "COD_VEN",
                   {"cod_ven", "nom_ven"},
                   {"Código", "Nome"},
                   "Seleciona Vendedores",
                   "Vendedor não foi selecionado",
                   "Vendedor não localizado"},
                  texto, permiteSelecao, false);
}

bool LocalizaCliente(const std::string& texto, bool permiteSelecao) {
  return Localiza({Tabelas().TbCli,
                   "NOM_CLI",
                   "COD_CLI",
                   {"cod_cli", "fan_cli", "nom_cli"},
                   {"Código", "Fantasia", "Nome"},
                   "Seleciona Clientes",
                   "Cliente não foi selecionado",
                   "Cliente não localizado"},
                  texto, permiteSelecao, true);
}

bool LocalizaCondicao(const std::string& texto, bool permiteSelecao) {
  return Localiza({Tabelas().TbCond,
                   "NOM_CON",
                   "COD_CON",
                   {"cod_con", "nom_con", "nat_con", "cct_con"},
                   {"Código", "Nome", "Natureza", "C/ Contábil"},
                   "Seleciona Condicao de Pagamento",
                   "Condição não foi selecionado",
                   "Condição não localizada"},
                  texto, permiteSelecao, false);
}

bool LocalizaBanco(const std::string& texto) {
  bde::TTable* t = Tabelas().TbBan;
  if (texto.empty() || !t) return false;
  bool achou;
  if (core::EString(texto)) {
    t->SetIndexFieldNames("NOM_BAN");
    achou = t->Locate("NOM_BAN", bde::Variant(texto));
  } else {
    t->SetIndexFieldNames("COD_BAN");
    // Text that is not a number is looked up as code 0 by StrToIntDef.
    achou = t->Locate("COD_BAN", Inteiro(rtl::StrToIntDef(texto, 0)));
  }
  // The pick list always opens on a miss, since this lookup takes no `permiteSelecao`.
  if (achou) return true;
  const std::string escolhido =
      core::EscolheUmaLinha("Seleciona Banco", *t, {"cod_ban", "nom_ban"}, {"Código", "Nome"});
  if (escolhido.empty() || !t->Locate("COD_BAN", Inteiro(rtl::StrToIntDef(escolhido, 0)))) {
    vcl::ShowMessage("Banco não foi selecionado");
    return false;
  }
  return true;
}

bool LocalizaProduto(const std::string& texto, bool permiteSelecao, bool& temEstoque) {
  temEstoque = false;
  TabelasVenda& tb = Tabelas();
  if (!tb.TbIte || texto.empty()) return false;
  bde::TTable& t = *tb.TbIte;
  const bde::Variant v(texto);
  // Exact matches in order bar code, reduced code, internal code, name; the first hit wins and the
  // rest are not tried.
  bool achou = t.Locate("CDB_ITE", v) || t.Locate("CDR_ITE", v) || t.Locate("CDI_ITE", v) || t.Locate("NOM_ITE", v);
  if (!achou) {
    if (!permiteSelecao) return false;
    // Its result is ignored; it only moves the current row to a partial name match before the pick
    // list.
    t.Locate("NOM_ITE", v, bde::loPartialKey);
    const std::string escolhido = core::EscolheUmaLinha(
        "Seleciona Produto", t, {"CDB_ITE", "NOM_ITE", "CDR_ITE", "CDI_ITE", "UNI_ITE", "TIP_ITE"},
        {"Cód. de Barra", "Descrição", "Cod. Reduzido", "Cód. Item", "UN", "Tipo"});
    // The choice is located as CDI_ITE text, not parsed as a number.
    if (escolhido.empty() || !t.Locate("CDI_ITE", bde::Variant(escolhido))) {
      vcl::ShowMessage("Produto não foi selecionado");
      return false;
    }
  }
  // Only reached on success; every false return keeps the false set at the start, and so does a
  // TbSit that is not open.
  if (tb.TbSit) temEstoque = tb.TbSit->Locate("ITE_SIT", bde::Variant(t.FieldByName("CDI_ITE")->AsString()));
  return true;
}

}  // namespace venda
