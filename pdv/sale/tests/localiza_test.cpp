/*
 * Tests the venda lookup routines for seller, payment condition, client and product. Each routine
 * takes the typed text and a flag that allows a pick list, leaves the fixture's table on the row
 * it settled on, and returns whether one was found. When nothing matches and the flag is set, the
 * pick list's titles are recorded in titulosPedidos and its answers come from respostas, both on
 * the fixture. Message boxes are scripted through ScriptedDialogs, which holds the text and
 * buttons each shown box must have.
 */
#include "pdv/sale/screen/localiza.h"

#include "pdv/sale/tests/venda_fixture.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class Localiza : public venda_test::Venda {};

TEST_F(Localiza, SellerConditionAndClientByCodeOrExactName) {
  struct Caso {
    // The routine under test, called with the text and whether the pick list may be offered.
    bool (*rotina)(const std::string&, bool);
    // Member pointer into the fixture, read through this->*tabela, so one loop can check the code
    // field of whichever table the routine moves.
    bde::TTable venda_test::Venda::*tabela;
    const char* campo;
    std::string texto;
    int codigo;
  };
  // Each text is either a code or an exact name, e.g. "5" finds seller 5 by code while "MARIA"
  // finds seller 6 by name.
  const Caso casos[] = {
      {venda::LocalizaVendedor, &venda_test::Venda::TbVen, "cod_ven", "5", 5},
      {venda::LocalizaVendedor, &venda_test::Venda::TbVen, "cod_ven", "MARIA", 6},
      {venda::LocalizaCondicao, &venda_test::Venda::TbCond, "cod_con", "2", 2},
      {venda::LocalizaCondicao, &venda_test::Venda::TbCond, "cod_con", "A VISTA", 1},
      {venda::LocalizaCliente, &venda_test::Venda::TbCli, "cod_cli", "GAUCHO", 7},
      {venda::LocalizaCliente, &venda_test::Venda::TbCli, "cod_cli", "2", 2},
  };
  for (const Caso& c : casos) {
    ScriptedDialogs dlg;
    // ASSERT stops the test at a miss, since the next line would otherwise read a row the routine
    // never chose.
    ASSERT_TRUE(c.rotina(c.texto, true)) << c.texto;
    EXPECT_EQ((this->*c.tabela).FieldByName(c.campo)->AsInteger(), c.codigo) << c.texto;
  }
  // No case here reached the pick list, because every text matched directly.
  EXPECT_TRUE(titulosPedidos.empty());
}

TEST_F(Localiza, NotFoundOffersThePickListOrSaysSo) {
  struct Caso {
    bool (*rotina)(const std::string&, bool);
    std::string texto;
    bool selecao;
    std::string resposta;  // the pick list's answer
    std::string titulo;    // the pick list asked ("" none)
    std::string mensagem;  // "" none
    bool resultado;
  };
  // With selecao true and an empty answer the list is asked, nothing is chosen, a message follows
  // and the result is false; the empty text returns false with neither list nor message.
  const Caso casos[] = {
      // Letter case counts: "maria" is no name.
      {venda::LocalizaVendedor, "maria", true, "6", "Seleciona Vendedores", "", true},
      {venda::LocalizaVendedor, "999", true, "", "Seleciona Vendedores", "Vendedor não foi selecionado", false},
      {venda::LocalizaVendedor, "999", false, "", "", "Vendedor não localizado", false},
      {venda::LocalizaCondicao, "NADA", true, "", "Seleciona Condicao de Pagamento", "Condição não foi selecionado",
       false},
      {venda::LocalizaCondicao, "NADA", false, "", "", "Condição não localizada", false},
      {venda::LocalizaCliente, "NINGUEM", true, "", "Seleciona Clientes", "Cliente não foi selecionado", false},
      {venda::LocalizaCliente, "NINGUEM", false, "", "", "Cliente não localizado", false},
      {venda::LocalizaVendedor, "", true, "", "", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    // Cleared per case so the compared titles belong only to this call.
    titulosPedidos.clear();
    // A single queued answer for the pick list; an empty string stands for no choice.
    respostas = {c.resposta};
    ScriptedDialogs dlg;
    if (!c.mensagem.empty()) dlg.expect(c.mensagem, ModalResult::OK);
    EXPECT_EQ(c.rotina(c.texto, c.selecao), c.resultado);
    EXPECT_EQ(titulosPedidos, c.titulo.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.titulo});
  }
  // The failed seller lookups that follow the "maria" case leave the seller table on seller 6.
  EXPECT_EQ(TbVen.FieldByName("cod_ven")->AsInteger(), 6);
}

