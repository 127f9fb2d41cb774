/*
 * Tests the record append and edit helpers' retries and error dialogs, the backup-marker check,
 * the SQL error log, the loading and freeing of the NFE library, and the folders handed to it.
 * Waits go through the Ganchos.Espera hook, so tests record each requested delay instead of
 * sleeping, and they script the dialogs they expect with ScriptedDialogs. Tests set session
 * globals such as CaminhoBase, DiretorioEmpresa, OperadorLogado and ParamGerais.path_pdv, and put
 * some of them back at the end.
 */
#include "pdv/core/registros.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pdv/core/dados_util.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Builds an empty TbLcp from the dictionary and points the table at it without opening it, so
// every append attempt fails until a test opens the table.
class Registros : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::CriaDoDicionario("TbLcp", inst.dir.path(), "", false);
    t.DatabaseName = inst.dir.path();
    t.TableName = "TbLcp";
  }
  core_test::Instalacao inst;
  TGuardaGanchos ganchos;
  bde::TTable t;
  // Each delay in milliseconds passed to Ganchos.Espera, in call order.
  std::vector<int> esperas;
};

TEST_F(Registros, AnAppendThatFailsTenTimesAndThenWorksSaysNothing) {
  // The table opens during the tenth wait, so attempts one to ten fail and the eleventh succeeds;
  // ten waits of 50 ms show one wait after each failed attempt.
  Ganchos.Espera = [this](int ms) {
    esperas.push_back(ms);
    if (esperas.size() == 10) t.Open();  // the table becomes available
  };
  // Nothing is scripted, so a success must show no dialog.
  ScriptedDialogs dlg;
  EXPECT_TRUE(IncluiRegistro(t));
  // The table is left in insert state for the caller to fill in.
  EXPECT_EQ(t.State(), bde::TDataSetState::dsInsert);
  EXPECT_EQ(esperas, std::vector<int>(10, 50));
}

TEST_F(Registros, ElevenFailuresAreReported) {
  Ganchos.Espera = [this](int ms) { esperas.push_back(ms); };
  ScriptedDialogs dlg;
  // The text is left open here and only its prefix is checked below.
  dlg.expect(ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK});
  EXPECT_FALSE(IncluiRegistro(t));
  // Eleven failed attempts give ten waits, because no wait follows the last failure.
  EXPECT_EQ(esperas.size(), 10u);
  ASSERT_EQ(dlg.calls().size(), 1u);
  EXPECT_EQ(dlg.calls()[0].text.rfind("Não foi possível gravar registro!\r\n", 0), 0u);
  dlg.expect(ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK});
  EXPECT_FALSE(AlteraRegistro(t));  // one attempt, reported at once
  // The count is still ten, so the edit path never called the wait hook.
  EXPECT_EQ(esperas.size(), 10u);
}

// TestaBackup reports true with a warning only while the marker Trava.bkp is in the company
// folder; GravaErroSQL writes the query's name, form, time, operator and SQL to ErrosSQL.txt.
TEST(DadosUtil, BackupMarkerAndSqlLog) {
  core_test::Instalacao inst;
  CaminhoBase = inst.dir.path() + "/";
  DiretorioEmpresa = inst.dir.path() + "/Tabelas/001";
  rtl::ForceDirectories(DiretorioEmpresa);
  {
    ScriptedDialogs dlg;
    // No marker yet: the check returns false without a dialog.
    EXPECT_FALSE(TestaBackup());
  }
  inst.dir.write("Tabelas/001/Trava.bkp", "");
  {
    ScriptedDialogs dlg;
    dlg.expect("Backup está sendo processado. Acesso não disponível!", vcl::DlgType::Warning, vcl::DlgButtons::OK,
               ModalResult::OK);
    EXPECT_TRUE(TestaBackup());
  }
  // A fixed clock makes the Data/Hora line predictable; it is written as day/month/two-digit year.
  rtl::SetClock([] { return rtl::EncodeDate(2026, 1, 2) + rtl::EncodeTime(10, 11, 12, 0); });
  OperadorLogado.Nome = "ANA";
  bde::TQuery q;
  q.Name = "QBuscaBase";
  q.SQL.Add("SELECT * FROM TbA");
  GravaErroSQL(q, "ForPri");
  q.SQL.Clear();
  q.SQL.Add("SELECT 2");
  GravaErroSQL(q, "ForPri");
  rtl::ResetClock();
  // Only the second query is in the file: each call replaces the file's contents. A blank line
  // separates the header from the SQL.
  EXPECT_EQ(inst.dir.read("Tabelas/001/ErrosSQL.txt"),
            "Consulta  : QBuscaBase\r\nForm      : ForPri\r\nData/Hora : 02/01/26 10:11:12\r\n"
            "Operador  : ANA\r\nTexto SQL :\r\n\r\nSELECT 2\r\n");
  OperadorLogado = {};
  DiretorioEmpresa.clear();
}

}  // namespace

