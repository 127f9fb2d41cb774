/*
 * Runs CalculaImpostosItens over a temporary sale table on disk, with the tax models in a TbMteD
 * table. Each live line gets its percentage share of the sale in pro_tmp and its taxes from its
 * model's row for state RS, found by the lookup callback. A line with model code 0, or whose model
 * has no RS row, keeps the values it held. The line with status 6 gets no share and keeps its
 * base.
 */
#include "pdv/sale/recording/impostos_tabela.h"

#include <gtest/gtest.h>

#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"

namespace {

TEST(ImpostosTabela, LinesOfTheTemporaryTableGetSharesAndTaxes) {
  core_test::InstalacaoTabelas inst;
  const std::string pasta = inst.pdv() + "Tabelas/001";
  rtl::ForceDirectories(pasta);
  bde::TTable tmp, mted;
  core_test::CriaDoDicionario("TbTmpPDV", pasta, "TbTmp001", false);
  core_test::CriaDoDicionario("TbMteD", pasta, "", false);
  tmp.TableName = pasta + "/TbTmp001.db";
  mted.TableName = pasta + "/TbMteD.db";
  // Model 1 also has an SP row, which the RS lookup below never reaches; model 9 has no row at
  // all.
  inst.Linhas(mted.TableName, {{"cod_mte=1", "uf_mte=RS", "sit_mte=020", "red_mte=20", "icm_mte=18", "pis_mte=1,65",
                                "cof_mte=7,6", "spi_mte=01", "sco_mte=01", "ipi_mte=5"},
                               {"cod_mte=1", "uf_mte=SP", "icm_mte=12"},
                               {"cod_mte=2", "uf_mte=RS", "sit_mte=090", "iss_mte=5", "dvp_mte=S", "pis_mte=1,65"}});
  inst.Linhas(tmp.TableName,
              {{"seq_tmp=1", "sta_tmp=0", "ite_tmp=A", "qtd_tmp=2", "vun_tmp=50", "vde_tmp=10", "mte_tmp=1"},
               {"seq_tmp=2", "sta_tmp=6", "ite_tmp=A", "qtd_tmp=1", "vun_tmp=999", "mte_tmp=1", "bic_tmp=777"},
               {"seq_tmp=3", "sta_tmp=0", "ite_tmp=SERV", "qtd_tmp=1", "vun_tmp=100", "mte_tmp=2"},
               {"seq_tmp=4", "sta_tmp=0", "ite_tmp=B", "qtd_tmp=1", "vun_tmp=10", "mte_tmp=0", "bic_tmp=5"},
               {"seq_tmp=5", "sta_tmp=0", "ite_tmp=B", "qtd_tmp=1", "vun_tmp=0", "mte_tmp=9"}});
  tmp.Exclusive = true;
  tmp.Open();
  mted.Open();

  std::vector<std::string> consultados;
  recording::CalculaImpostosItens(
      tmp,
      [&](const std::string& item) {
        consultados.push_back(item);
        return item == "SERV";
      },
      [&](int m) -> std::optional<recording::ModeloTributario> {
        // Model lookup for state RS; nullopt when the code has no row there.
        if (!mted.Locate("cod_mte;uf_mte", {bde::Variant(int64_t{m}), bde::Variant(std::string("RS"))}))
          return std::nullopt;
        return recording::LeModeloTributario(mted);
      },
      recording::TArredondamento());

  // The service predicate is called exactly three times, in this order.
  EXPECT_EQ(consultados, (std::vector<std::string>{"A", "SERV", "B"}));
  auto linha = [&](int seq) {
    EXPECT_TRUE(tmp.Locate("seq_tmp", bde::Variant(int64_t{seq})));
    return [&](const char* campo) { return tmp.FieldByName(campo)->AsFloat(); };
  };
  auto l1 = linha(1);
  EXPECT_DOUBLE_EQ(l1("pro_tmp"), 45);  // 90 of 200
  EXPECT_DOUBLE_EQ(l1("bic_tmp"), 72);
  EXPECT_DOUBLE_EQ(l1("icm_tmp"), 12.96);
  EXPECT_DOUBLE_EQ(l1("bpis_tmp"), 72);
  EXPECT_DOUBLE_EQ(l1("ppis_tmp"), 1.65);
  // 72 x 1,65 % = 1,188 and 72 x 7,6 % = 5,472, both rounded to cents.
  EXPECT_DOUBLE_EQ(l1("vpis_tmp"), 1.19);
  EXPECT_DOUBLE_EQ(l1("vcof_tmp"), 5.47);
  EXPECT_DOUBLE_EQ(l1("pip_tmp"), 5);
  EXPECT_EQ(tmp.FieldByName("sit_tmp")->AsString(), "020");
  EXPECT_EQ(tmp.FieldByName("spi_tmp")->AsString(), "01");
  auto l2 = linha(2);
  EXPECT_TRUE(tmp.FieldByName("pro_tmp")->IsNull());
  EXPECT_DOUBLE_EQ(l2("bic_tmp"), 777);
  auto l3 = linha(3);
  EXPECT_DOUBLE_EQ(l3("pro_tmp"), 50);
  EXPECT_DOUBLE_EQ(l3("icm_tmp"), 5);
  EXPECT_DOUBLE_EQ(l3("pic_tmp"), 5);
  EXPECT_DOUBLE_EQ(l3("bpis_tmp"), 95);
  EXPECT_DOUBLE_EQ(l3("bic_tmp"), 0);
  auto l4 = linha(4);
  EXPECT_DOUBLE_EQ(l4("pro_tmp"), 5);
  EXPECT_DOUBLE_EQ(l4("bic_tmp"), 5);  // no tax model: kept
  linha(5);
  EXPECT_TRUE(tmp.FieldByName("icm_tmp")->IsNull());  // model 9 has no row: kept
}

}  // namespace
