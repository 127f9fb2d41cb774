/*
 * Checks the tax arithmetic of a sale. ValorLinha turns quantity, unit price and discount into
 * what a line charges. CalculaImpostosLinha derives one line's ICMS or ISS, substitution, PIS and
 * COFINS from a ModeloTributario. CalculaImpostosItens runs over a sale's lines and gives each
 * line its percentage share and its taxes, after the sale's discount and surcharge are spread by
 * RateiaDescontoAcrescimo. NaturezaItem builds an item's operation code from where it goes.
 * Amounts are Currency values compared exactly.
 */
#include "pdv/sale/recording/impostos.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using recording::Currency;
using recording::ImpostosLinha;
using recording::LinhaVenda;
using recording::ModeloTributario;
using recording::TArredondamento;

// Currency from a double; every expected figure below goes through it.
Currency C(double v) { return Currency::FromDouble(v); }

// Base model: situation codes 020, 01 and 01, IPI 5, DIF 2 and FCP 1. Com adds rates and flags on
// top of it.
ModeloTributario Modelo() {
  ModeloTributario m;
  m.sit_mte = "020";
  m.SPI_MTE = "01";
  m.SCO_MTE = "01";
  m.IPI_MTE = 5;
  m.DIF_MTE = 2;
  m.FCP_MTE = 1;
  return m;
}

// One case: the line's quantity, unit price and discount, whether it is a service, and its model.
// Then come the ten amounts expected, in the order the Amounts test checks them.
struct Caso {
  const char* nome;
  double qtd, vun, vde;
  bool servico;
  ModeloTributario m;
  // Expected amounts.
  double bic, icm, vic, voc, bst, vst, bpis, vpis, bcof, vcof;
};

// Builds a model from Modelo() by short key. Rates take numbers, flags take strings such as "S".
// An unknown key fails the test instead of being ignored.
ModeloTributario Com(std::initializer_list<std::pair<const char*, double>> taxas,
                     std::initializer_list<std::pair<const char*, const char*>> flags = {}) {
  ModeloTributario m = Modelo();
  for (auto [k, v] : taxas) {
    const std::string n = k;
    if (n == "RED")
      m.RED_MTE = v;
    else if (n == "ICM")
      m.ICM_MTE = v;
    else if (n == "IND")
      m.IND_MTE = v;
    else if (n == "SUB")
      m.SUB_MTE = v;
    else if (n == "ISS")
      m.ISS_MTE = v;
    else if (n == "PIS")
      m.PIS_MTE = v;
    else if (n == "COF")
      m.COF_MTE = v;
    else
      ADD_FAILURE() << "unknown rate " << n;
  }
  for (auto [k, v] : flags) {
    const std::string n = k;
    if (n == "IIC")
      m.IIC_MTE = v;
    else if (n == "OUT")
      m.OUT_MTE = v;
    else if (n == "DVP")
      m.dvp_mte = v;
    else if (n == "DVC")
      m.dvc_mte = v;
    else
      ADD_FAILURE() << "unknown flag " << n;
  }
  return m;
}

class ImpostosLinhaTest : public ::testing::TestWithParam<Caso> {};

// Each case goes through ValorLinha first, so the amounts are computed on the rounded line total,
// e.g. 2 x 50 - 10 = 90.
TEST_P(ImpostosLinhaTest, Amounts) {
  const Caso& c = GetParam();
  TArredondamento arr;
  const ImpostosLinha r =
      recording::CalculaImpostosLinha(recording::ValorLinha(c.qtd, c.vun, c.vde), c.servico, c.m, arr);
  EXPECT_EQ(r.BIC_TMP, C(c.bic)) << "ICMS base";
  EXPECT_EQ(r.ICM_TMP, C(c.icm)) << "ICMS/ISS value";
  EXPECT_EQ(r.VIC_TMP, C(c.vic)) << "exempt";
  EXPECT_EQ(r.VOC_TMP, C(c.voc)) << "other";
  EXPECT_EQ(r.BST_TMP, C(c.bst)) << "ST base";
  EXPECT_EQ(r.VST_TMP, C(c.vst)) << "ST value";
  EXPECT_EQ(r.BPIS_TMP, C(c.bpis)) << "PIS base";
  EXPECT_EQ(r.VPIS_TMP, C(c.vpis)) << "PIS value";
  EXPECT_EQ(r.BCOF_TMP, C(c.bcof)) << "COFINS base";
  EXPECT_EQ(r.VCOF_TMP, C(c.vcof)) << "COFINS value";
  // The IPI base and value stay zero in every case, though the model carries IPI 5.
  EXPECT_EQ(r.BIP_TMP, Currency());
  EXPECT_EQ(r.IPI_TMP, Currency());
  EXPECT_EQ(r.SIT_TMP, "020");
  EXPECT_EQ(r.SPI_TMP, "01");
  EXPECT_EQ(r.SCO_TMP, "01");
}

