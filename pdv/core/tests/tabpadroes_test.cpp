/*
 * Runs TTabPadroes::TabPadroesCreate against a temporary installation that uses a recording Pdox
 * and scripted dialogs. It checks the globals this sets (DiretorioDados, GravacaoLocal,
 * VersaoDicionario, VersaoPrograma and the end request), which tables are created and opened, and
 * the default operator row. Hooks in Ganchos decide which folders count as writable, so both the
 * shared-folder path and the local-mode path can be driven. Other tests cover LeCasasDecimais for
 * each company folder, the real TestaDiretorioGravavel probe, and the field and index captions
 * returned by DescricaoCampo and NomeCampo.
 */
#include "pdv/core/tabpadroes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "interfaces/tavro.h"
#include "pdv/core/dicionario.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Each test runs with the global WinPdv pointing at w and with PDV settings read from the
// installation's VOZ.INI. TearDown clears the pointer so that no later test sees an object that is
// gone.
class Padroes : public ::testing::Test {
 protected:
  void SetUp() override {
    WinPdv = &w;
    ASSERT_TRUE(LePdvIni(w));
  }
  void TearDown() override { WinPdv = nullptr; }
  // Rewrites VOZ.INI with the given mode line and reads it again, so the next TTabPadroes starts
  // in that mode.
  void Modo(const std::string& modo) {
    inst.EscreveVozIni("modo=" + modo + "\r\n");
    ASSERT_TRUE(LePdvIni(w));
  }
  // Dictionary version 4, which the first test expects to find in VersaoDicionario.
  core_test::InstalacaoTabelas inst{4};
  TWinPdv w;
};

const char kAvisoOperador[] =
    "Operadores foi criado novamente.\r\n"
    "Somente o operador padrão MASTER está disponível: troque a senha dele no primeiro acesso.";

TEST_F(Padroes, AFreshInstallationGetsItsStandardTablesAndTheDefaultOperator) {
  // Only the operator warning may appear: a fresh folder has no operator rows, so the default one
  // is created.
  ScriptedDialogs dlg;
  dlg.expect(kAvisoOperador, vcl::DlgType::Warning, vcl::DlgButtons::OK, ModalResult::OK);
  TTabPadroes m;
  m.TabPadroesCreate();
  EXPECT_FALSE(FimSolicitado());
  EXPECT_EQ(DiretorioDados, inst.dados());
  EXPECT_EQ(w.GravacaoLocal, 0);
  EXPECT_EQ(VersaoDicionario, 4);
  EXPECT_EQ(VersaoPrograma, "1.00");
  const std::string tabelas = inst.dados() + "Tabelas";
  // TbVerEstru comes first and is created under its structure name with an empty table name; the
  // nine standard tables follow in exactly this order.
  std::vector<std::string> esperadas = {"TbVerEstru|" + tabelas + "|"};
  for (const char* t : {"TbEmp", "TbNiv", "TbCtd", "TbOprLog", "TbOpr", "TbNat", "TbMte", "TbMteD", "TbSt"})
    esperadas.push_back(std::string(t) + "|" + tabelas + "|" + t);
  EXPECT_EQ(inst.pdox.criadas, esperadas);
  for (bde::TTable* t : {&m.TbOpr, &m.TbOprLog, &m.TbOprLog1, &m.TbEmp, &m.TbMte, &m.TbMted, &m.TbSt, &m.TbNiv,
                         &m.TbStr, &m.TbStrD, &m.TbVerEstru})
    EXPECT_TRUE(t->Active()) << t->Name;
  EXPECT_FALSE(m.TbNat.Active());  // mode "consulta"
  EXPECT_FALSE(m.TbCtd.Active());
  EXPECT_EQ(m.TbEmp.FieldByName("cod_emp")->DisplayFormat, "000");
  ASSERT_EQ(m.TbOpr.RecordCount(), 1);
  m.TbOpr.First();
  EXPECT_EQ(m.TbOpr.FieldByName("nom_opr")->AsString(), "MASTER");
  // The password is stored as tavro::Converte of the name with 8, not as the plain text.
  EXPECT_EQ(m.TbOpr.FieldByName("sen_opr")->AsString(), tavro::Converte("MASTER", 8));
  EXPECT_NE(m.TbOpr.FieldByName("sen_opr")->AsString(), "MASTER");
  EXPECT_EQ(m.TbOpr.FieldByName("cod_opr")->AsInteger(), 1);
  EXPECT_EQ(m.TbOpr.FieldByName("niv_opr")->AsInteger(), 0);
  EXPECT_EQ(m.TbOpr.FieldByName("emp_opr")->AsInteger(), 0);
  EXPECT_EQ(m.TbOpr.FieldByName("lpt_opr")->AsString(), "LPT1");
}

