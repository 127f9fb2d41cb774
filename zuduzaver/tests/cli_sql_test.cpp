// The customer listing's query: the lines and bound values of each shape,
// date range and filter, then run on small customer tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/bde/query.h"
#include "platform/rtl/errors.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/forms/UniCfCliSql.h"

namespace {

using bde::TFieldType;
using zz::ConsultaCli;
using zz::FormaCli;
using zz::OpcoesCli;
using zz::ParamCli;

}  // namespace
namespace zz {
// Google Test finds this printer by argument-dependent lookup, which is why it sits in namespace
// zz beside ParamCli. When a comparison of parameter lists fails, each entry then prints as
// name=value.
void PrintTo(const ParamCli& p, std::ostream* os) {
  *os << p.nome << "=";
  std::visit(
      [os](const auto& v) {
        // An empty variant holds std::monostate, which has no stream operator. The discarded if
        // constexpr branch lets the lambda compile for it, and it prints null instead.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          *os << "null";
        else
          *os << v;
      },
      p.valor);
}
}  // namespace zz
namespace {

// Filtros finds the WHERE line by exact string equality, so this text must match the generated
// line character for character, spaces included.
const char* const kWhere = "WHERE CLIENTES.COD_CLI IS NOT NULL";

// The lines between the plain shape's WHERE line and its ORDER BY.
std::vector<std::string> Filtros(const ConsultaCli& c) {
  // Precondition: the last line is the ORDER BY. The filters are the lines strictly between the
  // WHERE line and that last line. For five lines with WHERE at index 2, only index 3 comes back,
  // and a WHERE directly above the ORDER BY gives an empty list.
  auto w = std::find(c.cli.begin(), c.cli.end(), kWhere);
  EXPECT_NE(w, c.cli.end());
  // A missing WHERE line is already recorded as a failure, and returning empty avoids building a
  // range from the end iterator.
  if (w == c.cli.end()) return {};
  return {w + 1, c.cli.end() - 1};
}

ParamCli I(const char* n, int64_t v) { return {n, TFieldType::ftInteger, v}; }
ParamCli T(const char* n, const char* v) { return {n, TFieldType::ftString, std::string(v)}; }

// Each row gives whether products and services are listed, whether each is a selection, whether
// product or service keys exist, and the expected shape. In these rows both lists give AmbasListas
// with or without selection or keys. One list with its own selection and its own keys gives that
// selection, but the same flags with only the other list's keys give Nenhuma. A list without
// selection gives TodasCompras, and no list gives Simples.
TEST(CliSql, TheShapeFollowsTheListAndSelectionBoxes) {
  struct Caso {
    bool lp, ls, sp, ss, temProd, temServ;
    FormaCli forma;
  } casos[] = {
      {false, false, true, true, true, true, FormaCli::Simples},
      {true, true, false, false, false, false, FormaCli::AmbasListas},
      {true, true, true, true, false, false, FormaCli::AmbasListas},
      {true, false, true, false, true, false, FormaCli::SelecaoProdutos},
      {true, false, true, false, false, true, FormaCli::Nenhuma},
      {true, false, false, false, true, true, FormaCli::TodasCompras},
      {false, true, false, true, false, true, FormaCli::SelecaoServicos},
      {false, true, false, true, true, false, FormaCli::Nenhuma},
      {false, true, false, false, true, true, FormaCli::TodasCompras},
  };
  for (const Caso& c : casos) {
    OpcoesCli o;
    o.listaProd = c.lp;
    o.listaServ = c.ls;
    o.selecProd = c.sp;
    o.selecServ = c.ss;
    if (c.temProd) o.produtos = {"001.000100001"};
    if (c.temServ) o.servicos = {"001.000900001"};
    // The six flags print as 0s and 1s, which names the failing row in the output.
    SCOPED_TRACE(testing::Message() << c.lp << c.ls << c.sp << c.ss << c.temProd << c.temServ);
    const ConsultaCli q = zz::MontaConsultaCli(o);
    EXPECT_EQ(q.forma, c.forma);
    // Nenhuma builds nothing: neither customer lines nor a product query.
    if (c.forma == FormaCli::Nenhuma) {
      EXPECT_TRUE(q.cli.empty());
      EXPECT_TRUE(q.produtos.empty());
    }
    // The plain shape leaves the item queries alone.
    EXPECT_EQ(q.produtos.empty(), c.forma == FormaCli::Simples || c.forma == FormaCli::Nenhuma);
  }
}

// Without keys, AmbasListas reads the purchase table joined to customers and selects CDI_CLI; once
// keys are given, CDI_CLI is gone. The item queries follow the current customer through :COD_CLI
// and differ only in item type: 1 for products, 3 for services.
TEST(CliSql, ShapesWriteTheirLinesAndTheItemQueries) {
  OpcoesCli o;
  o.listaProd = o.listaServ = true;
  ConsultaCli q = zz::MontaConsultaCli(o);
  // Guards the indexed reads of q.cli below.
  ASSERT_GE(q.cli.size(), 4u);
  EXPECT_EQ(q.cli[1], "FROM \"TBPCLI.DB\" PCLI LEFT JOIN \"TBCLI.DB\" CLI ON PCLI.CLI_PCLI = CLI.COD_CLI");
  EXPECT_NE(q.cli[0].find(" CDI_CLI,"), std::string::npos);
  EXPECT_EQ(q.produtos[2], "WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE = \"1\")");
  EXPECT_EQ(q.servicos[2], "WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE = \"3\")");

  // Both lists holding keys: one IN over products and services, each bound as text.
  o.produtos = {"001.000100001", "001.000100002"};
  o.servicos = {"001.000900001"};
  q = zz::MontaConsultaCli(o);
  // Product placeholders are numbered first, then service placeholders start again at 1. The
  // spacing before :Servico1 differs from the others and is asserted exactly as written.
  EXPECT_EQ(q.cli[2], "WHERE ( PRO_PCLI IN (:Produto1, :Produto2,:Servico1))");
  EXPECT_EQ(q.cli[3], "AND COD_CLI IS NOT NULL");
  EXPECT_EQ(q.cli[0].find(" CDI_CLI,"), std::string::npos);
  // Parameters follow the placeholder order, and the dotted keys bind as text, not as numbers.
  EXPECT_EQ(q.params, (std::vector<ParamCli>{T("Produto1", "001.000100001"), T("Produto2", "001.000100002"),
                                             T("Servico1", "001.000900001")}));

  // Dropping the service list while selecting products switches to SelecaoProdutos. The IN then
  // lists only products, and the null test gains parentheses.
  o.listaServ = false;
  o.selecProd = true;
  q = zz::MontaConsultaCli(o);
  EXPECT_EQ(q.cli[2], "WHERE ( PRO_PCLI IN (:Produto1, :Produto2))");
  EXPECT_EQ(q.cli[3], "AND (COD_CLI IS NOT NULL)");
  // In this shape the item type is quoted with single quotes, unlike the double quotes of
  // AmbasListas above; both texts are checked exactly.
  EXPECT_EQ(q.produtos[2], "WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE='1')");
  // A service query is still produced, ordered by item name, even though only products are
  // selected.
  EXPECT_EQ(q.servicos.back(), "ORDER BY NOM_ITE");
}

// All filters at once on the plain shape. The lines come in a fixed order: situations, town,
// state, district, route, credit limit, the two numbered fields, then customers. Every typed value
// reaches the SQL only as a placeholder, so the apostrophe and double quotes travel in the
// parameters. The filter number picks the column with two digits, so 3 gives C03_CLI and 10 gives
// C10_CLI. The seller list adds no line here.
TEST(CliSql, FiltersComeInTheirOrderWithEveryValueBound) {
  OpcoesCli o;
  o.situacoes = {"ATIVO", "D'AVILA"};
  o.municipio = "SAO \"PAULO\"";
  o.estado = "SP";
  o.bairro = "CENTRO";
  o.rota = "R1";
  o.limiteCredito = "1500.50";
  o.filtro1Visivel = true;
  o.m01 = 3;
  o.filtro1 = "SIM";
  o.filtro2Visivel = true;
  o.m02 = 10;
  o.filtro2 = "150.5";
  o.selCli = true;
  o.clientes = {"12", "40", "7"};
  o.selVen = true;
  o.vendedores = {"2"};  // only model 7 lists by seller
  const ConsultaCli q = zz::MontaConsultaCli(o);
  EXPECT_EQ(q.forma, FormaCli::Simples);
  EXPECT_TRUE(q.erro.empty());
  EXPECT_EQ(Filtros(q),
            (std::vector<std::string>{"AND SIT_CLI IN (:Situacao1,:Situacao2)", "AND (CID_CLI = :Municipio)",
                                      "AND (UF_CLI = :Estado)", "AND (BAI_CLI = :Bairro)", "AND (ROT_CLI = :Rota)",
                                      "AND (LCM_CLI <= :LimiteCredito)", "AND C03_CLI = :Filtro1",
                                      "AND C10_CLI = :Filtro2", "AND COD_CLI IN (:Cliente1, :Cliente2, :Cliente3)"}));
  EXPECT_EQ(q.cli.back(), "ORDER BY NOM_CLI");
  // Types follow the column. The credit limit and field 10 bind as floats, so "1500.50" becomes
  // 1500.5; field 3 binds as text and customer codes as integers.
  EXPECT_EQ(q.params, (std::vector<ParamCli>{T("Situacao1", "ATIVO"),
                                             T("Situacao2", "D'AVILA"),
                                             T("Municipio", "SAO \"PAULO\""),
                                             T("Estado", "SP"),
                                             T("Bairro", "CENTRO"),
                                             T("Rota", "R1"),
                                             {"LimiteCredito", TFieldType::ftFloat, 1500.5},
                                             T("Filtro1", "SIM"),
                                             {"Filtro2", TFieldType::ftFloat, 150.5},
                                             I("Cliente1", 12),
                                             I("Cliente2", 40),
                                             I("Cliente3", 7)}));
}

// ordem 0 to 3 sorts by name, code, town and postal code. Model 7 puts COD_VEN in front of each,
// and its seller selection is then the only filter line.
TEST(CliSql, SellerModelOrdersBySellerFirstAndSelectsSellers) {
  const char* ordens[] = {"ORDER BY COD_VEN,NOM_CLI", "ORDER BY COD_VEN,COD_CLI", "ORDER BY COD_VEN,CID_CLI",
                          "ORDER BY COD_VEN,CEP_CLI"};
  const char* simples[] = {"ORDER BY NOM_CLI", "ORDER BY COD_CLI", "ORDER BY CID_CLI", "ORDER BY CEP_CLI"};
  for (int k = 0; k < 4; ++k) {
    OpcoesCli o;
    o.ordem = k;
    EXPECT_EQ(zz::MontaConsultaCli(o).cli.back(), simples[k]);
    o.modelo = 7;
    o.selVen = true;
    o.vendedores = {"2", "5"};
    const ConsultaCli q = zz::MontaConsultaCli(o);
    EXPECT_EQ(q.cli.back(), ordens[k]);
    EXPECT_EQ(Filtros(q), std::vector<std::string>{"AND COD_VEN IN (:Vendedor1, :Vendedor2)"});
  }
}

// forma 0 to 4 sets the boxes for Simples, AmbasListas, SelecaoProdutos, SelecaoServicos and
// TodasCompras in turn, with both key lists filled. In every shape the customer IN is the line
// just before the last.
TEST(CliSql, TheCustomerSelectionRestrictsEveryShape) {
  OpcoesCli base;
  base.selCli = true;
  base.clientes = {"3"};
  base.produtos = {"001.000100001"};
  base.servicos = {"001.000900001"};
  for (int forma = 0; forma < 5; ++forma) {
    OpcoesCli o = base;
    o.listaProd = forma == 1 || forma == 2 || forma == 4;
    o.listaServ = forma == 1 || forma == 3;
    o.selecProd = forma == 2;
    o.selecServ = forma == 3;
    const ConsultaCli q = zz::MontaConsultaCli(o);
    // Traces by the shape actually produced, not by the loop index.
    SCOPED_TRACE(static_cast<int>(q.forma));
    ASSERT_GE(q.cli.size(), 2u);
    EXPECT_EQ(q.cli[q.cli.size() - 2], "AND COD_CLI IN (:Cliente1)");
  }
}

TEST(CliSql, ValuesThatAreNoNumbersTakeTheFailedOpen) {
  // A number here is an optional minus, digits, and at most one dot, with digits before the dot
  // optional. A decimal comma, an empty string, a lone minus, a second dot, an exponent or
  // trailing letters all fail.
  for (const char* v : {"1500", "-3", "1500.50", ".5"}) EXPECT_TRUE(zz::NumeroSQL(v)) << v;
  for (const char* v : {"1500,50", "0) OR (1=1", "", "-", "1.2.3", "1e5", "12a"}) EXPECT_FALSE(zz::NumeroSQL(v)) << v;

  OpcoesCli o;
  // A non-numeric limit puts the column name LCM_CLI into erro. The filter line still appears with
  // its placeholder, but nothing is bound to it.
  o.limiteCredito = "0) OR (1=1";
  ConsultaCli q = zz::MontaConsultaCli(o);
  EXPECT_NE(q.erro.find("LCM_CLI"), std::string::npos);
  EXPECT_EQ(Filtros(q), std::vector<std::string>{"AND (LCM_CLI <= :LimiteCredito)"});
  EXPECT_TRUE(q.params.empty());

  o = {};
  o.filtro1Visivel = true;
  // Field 9 is numeric, so a decimal comma reports C09_CLI.
  o.m01 = 9;
  o.filtro1 = "1500,50";
  q = zz::MontaConsultaCli(o);
  EXPECT_NE(q.erro.find("C09_CLI"), std::string::npos);
  // A text field takes any text; a filter numbered outside the ten fields is none.
  o.m01 = 8;
  EXPECT_TRUE(zz::MontaConsultaCli(o).erro.empty());
  o.m01 = 11;
  EXPECT_TRUE(Filtros(zz::MontaConsultaCli(o)).empty());
}

// One date case: the day, month and year of the first and second date as typed, then the expected
// filter lines and parameters.
struct CasoData {
  const char *d1, *m1, *y1, *d2, *m2, *y2;
  std::vector<std::string> linhas;
  std::vector<ParamCli> params;
};

// With only the first date, each filled part binds alone; two parts give two lines, year before
// month before day, and the day then binds as Dia1 instead of DiaAni1. With both dates, a
// day-and-month range folds into month*100+day, so 10/05 to 05/06 binds 510 and 605. A
// month-and-year range folds into year*100+month, so 11/2022 to 02/2023 gives 202211 and 202302.
// Day and year without a month stay separate ranges.
TEST(CliSql, DateLinesOfEachFilledPart) {
  const std::vector<CasoData> casos = {
      {"", "", "", "", "", "", {}, {}},
      {"10", "", "", "", "", "", {"and extract(day from Ani_cli)=:DiaAni1 "}, {I("DiaAni1", 10)}},
      {"", "5", "", "", "", "", {"and extract(month from Ani_cli)=:Mes1 "}, {I("Mes1", 5)}},
      {"", "", "1980", "", "", "", {"and extract(Year from Ani_cli)=:Ano1 "}, {I("Ano1", 1980)}},
      {"10",
       "5",
       "",
       "",
       "",
       "",
       {"and extract(month from Ani_cli)=:Mes1 ", "and extract(day from Ani_cli)=:Dia1 "},
       {I("Mes1", 5), I("Dia1", 10)}},
      {"10",
       "",
       "1980",
       "",
       "",
       "",
       {"and extract(year from Ani_cli)=:Ano1 ", "and extract(day from Ani_cli)=:Dia1 "},
       {I("Ano1", 1980), I("Dia1", 10)}},
      {"",
       "5",
       "1980",
       "",
       "",
       "",
       {"and extract(year from Ani_cli)=:Ano1 ", "and extract(month from Ani_cli)=:Mes1 "},
       {I("Ano1", 1980), I("Mes1", 5)}},
      {"10",
       "",
       "",
       "20",
       "",
       "",
       {"and extract(day from Ani_cli)>=:DiaAni1 ", "and extract(day from Ani_cli)<=:DiaAni2 "},
       {I("DiaAni1", 10), I("DiaAni2", 20)}},
      {"",
       "5",
       "",
       "",
       "7",
       "",
       {"and extract(month from Ani_cli)>=:MesAni1 ", "and extract(month from Ani_cli)<=:MesAni2 "},
       {I("MesAni1", 5), I("MesAni2", 7)}},
      {"",
       "",
       "1980",
       "",
       "",
       "1990",
       {"and extract(year from Ani_cli)>=:AnoAni1 ", "and extract(year from Ani_cli)<=:AnoAni2 "},
       {I("AnoAni1", 1980), I("AnoAni2", 1990)}},
      {"10",
       "5",
       "",
       "5",
       "6",
       "",
       {"and (extract(month from Ani_cli)*100+extract(day from Ani_cli) >=:MesDia1) ",
        "and (extract(month from Ani_cli)*100+extract(day from Ani_cli) <=:MesDia2) "},
       {I("MesDia1", 510), I("MesDia2", 605)}},
      {"10",
       "",
       "1980",
       "20",
       "",
       "1990",
       {"and extract(year from Ani_cli)>=:AnoAni1 ", "and extract(year from Ani_cli)<=:AnoAni2 ",
        "and extract(day from Ani_cli)>=:DiaAni1 ", "and extract(day from Ani_cli)<=:DiaAni2 "},
       {I("AnoAni1", 1980), I("AnoAni2", 1990), I("DiaAni1", 10), I("DiaAni2", 20)}},
      {"",
       "11",
       "2022",
       "",
       "2",
       "2023",
       {"and (extract(year from Ani_cli)*100+extract(month from Ani_cli) >=:AnoMes1) ",
        "and (extract(year from Ani_cli)*100+extract(month from Ani_cli) <=:AnoMes2) "},
       {I("AnoMes1", 202211), I("AnoMes2", 202302)}},
  };
  for (const CasoData& c : casos) {
    OpcoesCli o;
    // Model 1 filters on Ani_cli; every other option keeps its default.
    o.modelo = 1;
    o.dia1 = c.d1, o.mes1 = c.m1, o.ano1 = c.y1, o.dia2 = c.d2, o.mes2 = c.m2, o.ano2 = c.y2;
    SCOPED_TRACE(std::string(c.d1) + "/" + c.m1 + "/" + c.y1 + " a " + c.d2 + "/" + c.m2 + "/" + c.y2);
    const ConsultaCli q = zz::MontaConsultaCli(o);
    EXPECT_EQ(Filtros(q), c.linhas);
    EXPECT_EQ(q.params, c.params);
  }
  // Whole dates bind as dates; the other models use their own column; models
  // without dates ignore the fields.
  OpcoesCli o;
  // Model 3 with two whole dates compares Atu_cli directly and binds both dates as ftDateTime.
  o.modelo = 3;
  o.dia1 = "1", o.mes1 = "3", o.ano1 = "2023", o.dia2 = "31", o.mes2 = "3", o.ano2 = "2023";
  ConsultaCli q = zz::MontaConsultaCli(o);
  EXPECT_EQ(Filtros(q), (std::vector<std::string>{"and (Atu_cli >=:Data1) ", "and (Atu_cli <=:Data2) "}));
  ASSERT_EQ(q.params.size(), 2u);
  EXPECT_EQ(q.params[0].tipo, TFieldType::ftDateTime);
  // Model 5 uses Cad_cli, where a single whole date becomes an equality.
  o.modelo = 5;
  o.dia2 = o.mes2 = o.ano2 = "";
  EXPECT_EQ(Filtros(zz::MontaConsultaCli(o)), std::vector<std::string>{"and (Cad_cli =:Data1) "});
  // Model 2 writes no date line even with a date filled.
  o.modelo = 2;
  EXPECT_TRUE(Filtros(zz::MontaConsultaCli(o)).empty());
  // Day 31 of month 2 in 2023 is no date, and the builder throws EConvertError rather than
  // reporting through erro.
  o.modelo = 1;
  o.dia1 = "31", o.mes1 = "2";
  EXPECT_THROW(zz::MontaConsultaCli(o), rtl::EConvertError);
}

// ---- run on tables ----

class CliSqlRun : public ::testing::Test {
 protected:
  // Five small tables. Customer 1's town is the text NOM_CLI, a column's name, and its credit
  // limit is stored with a decimal comma. Customers 4 and 5 leave the limit, seller or situation
  // empty, so filters on those columns skip them. Only customers 2 and 3 have purchases: 2 bought
  // the product, 3 the product and the service.
  CliSqlRun() : inst({"TbCli", "TbCli2", "TbVen", "TbPCli", "TbIte"}) {
    using L = zz::testing::Instalacao::Linha;
    inst.InsereVarias("TbCli", std::vector<L>{
                                   {{"cod_cli", "1"},
                                    {"nom_cli", "ANA"},
                                    {"cid_cli", "NOM_CLI"},
                                    {"ani_cli", "10/05/1980"},
                                    {"atu_cli", "15/11/2022"},
                                    {"lcm_cli", "1500,50"},
                                    {"sit_cli", "D'AVILA"},
                                    {"ven_cli", "1"}},
                                   {{"cod_cli", "2"},
                                    {"nom_cli", "BRUNO"},
                                    {"cid_cli", "SAO \"PAULO\""},
                                    {"ani_cli", "05/06/1975"},
                                    {"atu_cli", "20/02/2023"},
                                    {"lcm_cli", "1600"},
                                    {"sit_cli", "ATIVO"},
                                    {"ven_cli", "2"}},
                                   {{"cod_cli", "3"},
                                    {"nom_cli", "CARLA"},
                                    {"cid_cli", "CAMPINAS"},
                                    {"ani_cli", "31/05/1990"},
                                    {"atu_cli", "10/03/2023"},
                                    {"lcm_cli", "100"},
                                    {"sit_cli", "ATIVO"},
                                    {"ven_cli", "1"}},
                                   {{"cod_cli", "4"},
                                    {"nom_cli", "DANI"},
                                    {"cid_cli", "CAMPINAS"},
                                    {"ani_cli", "06/06/1990"},
                                    {"atu_cli", "31/10/2022"},
                                    {"sit_cli", "INATIVO"}},
                                   {{"cod_cli", "5"},
                                    {"nom_cli", "EDU"},
                                    {"cid_cli", "CAMPINAS"},
                                    {"ani_cli", "16/05/1985"},
                                    {"atu_cli", "01/12/2022"}},
                               });
    inst.InsereVarias("TbCli2", std::vector<L>{{{"cod_cli", "1"}, {"c03_cli", "SIM"}, {"c10_cli", "150,5"}},
                                               {{"cod_cli", "2"}, {"c03_cli", "NAO"}, {"c10_cli", "10"}}});
    inst.InsereVarias("TbVen",
                      std::vector<L>{{{"cod_ven", "1"}, {"nom_ven", "VERA"}}, {{"cod_ven", "2"}, {"nom_ven", "ZECA"}}});
    inst.InsereVarias(
        "TbIte", std::vector<L>{
                     {{"cdi_ite", "001.000100001"}, {"cdr_ite", "100001"}, {"nom_ite", "ARROZ"}, {"tip_ite", "1"}},
                     {{"cdi_ite", "001.000900001"}, {"cdr_ite", "900001"}, {"nom_ite", "ENTREGA"}, {"tip_ite", "3"}}});
    inst.InsereVarias(
        "TbPCli",
        std::vector<L>{
            {{"num_pcli", "1"}, {"cli_pcli", "2"}, {"pro_pcli", "001.000100001"}, {"dat_pcli", "01/02/2023"}},
            {{"num_pcli", "2"}, {"cli_pcli", "3"}, {"pro_pcli", "001.000900001"}, {"dat_pcli", "02/02/2023"}},
            {{"num_pcli", "3"}, {"cli_pcli", "3"}, {"pro_pcli", "001.000100001"}, {"dat_pcli", "03/02/2023"}}});
  }
  // The customer codes the query returns, in its order.
  std::vector<int> Roda(const OpcoesCli& o) {
    // Any reported error fails the test, but the query still runs, so the returned codes show what
    // it did.
    const ConsultaCli c = zz::MontaConsultaCli(o);
    EXPECT_TRUE(c.erro.empty()) << c.erro;
    bde::TQuery q;
    q.DatabaseName = inst.tabelas;
    // Loads the lines and binds the parameters by name before the query opens.
    zz::AplicaSQL(q, c.cli, c.params);
    q.Open();
    std::vector<int> out;
    // Codes come back in the query's ORDER BY order, which the expected vectors depend on.
    for (q.First(); !q.Eof(); q.Next()) out.push_back(static_cast<int>(q.FieldByName("COD_CLI")->AsInteger()));
    return out;
  }
  zz::testing::Instalacao inst;
};

TEST_F(CliSqlRun, DateRangesCrossMonthAndYearEnds) {
  OpcoesCli o;
  o.modelo = 1;
  // Birthdays fold to 510, 605, 531, 606 and 516 for codes 1 to 5; only customer 4's 606 lies
  // outside 510..605.
  o.dia1 = "10", o.mes1 = "05", o.dia2 = "05", o.mes2 = "06";
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 2, 3, 5}));  // 10/05 .. 05/06, not 06/06
  o.dia1 = "01", o.mes1 = "05", o.dia2 = "15", o.mes2 = "06";
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 2, 3, 4, 5}));
  o = {};
  o.modelo = 3;
  // Update dates fold to 202211, 202302, 202303, 202210 and 202212 for codes 1 to 5. That puts
  // codes 1, 2 and 5 inside 202211..202302, returned in name order.
  o.mes1 = "11", o.ano1 = "2022", o.mes2 = "02", o.ano2 = "2023";
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 2, 5}));
  // With the second date empty, the first becomes year 2022 and month 11, which only customer 1
  // matches.
  o.mes2 = "";
  o.ano2 = "";
  EXPECT_EQ(Roda(o), std::vector<int>{1});
  o = {};
  o.modelo = 3;
  // Whole dates 01/03/2023 to 31/03/2023 catch only customer 3's update on 10/03/2023.
  o.dia1 = "1", o.mes1 = "3", o.ano1 = "2023", o.dia2 = "31", o.mes2 = "3", o.ano2 = "2023";
  EXPECT_EQ(Roda(o), std::vector<int>{3});
}