// Names each instance after its case, so a failure shows which case it was.
std::string Nome(const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; }

// Cases without their own comment. ReducaoOutras puts in other the 90 - 72 = 18 cut by the
// reduction; without a reduction other stays 0. SubstituicaoComIndice: base 100 x 140 % = 140, 18
// % of it is 25,2, less ICMS 18 gives 7,2. Isento moves the whole 90 to exempt, and PIS 1,65 % of
// 90 = 1,485 goes to 1,49. A reduction of 120 % leaves no ICMS, PIS or COFINS base and puts 100 in
// other.
INSTANTIATE_TEST_SUITE_P(
    Casos, ImpostosLinhaTest,
    ::testing::Values(
        // 2 x 50 - 10 = 90, base reduced by 20 % to 72, ICMS 18 % of it.
        Caso{"Reducao", 2, 50, 10, false, Com({{"RED", 20}, {"ICM", 18}, {"PIS", 1.65}, {"COF", 7.6}}), 72, 12.96, 0, 0,
             90, 0, 72, 1.19, 72, 5.47},
        Caso{"ReducaoOutras", 2, 50, 10, false, Com({{"RED", 20}, {"ICM", 18}}, {{"OUT", "S"}}), 72, 12.96, 0, 18, 90,
             0, 72, 0, 72, 0},
        Caso{"OutrasSemReducao", 2, 50, 10, false, Com({{"ICM", 18}}, {{"OUT", "S"}}), 90, 16.2, 0, 0, 90, 0, 90, 0, 90,
             0},
        // No index: the ST base is the line value; ST = 18 % of 90 - ICMS.
        Caso{"SubstituicaoSemIndice", 2, 50, 10, false, Com({{"RED", 20}, {"ICM", 18}, {"SUB", 18}}), 72, 12.96, 0, 0,
             90, 3.24, 72, 0, 72, 0},
        Caso{"SubstituicaoComIndice", 1, 100, 0, false, Com({{"ICM", 18}, {"SUB", 18}, {"IND", 140}}), 100, 18, 0, 0,
             140, 7.2, 100, 0, 100, 0},
        // An index held in single precision counts as the rate it shows.
        Caso{"IndiceSimplesPrecisao", 1, 100, 0, false, Com({{"SUB", 10}, {"IND", static_cast<float>(33.3)}}), 100, 0,
             0, 0, 33.3, 3.33, 100, 0, 100, 0},
        Caso{"Isento", 2, 50, 10, false,
             Com({{"ICM", 18}, {"SUB", 18}, {"IND", 140}, {"PIS", 1.65}}, {{"IIC", "S"}, {"DVP", "S"}}), 0, 0, 90, 0,
             90, 0, 90, 1.49, 90, 0},
        Caso{"ReducaoAcimaDeCem", 1, 100, 0, false, Com({{"RED", 120}, {"ICM", 18}}, {{"OUT", "S"}}), 0, 0, 0, 100, 100,
             0, 0, 0, 0, 0},
        // ISS in the place of ICMS, deducted from the PIS base only.
        Caso{"Servico", 1, 100, 0, true,
             Com({{"ISS", 5}, {"ICM", 18}, {"SUB", 18}, {"PIS", 1.65}, {"COF", 7.6}}, {{"DVP", "S"}}), 0, 5, 0, 0, 0, 0,
             95, 1.57, 100, 7.6},
        // ICMS deducted: 72 - 12.96 = 59.04; 0.97416 and 4.48704 to cents.
        Caso{"DeducaoDoIcms", 2, 50, 10, false,
             Com({{"RED", 20}, {"ICM", 18}, {"PIS", 1.65}, {"COF", 7.6}}, {{"DVP", "S"}, {"DVC", "S"}}), 72, 12.96, 0,
             0, 90, 0, 59.04, 0.97, 59.04, 4.49},
        // The rate goes to two decimals first (1.655 -> 1.66); a tie of the
        // value goes away from zero (50 x 0.65 % = 0.325 -> 0.33).
        Caso{"AliquotaArredondada", 1, 100, 0, false, Com({{"PIS", 1.655}, {"COF", 0.654}}), 100, 0, 0, 0, 100, 0, 100,
             1.66, 100, 0.65},
        Caso{"EmpateDoValor", 1, 50, 0, false, Com({{"PIS", 0.65}, {"COF", 0.65}}), 50, 0, 0, 0, 50, 0, 50, 0.33, 50,
             0.33},
        // Rounded once, on the exact product: 12,96 x 7,6 % = 0,98496 and
        // 11,21 x 1,65 % = 0,184965 (not 0,9850 -> 0,99 and 0,1850 -> 0,19).
        Caso{"ArredondaUmaVezCofins", 1, 12.96, 0, false, Com({{"COF", 7.6}}), 12.96, 0, 0, 0, 12.96, 0, 12.96, 0,
             12.96, 0.98},
        Caso{"ArredondaUmaVezPis", 1, 11.21, 0, false, Com({{"PIS", 1.65}}), 11.21, 0, 0, 0, 11.21, 0, 11.21, 0.18,
             11.21, 0}),
    Nome);