TEST_F(Padroes, TheNextStartSaysNothingAndModesTwoAndFourOpenTbNat) {
  {
    // The first start creates the tables and shows the operator warning.
    ScriptedDialogs dlg;
    dlg.expect(kAvisoOperador, ModalResult::OK);
    TTabPadroes m;
    m.TabPadroesCreate();
  }
  // From here on, only creations made by later starts count.
  inst.pdox.criadas.clear();
  for (const char* modo : {"venda", "caixa", "pedido"}) {
    Modo(modo);
    // This ScriptedDialogs has no expectations, so any dialog on a later start fails the test.
    ScriptedDialogs dlg;
    TTabPadroes m;
    m.TabPadroesCreate();
    // TbNat opens in venda and caixa and stays closed in pedido.
    EXPECT_EQ(m.TbNat.Active(), std::string(modo) != "pedido") << modo;
    EXPECT_TRUE(inst.pdox.criadas.empty());
    EXPECT_TRUE(inst.pdox.reestruturadas.empty());
  }
}

// Probe hooks for Ganchos.SondaGravavel: the first treats only paths containing /pdv/ as writable,
// the second treats none as writable.
bool SoPdvGravavel(const std::string& pasta) { return pasta.find("/pdv/") != std::string::npos; }
bool NadaGravavel(const std::string&) { return false; }

TEST_F(Padroes, ASharedFolderThatCannotBeWrittenMeansLocalMode) {
  // The local Tabelas folder needs its own dictionary tables; the TbStr row for TBOPR carries
  // version 4, the installation's dictionary version.
  for (const char* t : {"TbStr", "TbStrD"}) core_test::CriaDoDicionario(t, inst.pdv() + "Tabelas", "", false);
  inst.Linhas(inst.pdv() + "Tabelas/TbStr.db", {{"tab_str=TBOPR", "ord_str=0", "nom_str=Operadores", "ver_str=4"}});
  Ganchos.SondaGravavel = SoPdvGravavel;
  ScriptedDialogs dlg;
  dlg.expect(kAvisoOperador, ModalResult::OK);
  TTabPadroes m;
  m.TabPadroesCreate();
  EXPECT_FALSE(FimSolicitado());
  // The shared folder fails the probe, so data moves to the point of sale's folder and
  // GravacaoLocal becomes 1; TbOpr is created there and not in dados.
  EXPECT_EQ(DiretorioDados, inst.pdv());
  EXPECT_EQ(w.GravacaoLocal, 1);
  EXPECT_EQ(m.TbOpr.DatabaseName, inst.pdv() + "Tabelas");
  EXPECT_TRUE(rtl::FileExists(inst.pdv() + "Tabelas/TbOpr.db"));
  EXPECT_FALSE(rtl::FileExists(inst.dados() + "Tabelas/TbOpr.db"));
}

