#pragma once
// A small installation for the sale screen: VOZ.INI, the company's registry
// and point-of-sale tables in a temporary folder, the screen created on them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>

#include "pdv/core/selecao.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"

namespace venda_test {

class Venda : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // VOZ.INI with these lines in [funcionamento] (and any sections after them),
  // then the screen created and the session set: mode, VOZ day today,
  // register open.
  void Prepara(const std::string& extra, int modo = 2);
  void Linhas(bde::TTable& t, const std::vector<std::vector<std::string>>& linhas);
  void CfgEmpresa(const std::string& cfg);

  // The operators CAIXA (7, password "123") and GERENTE (9, "999") in TbOpr,
  // which the till and authorisation dialogs then check against; an empty
  // cash book TbLcp beside them.
  void CriaOperadores();
  // CAIXA logged in on company 001 of the installation (its folders).
  void SessaoDaEmpresa();

  // Driving the screen as the operator does.
  void Digita(QLineEdit* e, const std::string& texto) { e->setText(QString::fromStdString(texto)); }
  // Header by code in the three edits, then Enter in the client: the sale opens.
  void AbreVenda(const std::string& vend = "5", const std::string& cond = "1", const std::string& cli = "7");
  // The same codes typed, each with Enter, whatever the dialogs say.
  void DigitaCabecalho(const std::string& vend = "5", const std::string& cond = "1", const std::string& cli = "7");
  // A code typed in Ed_Codigo and Enter.
  void Item(const std::string& codigo);
  // The temporary sale rows, these columns of each.
  std::vector<std::vector<std::string>> LinhasTmp(const std::vector<std::string>& colunas = {
                                                      "STA_TMP", "FLG_TMP", "ITE_TMP", "VUN_TMP", "QTD_TMP", "VDE_TMP",
                                                      "VTO_TMP", "MTE_TMP"});
  // SRE_SIT of an item's stock row.
  double Reservado(const std::string& item);
  // The screen's window active, so focus moves as the operator sees it.
  void Ativa();

  core::TWinPdv& w() { return *core::WinPdv; }
  // What the pick list is asked, and what it answers ("" = nothing chosen).
  std::vector<std::string> titulosPedidos;
  std::vector<std::string> respostas;
  // Every hook a test changes goes back when the fixture goes.
  core::TGuardaGanchos ganchos;
  venda::TGuardaGanchosVenda ganchosVenda;
  recording::TGuardaGanchosGravacao ganchosGravacao;

  std::string pasta;
  bde::TTable TbVen, TbCli, TbCond, TbBan, TbIte, TbSit, TbTmpPdv, TbCxp, TbMted, TbEmp, TbVenPdv, TbNoivos, TbLnv,
      TbLnvD;
  bde::TTable TbOpr, TbLcp;
  venda::TabelasVenda tabelas;
  std::unique_ptr<core_test::InstalacaoTabelas> inst;
  std::unique_ptr<venda::TForPri> form;
};

}  // namespace venda_test