// Rates are copied onto the line by kind. Goods take the ICMS rate, reduction, IPI, substitution
// (into PIS_TMP, 12 here), DIF and FCP. A service takes the ISS rate in PIC_TMP and zero for the
// rest. The PIS rate goes to two decimals for both: 1,654 to 1,65.
TEST(ImpostosLinha, RatesCopiedByKind) {
  TArredondamento arr;
  ModeloTributario m = Com({{"RED", 20}, {"ICM", 18}, {"SUB", 12}, {"ISS", 5}, {"PIS", 1.654}});
  const ImpostosLinha bens = recording::CalculaImpostosLinha(C(100), false, m, arr);
  EXPECT_DOUBLE_EQ(bens.PIC_TMP, 18);
  EXPECT_DOUBLE_EQ(bens.RED_TMP, 20);
  EXPECT_DOUBLE_EQ(bens.PIP_TMP, 5);
  EXPECT_DOUBLE_EQ(bens.PIS_TMP, 12);
  EXPECT_DOUBLE_EQ(bens.DIF_TMP, 2);
  EXPECT_DOUBLE_EQ(bens.AFC_TMP, 1);
  EXPECT_DOUBLE_EQ(bens.PPIS_TMP, 1.65);
  const ImpostosLinha servico = recording::CalculaImpostosLinha(C(100), true, m, arr);
  EXPECT_DOUBLE_EQ(servico.PIC_TMP, 5);
  for (double taxa : {servico.RED_TMP, servico.PIP_TMP, servico.PIS_TMP, servico.DIF_TMP, servico.AFC_TMP})
    EXPECT_DOUBLE_EQ(taxa, 0);
  EXPECT_DOUBLE_EQ(servico.PPIS_TMP, 1.65);
}

// A line for CalculaImpostosItens. Modelo is the model found for the line's state; nullopt stands
// for a code with no row there.
LinhaVenda Linha(int status, double qtd, double vun, int mte, std::optional<ModeloTributario> m) {
  LinhaVenda l;
  l.STA_TMP = status;
  l.QTD_TMP = qtd;
  l.VUN_TMP = vun;
  l.MTE_TMP = mte;
  l.Modelo = std::move(m);
  return l;
}

TEST(CalculaImpostosItens, SharesAndTaxesSkipCancelledAndUnmodelledLines) {
  TArredondamento arr;
  const auto st = Com({{"ICM", 18}, {"SUB", 18}, {"IND", 140}});
  const auto isento = Com({{"ICM", 18}}, {{"IIC", "S"}});
  // Live lines charge 60 + 30 + 20 + 6 + 4 = 120, with the cancelled 1000 left out, so the shares
  // are 50, 25, 16,67, 5 and 3,3333 %. Taxes go only to lines with a model code other than 0 and a
  // model found.
  std::vector<LinhaVenda> linhas{
      Linha(0, 1, 60, 1, st),  // 60 of 120
      Linha(recording::kLinhaCancelada, 1, 1000, 1, st),
      Linha(0, 1, 30, 2, isento),       // exempt after substitution
      Linha(0, 1, 20, 1, st),           // taxed after exempt
      Linha(0, 1, 6, 0, st),            // no tax model
      Linha(0, 2, 2, 3, std::nullopt),  // model without a row for the state
  };
  recording::CalculaImpostosItens(linhas, arr);

  EXPECT_EQ(*linhas[0].PRO_TMP, C(50));
  EXPECT_FALSE(linhas[1].PRO_TMP);
  EXPECT_FALSE(linhas[1].Impostos);
  EXPECT_EQ(*linhas[2].PRO_TMP, C(25));
  EXPECT_EQ(*linhas[4].PRO_TMP, C(5));
  EXPECT_EQ(*linhas[5].PRO_TMP, C(3.3333));

  ASSERT_TRUE(linhas[0].Impostos);
  EXPECT_EQ(linhas[0].Impostos->VST_TMP, C(4.32));  // 18 % of 84 less 10.80
  ASSERT_TRUE(linhas[2].Impostos);
  EXPECT_EQ(linhas[2].Impostos->VST_TMP, Currency());
  EXPECT_EQ(linhas[2].Impostos->VIC_TMP, C(30));
  ASSERT_TRUE(linhas[3].Impostos);
  EXPECT_EQ(linhas[3].Impostos->VIC_TMP, Currency());
  // The exempt line before it doesn't carry over: 18 % of 20 = 3,6.
  EXPECT_EQ(linhas[3].Impostos->ICM_TMP, C(3.6));
  EXPECT_FALSE(linhas[4].Impostos);
  EXPECT_FALSE(linhas[5].Impostos);
}

