#pragma once
// A small installation for the sale screen: VOZ.INI, the company's registry
// and point-of-sale tables in a temporary folder, the screen created on them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>

#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/tabelas_venda.h"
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

  core::TWinPdv& w() { return *core::WinPdv; }
  // What the pick list is asked, and what it answers ("" = nothing chosen).
  std::vector<std::string> titulosPedidos;
  std::vector<std::string> respostas;

  std::string pasta;
  bde::TTable TbVen, TbCli, TbCond, TbBan, TbIte, TbSit, TbTmpPdv, TbCxp, TbMted, TbEmp;
  venda::TabelasVenda tabelas;
  std::unique_ptr<core_test::InstalacaoTabelas> inst;
  std::unique_ptr<venda::TForPri> form;
};

}  // namespace venda_test