TEST_F(CliSqlRun, TypedTextsAreComparedAsValues) {
  OpcoesCli o;
  o.municipio = "NOM_CLI";  // a column's name is a town like any other
  EXPECT_EQ(Roda(o), std::vector<int>{1});
  o.municipio = "SAO \"PAULO\"";
  EXPECT_EQ(Roda(o), std::vector<int>{2});
  o = {};
  o.situacoes = {"ATIVO", "D'AVILA"};
  // ordem 1 sorts by code, and customer 1's situation, which contains an apostrophe, still
  // matches.
  o.ordem = 1;
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 2, 3}));
  o = {};
  // The limit binds as 1500.5. Customer 1's stored 1500,50 equals it and customer 3's 100 is below
  // it. Customer 2's 1600 exceeds it, and the empty limits of 4 and 5 match nothing.
  o.limiteCredito = "1500.50";
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 3}));
  o = {};
  o.filtro1Visivel = o.filtro2Visivel = true;
  // Field 3 is read from TbCli2, where only customer 1 holds SIM.
  o.m01 = 3, o.filtro1 = "SIM";
  EXPECT_EQ(Roda(o), std::vector<int>{1});
  // An empty filter text adds no condition. That leaves field 10 equal to 10, which only customer
  // 2 has.
  o.filtro1 = "";
  o.m02 = 10, o.filtro2 = "10";
  EXPECT_EQ(Roda(o), std::vector<int>{2});
}