TEST_F(Localiza, ABlockedClientIsRefusedAlsoWhenPicked) {
  {
    ScriptedDialogs dlg;
    // Found directly by code, the blocked client is refused with an Error box and no pick list is
    // asked.
    dlg.expect("O cliente: 3 - BLOQUEADO LTDA está bloqueado para uso", vcl::DlgType::Error, vcl::DlgButtons::OK,
               ModalResult::OK);
    EXPECT_FALSE(venda::LocalizaCliente("3", true));
    EXPECT_TRUE(titulosPedidos.empty());
  }
  {
    // Picked from the list after "XYZ" matches nothing, the same client is refused with the same
    // message.
    respostas = {"3"};
    ScriptedDialogs dlg;
    dlg.expect("O cliente: 3 - BLOQUEADO LTDA está bloqueado para uso", ModalResult::OK);
    EXPECT_FALSE(venda::LocalizaCliente("XYZ", true));
  }
  // "S" and an empty flag are free to use.
  ScriptedDialogs dlg;
  EXPECT_TRUE(venda::LocalizaCliente("EXTERIOR", false));
  EXPECT_TRUE(venda::LocalizaCliente("1", false));
}

TEST_F(Localiza, ProductLookUpOrder) {
  struct Caso {
    std::string texto, cdi;
    bool estoque;
  };
  // The "44" case shows that the bar code search runs before the reduced code search.
  const Caso casos[] = {
      {"7891000200207", "000002", true},  // bar code
      {"33", "000003", true},             // reduced code
      {"000004", "000004", true},         // internal code
      {"44", "000005", true},             // a bar code wins over another product's reduced code
      {"FEIJAO PRETO", "000002", true},   // exact name
      {"Sem Estoque", "000006", false},   // found, no stock row
  };
  ScriptedDialogs dlg;
  for (const Caso& c : casos) {
    // Starts as the opposite of the expected value, so the check proves the routine wrote estoque.
    bool estoque = !c.estoque;
    ASSERT_TRUE(venda::LocalizaProduto(c.texto, false, estoque)) << c.texto;
    EXPECT_EQ(TbIte.FieldByName("cdi_ite")->AsString(), c.cdi) << c.texto;
    EXPECT_EQ(estoque, c.estoque) << c.texto;
  }
  EXPECT_TRUE(titulosPedidos.empty());
}

TEST_F(Localiza, ProductPartialNameGoesThroughThePickList) {
  bool estoque = false;
  {
    ScriptedDialogs dlg;
    // Without selecao a partial name finds nothing and no pick list is asked.
    EXPECT_FALSE(venda::LocalizaProduto("FEIJ", false, estoque));
    EXPECT_TRUE(titulosPedidos.empty());
  }
  respostas = {"000002"};
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(venda::LocalizaProduto("FEIJ", true, estoque));
  }
  EXPECT_EQ(titulosPedidos, std::vector<std::string>{"Seleciona Produto"});
  EXPECT_EQ(TbIte.FieldByName("cdi_ite")->AsString(), "000002");
  EXPECT_TRUE(estoque);
  // An empty answer dismisses the list: the message is shown and the routine fails.
  respostas = {""};
  ScriptedDialogs dlg;
  dlg.expect("Produto não foi selecionado", ModalResult::OK);
  EXPECT_FALSE(venda::LocalizaProduto("FEIJ", true, estoque));
}

}  // namespace
