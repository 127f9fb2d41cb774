// A plain demo station in LOCAL mode: its point-of-sale folder holds its own
// copies of the dictionary, the standard tables and the registries, so VOZ
// starts and sells while the shared data folder cannot be written.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdv/core/ganchos.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/Unipri.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/paths.h"
#include "tests/roda_programa.h"

namespace {

namespace fs = std::filesystem;

std::string gDados;
bool ForaDosDados(const std::string& pasta) {
  return rtl::DirectoryExists(pasta) && rtl::IncluiBarra(pasta).rfind(gDados, 0) != 0;
}

using venda_test::Digita;

class DemoLocal : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // content is checked, not durability
  void SetUp() override {
    // Mode "Pedido": LOCAL mode sells directly only with the printer.
    resumo = venda_test::InstalaDemo(inst, {}, "pedido");
  }

  core_test::Instalacao inst;
  demo::Resumo resumo;
  core::TGuardaGanchos ganchos;
};

TEST_F(DemoLocal, ThePointOfSaleFolderHoldsTheLocalCopiesAndKeepsItsOwnTables) {
  const fs::path dados = resumo.local + "Tabelas", pdv = resumo.pathPdv + "Tabelas";
  int copias = 0;
  for (const auto& e : fs::recursive_directory_iterator(dados)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || ext == ".lck" || ext == ".vozlock" || ext == ".vozsuper") continue;
    const fs::path rel = fs::relative(e.path(), dados);
    EXPECT_TRUE(fs::exists(pdv / rel)) << rel;
    ++copias;
  }
  EXPECT_GT(copias, 100);
  for (const char* t : {"TbStr.db", "TbVerEstru.DB", "TbOpr.DB", "Senhas.sal", "001/TbPro.DB", "001/TbCli.DB"})
    EXPECT_TRUE(fs::exists(pdv / t)) << t;
  // The station's own tables are its own, empty, not the shared ones.
  EXPECT_FALSE(fs::exists(dados / "001/TbVenPDV.DB"));
  EXPECT_TRUE(venda_test::LinhasTabela((pdv / "001").string(), "TbVenPDV", {"PED_MSA"}).empty());
}

TEST_F(DemoLocal, WithTheDataFolderNotWritableVozStartsInLocalModeAndSells) {
  gDados = rtl::IncluiBarra(resumo.local);
  // Tests run as root, to whom no folder is read-only.
  core::Ganchos.SondaGravavel = ForaDosDados;
  int local = -1;
  std::string linha;
  venda_test::SempreSim respostas;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    local = core::WinPdv->GravacaoLocal;
    Digita(tela.Ed_Vend, "1");
    Digita(tela.Ed_Cond, "1");
    Digita(tela.Ed_Cli, "4");
    venda_test::VendeItem(tela, "7890011000013", "2");
    linha = tela.LinhaItem(0);
  });
  EXPECT_EQ(local, 1);
  EXPECT_NE(linha, "") << ::testing::PrintToString(respostas.textos);
}

}  // namespace