TEST(CalculaImpostosItens, SaleSummingToZeroGetsNothing) {
  TArredondamento arr;
  // 10 + (-10) charges nothing, so there is no total to share: no line gets a share or taxes. A
  // sale of only cancelled lines behaves the same.
  std::vector<LinhaVenda> linhas{Linha(0, 1, 10, 1, Modelo()), Linha(0, 1, 10, 1, Modelo())};
  linhas[1].VDE_TMP = 0;
  linhas[1].VUN_TMP = -10;  // a return line cancelling the first
  recording::CalculaImpostosItens(linhas, arr);
  EXPECT_FALSE(linhas[0].PRO_TMP);
  EXPECT_FALSE(linhas[0].Impostos);
  std::vector<LinhaVenda> vazia{Linha(recording::kLinhaCancelada, 1, 10, 1, Modelo())};
  recording::CalculaImpostosItens(vazia, arr);
  EXPECT_FALSE(vazia[0].PRO_TMP);
}

// What a line charges: the rounded line total, less its discount when there
// is one; a weighed line is rounded once, from the exact product.
TEST(ValorLinha, TheRoundedLineTotalLessAPositiveDiscount) {
  // Traces: 0,333 x 3,99 = 1,32867 -> 1,33. 0,1 + 0,2 is a little over 0,3 and still gives 3.
  // 0,125 x 0,2 = 0,025 -> 0,03, a tie going away from zero. 1,5 x 2,33 = 3,495 -> 3,50, less 0,5
  // gives 3. A negative discount is not taken off: 2 x 50 stays 100.
  struct Caso {
    double qtd, vun, vde, valor;
  } casos[] = {
      {2, 50, 10, 90},       {2, 50, -10, 100},   {0.333, 3.99, 0, 1.33},
      {0.1 + 0.2, 10, 0, 3}, {0.333, 1, 0, 0.33}, {0.005, 0.99, 0, 0},  // 0,00495
      {0.125, 0.2, 0, 0.03}, {1.5, 2.33, 0.5, 3}, {0.999, 99999.99, 0, 99899.99},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.qtd << " x " << c.vun << " - " << c.vde);
    EXPECT_EQ(recording::ValorLinha(c.qtd, c.vun, c.vde), C(c.valor));
  }
}

// Three weighed lines of 0,333 kg at 1,00 charge 0,99: taxed on 0,33 each.
TEST(CalculaImpostosItens, WeighedLinesAreTaxedOnWhatTheyCharge) {
  TArredondamento arr;
  std::vector<LinhaVenda> linhas(3, Linha(0, 0.333, 1, 1, Com({{"ICM", 18}})));
  recording::CalculaImpostosItens(linhas, arr);
  // Each line is rounded to 0,33 before taxing, so the bases add up to the 0,99 charged and not to
  // 0,999.
  Currency bases;
  for (const LinhaVenda& l : linhas) {
    ASSERT_TRUE(l.Impostos);
    EXPECT_EQ(l.Impostos->BIC_TMP, C(0.33));
    bases += l.Impostos->BIC_TMP;
  }
  EXPECT_EQ(bases, C(0.99));
}

// A destination case: whether the code is built per item, the client's country and state, the
// item's code, and the expected result.
struct CasoCfop {
  bool porItem;
  const char* pais;
  const char* ufCli;
  const char* naf;
  const char* esperado;
};