TEST_F(CliSqlRun, SelectionsAndPurchases) {
  OpcoesCli o;
  // Model 7 with seller 1 keeps customers 1 and 3, the two whose ven_cli is 1.
  o.modelo = 7;
  o.selVen = true;
  o.vendedores = {"1"};
  o.ordem = 0;
  EXPECT_EQ(Roda(o), (std::vector<int>{1, 3}));
  o = {};
  o.selCli = true;
  o.clientes = {"2", "4"};
  EXPECT_EQ(Roda(o), (std::vector<int>{2, 4}));

  o = {};
  o.listaProd = o.selecProd = true;
  o.produtos = {"001.000100001"};  // a dotted key compares as text
  // Purchases 1 and 3 hold this product, bought by customers 2 and 3.
  EXPECT_EQ(Roda(o), (std::vector<int>{2, 3}));
  o.selCli = true;
  o.clientes = {"3"};
  // The customer selection narrows the purchasers to customer 3.
  EXPECT_EQ(Roda(o), std::vector<int>{3});

  o = {};
  o.listaProd = o.listaServ = true;
  o.produtos = {"001.000100001"};
  o.servicos = {"001.000900001"};
  // Customer 3 bought both the product and the service but appears once.
  EXPECT_EQ(Roda(o), (std::vector<int>{2, 3}));
  o.produtos.clear();  // products without services: every customer with a purchase
  EXPECT_EQ(Roda(o), (std::vector<int>{2, 3}));

  // The item queries follow the customer of the master.
  const ConsultaCli c = zz::MontaConsultaCli(o);
  // The product query is a detail of the customer query: SetDataSource lets it take :COD_CLI from
  // the master's current row.
  bde::TQuery cli, prod;
  cli.DatabaseName = prod.DatabaseName = inst.tabelas;
  zz::AplicaSQL(cli, c.cli, c.params);
  zz::AplicaSQL(prod, c.produtos);
  prod.SetDataSource(&cli);
  cli.Open();
  prod.Open();
  std::set<std::string> itens;
  // For each customer row the detail is walked again from First. The set ignores order, and
  // ENTREGA never appears because the product query keeps item type 1 only.
  for (; !cli.Eof(); cli.Next())
    for (prod.First(); !prod.Eof(); prod.Next())
      itens.insert(cli.FieldByName("COD_CLI")->AsString() + ":" + prod.FieldByName("NOM_ITE")->AsString());
  EXPECT_EQ(itens, (std::set<std::string>{"2:ARROZ", "3:ARROZ"}));
}

}  // namespace
