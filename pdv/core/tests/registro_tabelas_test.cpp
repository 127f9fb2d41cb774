/*
 * Tests the registry of tables opened per form. AbreTabelasForm opens each requested TTabela for a
 * form and adds one lstInfo entry per request. FechaTabelasForm removes a form's entries and
 * closes a table only once no entry holds it. The fixture creates three tables from the dictionary
 * in two folders, and LiberaRegistroTabelas empties the registry after each test.
 */
#include "pdv/core/registro_tabelas.h"

#include <gtest/gtest.h>

#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::testing::ScriptedDialogs;

class Registro : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"TbCli", "TbVen", "TbBan"}) {
      core_test::CriaDoDicionario(t, pasta1, "", false);
      core_test::CriaDoDicionario(t, pasta2, "", false);
    }
    cli.Name = "TbCli";
    ven.Name = "TbVen";
    ban.Name = "TbBan";
  }
  void TearDown() override { LiberaRegistroTabelas(); }

  // Builds the request list, checks the result, then frees the list and checks it is empty.
  void Abre(const std::string& form, std::vector<std::pair<bde::TTable*, std::string>> tabelas,
            const std::string& pasta, bool esperado = true) {
    TListaTabelas pedidos;
    for (auto& [t, nome] : tabelas) pedidos.push_back(std::make_unique<TTabela>(TTabela{t, nome, pasta}));
    EXPECT_EQ(AbreTabelasForm(form, pedidos), esperado);
    LiberaListaTabelas(pedidos);
    EXPECT_TRUE(pedidos.empty());
  }
  int Entradas(const std::string& form) {
    int n = 0;
    for (const auto& i : lstInfo) n += i->form == form;
    return n;
  }

  core_test::Instalacao inst;
  std::string pasta1 = inst.dir.path() + "/001", pasta2 = inst.dir.path() + "/002";
  bde::TTable cli, ven, ban;
};

TEST_F(Registro, ATableHeldByTwoFormsClosesWithTheLast) {
  Abre("2", {{&cli, "TbCli"}, {&ven, "TbVen"}}, pasta1);
  Abre("Vuzavudov", {{&cli, "TbCli"}}, pasta2);
  EXPECT_TRUE(cli.Active());
  // A table already open stays in its first folder when a second form asks for it elsewhere.
  EXPECT_EQ(cli.DatabaseName, pasta1);  // not moved to the second folder
  // The form name is matched ignoring case.
  EXPECT_TRUE(FechaTabelasForm("vuzavudov"));
  EXPECT_EQ(Entradas("Vuzavudov"), 0);
  EXPECT_TRUE(cli.Active());
  EXPECT_TRUE(FechaTabelasForm("2"));
  EXPECT_FALSE(cli.Active());
  EXPECT_FALSE(ven.Active());
  EXPECT_TRUE(lstInfo.empty());
  // Closing for a form with no entries still succeeds.
  EXPECT_TRUE(FechaTabelasForm("2"));  // empty registry: nothing to do
}

TEST_F(Registro, ATableRequestedTwiceByOneFormHoldsTwoEntries) {
  Abre("FORITE", {{&ban, "TbBan"}, {&ban, "TbBan"}}, pasta1);
  // A duplicated request makes two entries. Closing FORITE leaves ban open because form "1" still
  // holds it.
  EXPECT_EQ(Entradas("FORITE"), 2);
  Abre("1", {{&ban, "TbBan"}}, pasta1);
  EXPECT_TRUE(FechaTabelasForm("FORITE"));
  EXPECT_TRUE(ban.Active());
  EXPECT_EQ(lstInfo.size(), 1u);
  EXPECT_TRUE(FechaTabelasForm("1"));
  EXPECT_FALSE(ban.Active());
}

TEST_F(Registro, AFailedOpeningKeepsTheEarlierTablesOpenAndRegistered) {
  ScriptedDialogs dlg;
  dlg.expect(vcl::testing::ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK,
                                                        vcl::ModalResult::OK});
  // The second table fails: cli stays open and registered, and ban is never opened.
  Abre("3", {{&cli, "TbCli"}, {&ven, "TbNaoExiste"}, {&ban, "TbBan"}}, pasta1, false);
  ASSERT_EQ(dlg.calls().size(), 1u);
  // The message starts with this text, with two spaces before the form name.
  EXPECT_EQ(dlg.calls()[0].text.rfind("Não foi possível abrir tabelas para o form  3\r\n", 0), 0u)
      << dlg.calls()[0].text;
  EXPECT_TRUE(cli.Active());
  EXPECT_FALSE(ban.Active());
  EXPECT_EQ(Entradas("3"), 1);
}

}  // namespace