class NaturezaItemTest : public ::testing::TestWithParam<CasoCfop> {};

TEST_P(NaturezaItemTest, Prefix) {
  const CasoCfop& c = GetParam();
  // SP is the state the client's state is compared with. 5.405 is what comes back when no code is
  // built.
  recording::DestinoItem d{c.porItem, c.pais, c.ufCli, "SP"};
  EXPECT_EQ(recording::NaturezaItem(d, c.naf, "5.405"), c.esperado) << c.pais << "/" << c.ufCli << "/" << c.naf;
}

// The first digit comes from the destination: 7 for a country neither empty nor BRASIL, 6 for a
// state other than SP, 5 for SP or no state. The item's code follows the dot. A code not built per
// item, or a blank code ("" or "   ."), gives 5.405.
INSTANTIATE_TEST_SUITE_P(
    Casos, NaturezaItemTest,
    ::testing::Values(CasoCfop{false, "ARGENTINA", "", "102", "5.405"}, CasoCfop{true, "ARGENTINA", "", "102", "7.102"},
                      CasoCfop{true, "ARGENTINA", "SP", "102", "7.102"}, CasoCfop{true, "BRASIL", "SP", "102", "5.102"},
                      CasoCfop{true, "", "MG", "102", "6.102"}, CasoCfop{true, "BRASIL", "RJ", "102", "6.102"},
                      CasoCfop{true, "", "", "102", "5.102"}, CasoCfop{true, "ARGENTINA", "", "   .", "5.405"},
                      CasoCfop{true, "", "MG", "", "5.405"}));

}  // namespace

namespace {

// The sale's discount and surcharge over its lines: each share within a cent
// of its exact proportion (the cents left by the cut go one each to the
// largest remainders), no line below nothing, a discount above the goods
// netted against the surcharge; on every case the shares add up to what the
// sale charges.
TEST(RateiaDescontoAcrescimo, SharesWithinACentOfTheirProportionNoneBelowNothing) {
  struct Caso {
    const char* nome;
    std::vector<double> valores;
    double desconto, acrescimo;
    std::vector<double> descontos, acrescimos;  // empty: only the rules checked
    double descontoDado, acrescimoDado;         // what the shares add up to
  } casos[] = {
      {"a discount", {30, 18, 50}, 10, 0, {3.06, 1.84, 5.10}, {0, 0, 0}, 10, 0},
      {"a surcharge", {30, 18, 50}, 0, 5, {0, 0, 0}, {1.53, 0.92, 2.55}, 0, 5},
      {"both", {30, 18, 50}, 10, 5, {3.06, 1.84, 5.10}, {1.53, 0.92, 2.55}, 10, 5},
      {"cancelled lines take none; the largest remainder gets the cent",
       {30, 0, 50, 0},
       8.01,
       0.01,
       {3.00, 0, 5.01, 0},
       {0, 0, 0.01, 0},
       8.01,
       0.01},
      {"a line cannot take its cent: the next remainder does",
       {10, 10, 0.01},
       20,
       0,
       {10, 9.99, 0.01},
       {0, 0, 0},
       20,
       0},
      {"the whole sale given", {0.07, 0.05}, 0.12, 0, {0.07, 0.05}, {0, 0}, 0.12, 0},
      {"a discount above the goods nets against the surcharge", {48, 50}, 100, 5, {48, 50}, {1.47, 1.53}, 98, 3},
      {"200 lines of 1,00 with 1,99 off", std::vector<double>(200, 1), 1.99, 0, {}, {}, 1.99, 0},
      {"200 lines of 0,01 with 1,99 off and 0,01 on", std::vector<double>(200, 0.01), 1.99, 0.01, {}, {}, 1.99, 0.01},
      {"a line at the limit", {99999999.99, 0.01}, 0.01, 99.99, {}, {}, 0.01, 99.99},
      {"nothing to share", {12.34}, 0, 0, {0}, {0}, 0, 0},
      {"no line", {}, 0, 0, {}, {}, 0, 0},
  };
  // Trace: 30, 18 and 50 make 98. A discount of 10 gives 3,0612, 1,8367 and 5,1020, cut to 3,06,
  // 1,83 and 5,10; the one cent left goes to 1,83, the largest remainder. With 8,01 over 30 and 50
  // the cut gives 3,00 and 5,00, and the cent goes to 5,00625. A discount of 100 on 98 of goods
  // gives 98 and takes the 2 beyond from the surcharge, leaving 3.
  const Currency centavo = C(0.01);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<Currency> valores;
    Currency bens;
    for (double v : c.valores) {
      valores.push_back(C(v));
      bens += C(v);
    }
    const auto r = recording::RateiaDescontoAcrescimo(valores, C(c.desconto), C(c.acrescimo));
    ASSERT_EQ(r.size(), valores.size());
    Currency desconto, acrescimo;
    for (size_t i = 0; i < r.size(); ++i) {
      if (!c.descontos.empty()) {
        EXPECT_EQ(r[i].Desconto, C(c.descontos[i])) << i;
        EXPECT_EQ(r[i].Acrescimo, C(c.acrescimos[i])) << i;
      }
      EXPECT_GE(r[i].Desconto, Currency());
      EXPECT_LE(r[i].Desconto, valores[i]);
      // Within a cent of the exact proportion of what is shared.
      const double d = c.descontoDado * c.valores[i] / bens.ToDouble();
      const double a = c.acrescimoDado * c.valores[i] / bens.ToDouble();
      EXPECT_LT(std::abs(r[i].Desconto.ToDouble() - d), centavo.ToDouble()) << i;
      EXPECT_LT(std::abs(r[i].Acrescimo.ToDouble() - a), centavo.ToDouble()) << i;
      desconto += r[i].Desconto;
      acrescimo += r[i].Acrescimo;
    }
    EXPECT_EQ(desconto, C(c.descontoDado));
    EXPECT_EQ(acrescimo, C(c.acrescimoDado));
    // Whatever was netted, the sale's net charge is unchanged: 98 - 98 + 3 = 98 - 100 + 5.
    EXPECT_EQ(bens - desconto + acrescimo, bens - C(c.desconto) + C(c.acrescimo));
  }
}