#include <filesystem>

#include "pdv/core/nfe.h"

namespace {

// With no library there is an "unavailable" notice, and a file that is not a library gives a load
// error. A real library stays loaded when a symbol is missing, is not loaded a second time, and
// LiberaNFE clears the handle.
TEST(NFE, LoadedFromTheProgramFolderOnlyAndFreedAfterUse) {
  core_test::Instalacao inst;
  {
    ScriptedDialogs dlg;
    dlg.expect("Relatório não disponível!", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
    EXPECT_FALSE(CarregaNFE());
  }
  inst.escreveProg("libnfe.so", "não é uma biblioteca");
  {
    ScriptedDialogs dlg;
    dlg.expect("Erro na carga da biblioteca de relatórios do Vuzavudov!", vcl::DlgType::Information,
               vcl::DlgButtons::OK, ModalResult::OK);
    EXPECT_FALSE(CarregaNFE());
  }
  // Any real library serves to show the loading rules.
  std::filesystem::copy_file(std::string(VOZ_BIN_DIR) + "/libvozrtl.so", ArquivoNFE(),
                             std::filesystem::copy_options::overwrite_existing);
  ScriptedDialogs dlg;
  ASSERT_TRUE(CarregaNFE());
  void* primeira = HandleNFE;
  EXPECT_EQ(FuncaoNFE("fGeraXMLNFCE"), nullptr);  // missing: the library stays loaded
  ASSERT_TRUE(CarregaNFE());
  // The same handle shows that the second CarregaNFE reused the loaded library.
  EXPECT_EQ(HandleNFE, primeira);
  LiberaNFE();
  EXPECT_EQ(HandleNFE, nullptr);
  // Freeing again with no handle must do nothing.
  LiberaNFE();
}

}  // namespace

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabpadroes.h"

namespace {

TEST(NFE, SettingsFileAndVozFolderHandedToTheLibrary) {
  core_test::Instalacao inst;
  // The company number is padded to three digits: 7 gives ConfigNFe007.ini.
  EXPECT_EQ(ArquivoConfigNFe(7), PastaPrograma() + "Reports/ConfigNFe007.ini");
  const std::string pdv = inst.dir.path() + "/pdv/";
  rtl::ForceDirectories(pdv);
  TGuardaGanchos ganchos;
  const std::string antes = ParamGerais.path_pdv;
  struct Caso {
    std::string path_pdv;
    bool gravavel;
    std::string esperado;
  };
  // A path with or without its trailing slash gives the same folder; an unwritable or empty path
  // gives an empty string.
  for (const Caso& c : {Caso{pdv, true, pdv + "Tabelas/001"}, Caso{inst.dir.path() + "/pdv", true, pdv + "Tabelas/001"},
                        Caso{pdv, false, ""},  // never the root of the file system
                        Caso{"", true, ""}}) {
    ParamGerais.path_pdv = c.path_pdv;
    // The unary plus turns each captureless lambda into a function pointer, so both branches of
    // the conditional have one type.
    Ganchos.SondaGravavel = c.gravavel ? +[](const std::string& p) { return rtl::DirectoryExists(p); }
                                       : +[](const std::string&) { return false; };
    EXPECT_EQ(PastaTabelasVOZ("001"), c.esperado) << c.path_pdv << " " << c.gravavel;
  }
  // Restores the path so later tests see the original setting.
  ParamGerais.path_pdv = antes;
}

}  // namespace
