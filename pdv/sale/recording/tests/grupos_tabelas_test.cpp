// Folders and files of the table groups, and the refusals when a folder
// cannot be written.
#include "pdv/sale/recording/grupos_tabelas.h"
#include "pdv/sale/recording/transferencia.h"

#include <gtest/gtest.h>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "platform/bde/field.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::testing::ScriptedDialogs;

// Folder the probe refuses. Tests set it when LOCAL or path_pdv must look read-only.
std::string pastaNaoGravavel;
// Installed as core::Ganchos.SondaGravavel. A folder counts as writable when it exists and differs
// from pastaNaoGravavel, with trailing separators stripped from both sides, so "dir" and "dir/"
// are refused alike.
bool GravavelMenos(const std::string& pasta) {
  return rtl::DirectoryExists(pasta) && rtl::ExcluiBarra(pasta) != rtl::ExcluiBarra(pastaNaoGravavel);
}

class Grupos : public ::testing::Test {
 protected:
  // Points LOCAL and path_pdv at the fixture's two folders and installs w as the global WinPdv:
  // company 001, items company 000, terminal 012. The folders and the temporary table name checked
  // below are derived from these values.
  void SetUp() override {
    core::ParamGerais.LOCAL = inst.dados();
    core::ParamGerais.path_pdv = inst.pdv();
    w.Empresa = "001";
    w.EmpresaItens = "000";
    w.Terminal = "012";
    w.Modo = core::modoVenda;
    core::WinPdv = &w;
    // Clears any refusal left by an earlier test before the probe is hooked in.
    pastaNaoGravavel.clear();
    core::Ganchos.SondaGravavel = GravavelMenos;
  }
  void TearDown() override {
    // w dies with the test, so the global pointer is cleared. The sets of the back-office form and
    // of form "2" are closed so no table stays active into the next test.
    core::WinPdv = nullptr;
    core::FechaTabelasForm(recording::kFormRetaguarda);
    core::FechaTabelasForm("2");
  }
  // Creates pasta if needed and puts in it a table with the dictionary structure estrutura, saved
  // under arquivo when that is given.
  void Cria(const std::string& pasta, const char* estrutura, const std::string& arquivo = "") {
    rtl::ForceDirectories(pasta);
    core_test::CriaDoDicionario(estrutura, pasta, arquivo, false);
  }

  core_test::InstalacaoTabelas inst;
  core::TWinPdv w;
  core::TTabEmpresa te;
  core::TTabPadroes tp;
};

TEST_F(Grupos, FoldersByItemsCompanyAndWritableBase) {
  auto p = recording::CalculaPastas();
  EXPECT_EQ(p.empresa, inst.dados() + "Tabelas/001/");
  EXPECT_EQ(p.itens, p.empresa);  // "000": the company's own
  EXPECT_EQ(p.registros, inst.dados() + "Tabelas/001/");
  EXPECT_EQ(p.pdv, inst.pdv() + "Tabelas/001/");
  EXPECT_EQ(p.dicionario, inst.dados() + "Tabelas/");

  // With another items company, items and registries move to its folder while the company folder
  // stays 001.
  w.EmpresaItens = "002";
  p = recording::CalculaPastas();
  EXPECT_EQ(p.itens, inst.dados() + "Tabelas/002/");
  EXPECT_EQ(p.registros, inst.dados() + "Tabelas/002/");

  pastaNaoGravavel = inst.dados();  // LOCAL cannot be written: registries from path_pdv
  p = recording::CalculaPastas();
  // With LOCAL refused only the registries switch to path_pdv; items are still read from LOCAL.
  EXPECT_EQ(p.registros, inst.pdv() + "Tabelas/002/");
  EXPECT_EQ(p.itens, inst.dados() + "Tabelas/002/");
}