TEST_F(Padroes, NoWritableFolderOrNoDictionaryEndsTheProgram) {
  {
    // With no writable folder, the program reports the pdv path and asks to end without opening
    // the dictionary.
    Ganchos.SondaGravavel = NadaGravavel;
    ScriptedDialogs dlg;
    dlg.expect("Não foi possível abrir os arquivos do VOZ no caminho: \r\n" + inst.pdv(), vcl::DlgType::Information,
               vcl::DlgButtons::OK, ModalResult::OK);
    TTabPadroes m;
    m.TabPadroesCreate();
    EXPECT_TRUE(FimSolicitado());
    EXPECT_FALSE(m.TbStr.Active());
  }
  // The end request outlives the TTabPadroes instance, so it must be cleared before the second
  // case.
  LimpaFimSolicitado();
  Ganchos.SondaGravavel = [](const std::string& p) { return rtl::DirectoryExists(p); };
  // Deleting TbStr.db removes the dictionary, so startup stops before any table is created.
  rtl::DeleteFile(inst.dados() + "Tabelas/TbStr.db");
  ScriptedDialogs dlg;
  dlg.expect("Não foi possível localizar Dicionário de Dados em " + inst.dados() +
                 "Tabelas.\r\n Impossível continuar a aplicação!",
             vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  TTabPadroes m;
  m.TabPadroesCreate();
  EXPECT_TRUE(FimSolicitado());
  EXPECT_TRUE(inst.pdox.criadas.empty());
}

TEST_F(Padroes, DecimalPlacesAreThoseOfTheCurrentCompany) {
  ScriptedDialogs dlg;
  dlg.expect(kAvisoOperador, ModalResult::OK);
  TTabPadroes m;
  m.TabPadroesCreate();
  // Rows are appended to TbEmp on disk after the standard tables have been opened.
  m.TbEmp.Close();
  inst.Linhas(inst.dados() + "Tabelas/TbEmp.db",
              {{"cod_emp=1", "cdq_emp=3", "cdv_emp=2"}, {"cod_emp=2", "cdq_emp=0", "cdv_emp=4"}});
  const struct {
    const char* pasta;
    int quantidade, valor;
  } casos[] = {{"Tabelas/002", 0, 4}, {"Tabelas/001", 3, 2}, {"Tabelas/007", 3, 2}, {"", 3, 2}};
  for (const auto& c : casos) {
    DiretorioEmpresa = *c.pasta ? inst.dados() + c.pasta : "";
    m.LeCasasDecimais();
    EXPECT_EQ(CasasDecimaisQuantidade, c.quantidade) << c.pasta;
    EXPECT_EQ(CasasDecimaisValor, c.valor) << c.pasta;
  }
}

// Runs the real probe rather than a hook. It must leave a writable folder empty and refuse missing
// folders and a path that is a file.
TEST(TestaDiretorioGravavel, TheRealProbeLeavesNothingBehind) {
  rtl_test::TempDir d;
  EXPECT_TRUE(TestaDiretorioGravavel(d.path() + "/"));
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
  EXPECT_FALSE(TestaDiretorioGravavel(d.path() + "/falta/"));
  EXPECT_FALSE(TestaDiretorioGravavel(d.path() + "/falta/dentro/"));
  d.write("arquivo", "");
  EXPECT_FALSE(TestaDiretorioGravavel(d.path() + "/arquivo/"));
  // Only the file the test wrote remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), {}), 1);
}

}  // namespace

namespace {

TEST_F(Padroes, CaptionsOfFieldsAndIndexesComeFromTheDictionary) {
  // The product table's TbStr rows as the dictionary generates them.
  std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/data/demo/Tabelas/TbStr.txt");
  std::string linha;
  // Skips the header line.
  std::getline(in, linha);
  std::vector<std::vector<std::string>> linhas;
  while (std::getline(in, linha)) {
    std::vector<std::string> c;
    // The bound i <= size keeps a trailing empty field: "a;" splits into "a" and "".
    for (size_t i = 0; i <= linha.size();) {
      const size_t fim = std::min(linha.find(';', i), linha.size());
      c.push_back(linha.substr(i, fim - i));
      i = fim + 1;
    }
    // Keeps the TBITE rows whose order is not "0", taking columns 1, 2 and 4 as order, field and
    // description.
    if (c.size() >= 5 && c[0] == "TBITE" && c[1] != "0")
      linhas.push_back({"tab_str=TBITE", "ord_str=" + c[1], "cam_str=" + c[2], "des_str=" + c[4]});
  }
  inst.Linhas(inst.dados() + "Tabelas/TbStr.db", linhas);
  // Before TabPadroesCreate opens the caption query, the lookup returns empty.
  EXPECT_EQ(DescricaoCampo("TBITE", "CDR_ITE"), "");  // nothing opened yet
  ScriptedDialogs dlg;
  dlg.expect(kAvisoOperador, ModalResult::OK);
  TTabPadroes m;
  m.TabPadroesCreate();
  ASSERT_TRUE(m.QDesCampo.Active());
  // Table and field names match in any case.
  EXPECT_EQ(DescricaoCampo("tbite", "cdr_ite"), "Código reduzido");
  EXPECT_EQ(DescricaoCampo("TBITE", "NOM_ITE"), "Descrição");
  EXPECT_EQ(DescricaoCampo("TBITE", "NADA"), "");
  // NomeCampo maps an index caption, "&" included, to its fields; a field caption that is not an
  // index caption gives empty.
  for (const auto& [legenda, campos] :
       std::vector<std::pair<std::string, std::string>>{{"Índice por Código interno", "CDI_ITE"},
                                                        {"Índice por &Código reduzido", "CDR_ITE"},
                                                        {"Índice por Código de barra", "CDB_ITE"},
                                                        {"Índice por Descrição", "NOM_ITE"}})
    EXPECT_EQ(NomeCampo("TbIte", legenda), campos) << legenda;
  EXPECT_EQ(NomeCampo("TBITE", "Código reduzido"), "");
}

}  // namespace