// Taxes and shares on what each line charges: its value less its part of the
// sale's discount plus its part of the surcharge; the lines add up to what the
// sale charges.
TEST(CalculaImpostosItens, TaxesOnTheValuesWithTheSalesDiscountAndSurchargeShared) {
  TArredondamento arr;
  struct Caso {
    const char* nome;
    double desconto, acrescimo;
    double tributado, isento, servico;  // each line's value as taxed
  } casos[] = {
      {"no discount nor surcharge", 0, 0, 30, 18, 50},
      {"a discount", 10, 0, 26.94, 16.16, 44.90},
      {"a surcharge", 0, 5, 31.53, 18.92, 52.55},
      {"both", 10, 5, 28.47, 17.08, 47.45},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<LinhaVenda> linhas{
        Linha(0, 3, 10, 1, Com({{"ICM", 18}})),
        Linha(recording::kLinhaCancelada, 1, 1000, 1, Com({{"ICM", 18}})),
        Linha(0, 1, 20, 1, Com({{"ICM", 18}}, {{"IIC", "S"}})),
        Linha(0, 1, 50, 2, Com({{"ISS", 5}})),
    };
    linhas[2].VDE_TMP = 2;
    linhas[3].Servico = true;
    recording::CalculaImpostosItens(linhas, arr, C(c.desconto), C(c.acrescimo));
    ASSERT_TRUE(linhas[0].Impostos && linhas[2].Impostos && linhas[3].Impostos);
    EXPECT_FALSE(linhas[1].Impostos);
    // The cancelled line takes no part of the discount.
    EXPECT_EQ(linhas[1].Desconto, Currency());
    EXPECT_EQ(linhas[0].Impostos->BIC_TMP, C(c.tributado));
    EXPECT_EQ(linhas[0].Impostos->ICM_TMP, recording::Percentual(C(c.tributado), C(18)));
    EXPECT_EQ(linhas[2].Impostos->VIC_TMP, C(c.isento));
    EXPECT_EQ(linhas[2].Impostos->BIC_TMP, Currency());
    EXPECT_EQ(linhas[3].Impostos->ICM_TMP, recording::Percentual(C(c.servico), C(5)));
    EXPECT_EQ(C(c.tributado) + C(c.isento) + C(c.servico), C(98 - c.desconto + c.acrescimo));
    Currency partes;
    for (const LinhaVenda& l : linhas)
      if (l.PRO_TMP) partes += *l.PRO_TMP;
    EXPECT_EQ(partes.Round(2), C(100));
    EXPECT_NEAR(linhas[0].PRO_TMP->ToDouble(), c.tributado * 100 / (98 - c.desconto + c.acrescimo), 0.0001);
  }
}

}  // namespace
