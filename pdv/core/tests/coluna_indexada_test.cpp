// ColunaIndexada: a grid column whose field has an index of its own.
#include <gtest/gtest.h>

#include "pdv/core/coluna_indexada.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "roredez/grid/DBGrid3D.h"

namespace {

TEST(ColunaIndexada, TrueOnlyForAnIndexWhoseFieldsAreExactlyTheColumnsField) {
  core_test::InstalacaoTabelas inst;
  const std::string pasta = inst.dados() + "Tabelas/001";
  rtl::ForceDirectories(pasta);
  // TbLnvD: key num_lnv, index con_lnv;ite_lnv.
  core_test::CriaDoDicionario("TbLnvD", pasta, "", false);
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = "TbLnvD";
  t.Open();
  roredez::TDB3DGrid grade;
  grade.SetDataSet(&t);
  for (const char* campo : {"num_lnv", "CON_LNV", "ite_lnv", "Num_Lnv", "qtd_lnv"}) grade.AddColumn(campo, campo);
  const struct {
    int coluna;
    bool indexada;
  } casos[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}, {-1, false}};
  for (const auto& c : casos) EXPECT_EQ(core::ColunaIndexada(grade, c.coluna, t), c.indexada) << c.coluna;

  // TbNoivos: key cod_noi, index noa_noi; the table need not be open.
  core_test::CriaDoDicionario("TbNoivos", pasta, "", false);
  bde::TTable n;
  n.DatabaseName = pasta;
  n.TableName = "TbNoivos";
  roredez::TDB3DGrid g2;
  for (const char* campo : {"cod_noi", "noa_noi", "noo_noi"}) g2.AddColumn(campo, campo);
  EXPECT_TRUE(core::ColunaIndexada(g2, 0, n));
  EXPECT_TRUE(core::ColunaIndexada(g2, 1, n));
  EXPECT_FALSE(core::ColunaIndexada(g2, 2, n));
}

}  // namespace