TEST_F(Grupos, PointOfSaleGroupOpensTheTerminalsTemporaryTable) {
  const std::string pdv = inst.pdv() + "Tabelas/001";
  // The temporary structure is saved as TbTmp012, after terminal 012, and that is the file
  // te["TbTmpPdv"] must open.
  Cria(pdv, "TbTmpPDV", "TbTmp012");
  for (const char* e : {"TbCxp", "TbLcp", "TbMspPDV", "TbVenPDV", "TbChqRecPDV", "TbLanRecPDV"}) Cria(pdv, e);
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::AbreGrupoPdv(2));
  EXPECT_TRUE(te["TbTmpPdv"].Active());
  EXPECT_EQ(rtl::ExtractFileName(te["TbTmpPdv"].TablePath()), "TbTmp012.db");
  EXPECT_TRUE(te["TbLanRecPdv"].Active());
}

TEST_F(Grupos, BackOfficeSetFollowsCharacter61OfTheCompanySettings) {
  const std::string emp = inst.dados() + "Tabelas/001";
  for (const char* e : {"TbVenda", "TbMPag", "TbCan", "TbMsp", "TbCanD", "TbLanRecCom", "TbChqRecCom"}) Cria(emp, e);
  // TbEmp sits in the dictionary folder and is created only when absent.
  if (!rtl::FileExists(inst.dados() + "Tabelas/TbEmp.db")) Cria(inst.dados() + "Tabelas", "TbEmp");
  tp.TbEmp.DatabaseName = inst.dados() + "Tabelas";
  tp.TbEmp.Open();
  tp.TbEmp.Append();
  tp.TbEmp.FieldByName("COD_EMP")->SetAsInteger(1);
  // Sixty 'N' then 'S' sets character 61 of CFG_EMP. That picks the Com files for TbLanRec and
  // TbChqRec below.
  tp.TbEmp.FieldByName("CFG_EMP")->SetAsString(std::string(60, 'N') + "S");
  tp.TbEmp.Post();
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::AbreTabelasRetaguarda());
  EXPECT_EQ(rtl::ExtractFileName(te["TbLanRec"].TablePath()), "TbLanRecCom.db");
  EXPECT_EQ(rtl::ExtractFileName(te["TbChqRec"].TablePath()), "TbChqRecCom.db");
  EXPECT_TRUE(te["TbVenda"].Active());
  EXPECT_TRUE(te["TbMPag"].Active());
  // Closing the back-office form closes the set it opened.
  core::FechaTabelasForm(recording::kFormRetaguarda);
  EXPECT_FALSE(te["TbVenda"].Active());
}

TEST_F(Grupos, UnwritableFoldersAreRefusedWithTheirMessages) {
  ScriptedDialogs dlg;
  // LOCAL refused: the back-office set and the stock group both refuse with an OK-only information
  // box naming LOCAL. Each expect is set before the call that shows it.
  pastaNaoGravavel = inst.dados();
  dlg.expect("Não foi possível abrir as tabelas do sistema Vuzavudov no caminho: \r\n" + inst.dados(),
             vcl::DlgType::Information, vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_FALSE(recording::AbreTabelasRetaguarda());
  dlg.expect("Não foi possível abrir as tabelas do VOZ no caminho: \r\n" + inst.dados(), vcl::DlgType::Information,
             vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_FALSE(recording::AbreGrupoEstoque(2));
  // path_pdv refused: the point-of-sale group names path_pdv instead.
  pastaNaoGravavel = inst.pdv();
  dlg.expect("Não foi possível abrir as tabelas do VOZ no caminho: \r\n" + inst.pdv(), vcl::DlgType::Information,
             vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_FALSE(recording::AbreGrupoPdv(2));
  // Every folder refused: the registries group names both paths joined by " ou " and also asks the
  // program to end. The request is cleared so later tests don't see it.
  core::Ganchos.SondaGravavel = [](const std::string&) { return false; };
  dlg.expect("Não foi possível abrir as tabelas do VOZ no caminho: \r\n" + inst.dados() + " ou \r\n" + inst.pdv(),
             vcl::DlgType::Information, vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_FALSE(recording::AbreGrupoRegistros(2));
  EXPECT_TRUE(core::FimSolicitado());
  core::LimpaFimSolicitado();
}

// In LOCAL mode the stock group and TbNat come from the folder start-up used
// in place of the unwritable LOCAL.
TEST_F(Grupos, LocalModeOpensTheStockWhereStartUpFoundTheData) {
  pastaNaoGravavel = inst.dados();
  // DiretorioDados and GravacaoLocal together move the company and dictionary folders to path_pdv,
  // as the checks below show. DiretorioDados is a global, so it is cleared at the end.
  core::DiretorioDados = inst.pdv();
  w.GravacaoLocal = true;
  Cria(inst.pdv() + "Tabelas/001", "TbSit");
  Cria(inst.pdv() + "Tabelas/001", "TbIte");
  const auto p = recording::CalculaPastas();
  EXPECT_EQ(p.empresa, inst.pdv() + "Tabelas/001/");
  EXPECT_EQ(p.dicionario, inst.pdv() + "Tabelas/");
  ScriptedDialogs dlg;
  EXPECT_TRUE(recording::AbreGrupoEstoque(2));
  EXPECT_TRUE(te["TbSit"].Active());
  EXPECT_EQ(rtl::ExtractFilePath(te["TbIte"].TablePath()), inst.pdv() + "Tabelas/001/");
  core::DiretorioDados.clear();
}

}  // namespace

namespace {

// The transfer on the data modules' tables: the back-office set is opened
// for it and closed after it.
TEST_F(Grupos, TransferThroughTheDataModulesOpensAndClosesTheBackOfficeSet) {
  const std::string pdv = inst.pdv() + "Tabelas/001", emp = inst.dados() + "Tabelas/001";
  Cria(pdv, "TbTmpPDV", "TbTmp012");
  for (const char* e : {"TbCxp", "TbLcp", "TbMspPDV", "TbVenPDV", "TbChqRecPDV", "TbLanRecPDV"}) Cria(pdv, e);
  for (const char* e : {"TbVenda", "TbMPag", "TbCan", "TbMsp", "TbCanD", "TbLanRec", "TbChqRec", "TbCli"}) Cria(emp, e);
  if (!rtl::FileExists(inst.dados() + "Tabelas/TbEmp.db")) Cria(inst.dados() + "Tabelas", "TbEmp");
  tp.TbEmp.DatabaseName = inst.dados() + "Tabelas";
  tp.TbEmp.Open();
  tp.TbEmp.Append();
  tp.TbEmp.FieldByName("COD_EMP")->SetAsInteger(1);
  // PEN_EMP 900 on company 1: the transferred order 5 is stored as 901, as checked at the end.
  tp.TbEmp.FieldByName("PEN_EMP")->SetAsInteger(900);
  tp.TbEmp.Post();
  core::EmpresaAtual = 1;
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::AbreGrupoPdv(2));
  // TbCli is opened by hand on the company folder before the transfer and closed at the end.
  te["TbCli"].DatabaseName = emp;
  te["TbCli"].TableName = "TbCli";
  te["TbCli"].Open();
  // One header row in TbVenPdv and one item row in TbMspPdv, both on order 5.
  for (auto [t, linha] : {std::pair{"TbVenPdv", "PED_MSA"}, std::pair{"TbMspPdv", "PED_MSP"}}) {
    te[t].Append();
    te[t].FieldByName(linha)->SetAsInteger(5);
    if (std::string(t) == "TbVenPdv") {
      te[t].FieldByName("FLG_MSA")->SetAsInteger(2);
      te[t].FieldByName("STA_MSA")->SetAsString("L");
    } else {
      te[t].FieldByName("NUM_MSP")->SetAsInteger(1);
    }
    te[t].Post();
  }
  w.Modo = core::modoPedido;
  // The transfer runs in order mode. Afterwards the back-office set is closed again, both
  // point-of-sale tables are empty and TbVenda holds the one order.
  EXPECT_TRUE(recording::TransfereRetaguarda(w));
  EXPECT_FALSE(te["TbVenda"].Active());  // the set was closed again
  EXPECT_TRUE(te["TbVenPdv"].IsEmpty());
  EXPECT_TRUE(te["TbMspPdv"].IsEmpty());
  bde::TTable venda;
  venda.DatabaseName = emp;
  venda.TableName = "TbVenda";
  venda.Open();
  ASSERT_EQ(venda.RecordCount(), 1);
  EXPECT_EQ(venda.FieldByName("PED_MSA")->AsInteger(), 901);
  te["TbCli"].Close();
}

}  // namespace
