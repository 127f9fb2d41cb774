/*
 * Tests for building a sale's installment plan from a payment condition and for the money flow of
 * the payment dialog that settles it. MontaParcelas takes the installment count, the percentage
 * text, the three-digit interval groups and the fixed-interval flag, and replaces the sale's
 * installment list with the new plan. It can also find the condition in a table, or refuse it
 * through a scripted dialog and leave no plan. After a plan is built, the tests call
 * IniciaRecebimentos, then Desconto/Acrescimo with AtualizaSaldo, then ConfereRecebimento/Recebe
 * or Limpa, then Fecha and EscrevePagamento, and check the received-minus-change balance at each
 * step.
 */
#include "pdv/sale/recording/parcelas.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using recording::CondicaoPagamento;
using recording::Currency;
using recording::TPlanoPagamento;

// The shared refusal text for any percentage sum above 100, used by both over-100 cases.
const char* const kAcimaDeCem = "A soma dos percentuais das parcelas ultrapassa 100%!";

// One MontaParcelas scenario: the four condition fields, the sale total, whether a plan is
// expected, and the expected installment values and due dates.
struct Caso {
  const char* nome;
  // Installment count; zero and negative are valid cases that build an empty plan.
  int n;
  // Percentage text: a plain integer gives equal shares, and other text is read as groups of
  // percentages.
  const char* amo;
  // Intervals in days, three digits per installment, added up from the sale date: "010010010"
  // gives days 10, 20 and 30.
  const char* intervalos;
  // Fixed-interval flag: with "S" or "s" and one "030" group, the due dates are days 30, 60, 90,
  // and so on.
  const char* ifx;
  double total;
  bool construido;
  std::vector<double> valores;
  // Due dates compared as dd/mm/yyyy text.
  std::vector<const char*> vencimentos;  // empty: not checked
  // When set, the case expects exactly this Information dialog and no plan.
  const char* recusa = nullptr;          // the message of a refused condition
};

// Parameterized fixture; each Caso below runs through the one Plan body.
class MontaParcelasTest : public ::testing::TestWithParam<Caso> {};

// Builds a sale that already holds one installment. If a case ends with an empty or shorter list,
// this proves that MontaParcelas dropped the older plan rather than appending to it.
core::TWinPdv Sessao(double total) {
  core::TWinPdv w;
  w.Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
  w.Parcelas->push_back(core::CriaParcela());  // a plan of an earlier try
  w.Venda.Total = total;
  return w;
}

// Fills only the four fields that shape the plan; the other condition fields keep their defaults.
CondicaoPagamento Condicao(int n, const char* amo, const char* intervalos, const char* ifx) {
  CondicaoPagamento cond;
  cond.PAR_CON = n;
  cond.AMO_CON = amo;
  cond.INT_CON = intervalos;
  cond.IFX_CON = ifx;
  return cond;
}

TEST_P(MontaParcelasTest, Plan) {
  const Caso& c = GetParam();
  vcl::testing::ScriptedDialogs dlg;
  // A refused case must show its message as an Information box with an OK button, answered OK.
  if (c.recusa) dlg.expect(c.recusa, vcl::DlgType::Information, vcl::DlgButtons::OK, vcl::ModalResult::OK);

  core::TWinPdv w = Sessao(c.total);
  const CondicaoPagamento cond = Condicao(c.n, c.amo, c.intervalos, c.ifx);
  TPlanoPagamento plano;
  // Sale date 10/03/2025, so 30 days later is 09/04/2025.
  EXPECT_EQ(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)), c.construido);

  // Comparing sizes first keeps the loop below in bounds. An expected empty list also catches a
  // stale installment left behind.
  ASSERT_EQ(w.Parcelas->size(), c.valores.size());
  for (size_t i = 0; i < c.valores.size(); ++i)
    EXPECT_EQ((*w.Parcelas)[i]->Valor, Currency::FromDouble(c.valores[i])) << "installment " << i + 1;
  // Dates are checked only when the case lists them, and then one for each value.
  if (!c.vencimentos.empty()) {
    ASSERT_EQ(c.vencimentos.size(), c.valores.size());
    for (size_t i = 0; i < c.vencimentos.size(); ++i)
      EXPECT_EQ((*w.Parcelas)[i]->Vencimento, c.vencimentos[i]) << "installment " << i + 1;
  }
  // TotalPagar is compared only after a successful build; a refused build makes no claim on it.
  if (c.construido) {
    EXPECT_EQ(plano.TotalPagar, Currency::FromDouble(c.total));
  }
}

// Gives each instance the case's nome, so the names must be unique and valid test-name
// identifiers.
std::string Nome(const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; }

// Worked cases. 100 in 3 is 33.33 twice, and the last takes 100 − 66.66 = 33.34. SeisIguaisFixo30:
// 16.66 % of 10 rounds to 1.67, and five of them leave 10 − 8.35 = 1.65. Seven of 0.05 rounds to
// 0.01 each, and five of them use it all, so the last is 0. SeteIguais: 14.28 %, and the last is
// 100 − 85.68 = 14.32. SoDigitos: half of 99.99 rounds to 50.00, leaving 49.99. NoventaENove: 99 %
// of 200 is 198, and the last takes 2. DecimaisNosGrupos: "2,5" is 2.5 % of 200 = 5.
// IntervaloCurto names the first installment without an interval group.
INSTANTIATE_TEST_SUITE_P(
    Casos, MontaParcelasTest,
    ::testing::Values(
        Caso{"TrintaSessentaNoventa",
             3,
             "1",
             "030030030",
             "N",
             100,
             true,
             {33.33, 33.33, 33.34},
             {"09/04/2025", "09/05/2025", "08/06/2025"}},
        Caso{"Nenhuma", 0, "1", "030", "N", 100, true, {}, {}},
        Caso{"Negativa", -2, "1", "030", "N", 100, true, {}, {}},
        Caso{"Unica", 1, "1", "015", "N", 250, true, {250}, {"25/03/2025"}},
        // 16.66 % five times and 16.70 % last; the last takes the remainder.
        Caso{"SeisIguaisFixo30",
             6,
             "1",
             "030",
             "S",
             10,
             true,
             {1.67, 1.67, 1.67, 1.67, 1.67, 1.65},
             {"09/04/2025", "09/05/2025", "08/06/2025", "08/07/2025", "07/08/2025", "06/09/2025"}},
        // Shares rounded up on a small total would leave the last below
        // nothing: they are truncated, the remainder on the last.
        Caso{"DozeDeSeteCentavos", 12, "1", "030", "S", 0.07, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.07}, {}},
        Caso{"SeisDeCincoCentavosArredondados", 6, "1", "030", "S", 0.05, true, {0.01, 0.01, 0.01, 0.01, 0.01, 0}, {}},
        Caso{"SeteIguais",
             7,
             "7",
             "000000000000000000000",
             "N",
             100,
             true,
             {14.28, 14.28, 14.28, 14.28, 14.28, 14.28, 14.32},
             {}},
        // Digits only: an integer, so equal shares, not 30 % and 70 %.
        Caso{"SoDigitos", 2, "030070", "000030", "N", 99.99, true, {50, 49.99}, {"10/03/2025", "09/04/2025"}},
        Caso{"Grupos",
             3,
             " 30 30 40",
             "010010010",
             "N",
             10,
             true,
             {3, 3, 4},
             {"20/03/2025", "30/03/2025", "09/04/2025"}},
        // Every text the platform reads as an integer (hexadecimal included)
        // means equal shares; groups need a character that is no digit.
        Caso{"Hexadecimal", 2, "0x10", "000030", "N", 10, true, {5, 5}, {}},
        Caso{"SemPercentuais", 2, "", "000030", "N", 80, true, {0, 80}, {}},
        Caso{"NoventaENove", 2, "99", "000030", "N", 200, true, {198, 2}, {}},
        Caso{"GrupoInvalidoValeZero", 2, "abc100", "000030", "N", 200, true, {0, 200}, {}},
        Caso{"DecimaisNosGrupos", 2, "2,5", "000030", "N", 200, true, {5, 195}, {}},
        // A lower-case s keeps the intervals of the condition.
        Caso{"FixoMinusculo", 2, "1", "010020", "s", 100, true, {50, 50}, {"20/03/2025", "09/04/2025"}},
        Caso{"AcimaDeCem", 2, " 60 50", "030030", "N", 100, false, {}, {}, kAcimaDeCem},
        Caso{"UnicaAcimaDeCem", 1, "120 ", "030", "N", 100, false, {}, {}, kAcimaDeCem},
        // A missing interval group: no plan at all, not half of one.
        Caso{"IntervaloCurto", 3, "1", "030", "N", 100, false, {}, {}, "Vencimento inválido\r\nParcela 2/3"},
        Caso{"IntervaloNaoNumerico", 2, "1", "030abc", "N", 100, false, {}, {}, "Vencimento inválido\r\nParcela 2/2"},
        Caso{"MaisDe255", 256, "1", "030", "S", 100, false, {}, {}, "O número de parcelas ultrapassa 255!"}),
    Nome);

// Checks how each condition field maps onto the installments when the condition holds
// per-installment text shorter than the plan.
TEST(MontaParcelas, FillsEveryFieldOfTheInstallment) {
  vcl::testing::ScriptedDialogs dlg;
  core::TWinPdv w = Sessao(300);
  CondicaoPagamento cond = Condicao(3, "1", "030", "S");
  // pag_con holds one character per installment; the third installment has none, so its Baixa
  // stays empty.
  cond.pag_con = "SN";
  // sla_con likewise covers only the first installment.
  cond.sla_con = "A";
  cond.ban_con = 7;
  cond.cfn_con = 11;
  cond.red_con = 12;
  // A 15-character cost centre that the installment holds as its first 11 characters.
  cond.ccu_con = "123456789012345";
  // A 60-character history, cut to 50 on the installment.
  cond.his_con = std::string(60, 'h');
  TPlanoPagamento plano;
  ASSERT_TRUE(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)));
  ASSERT_EQ(w.Parcelas->size(), 3u);
  const core::TParcelas& p1 = *(*w.Parcelas)[0];
  const core::TParcelas& p3 = *(*w.Parcelas)[2];
  EXPECT_EQ(p1.Parcela, "1/3");
  EXPECT_EQ(p3.Parcela, "3/3");
  EXPECT_EQ(p1.Baixa, "S");
  EXPECT_EQ((*w.Parcelas)[1]->Baixa, "N");
  EXPECT_EQ(p3.Baixa, "");
  EXPECT_EQ(p1.Situacao, "A");
  EXPECT_EQ(p3.Situacao, "");
  EXPECT_EQ(p1.ContaBancaria, 7);
  EXPECT_EQ(p1.Conta, 11);
  EXPECT_EQ(p1.Reduzido, 12);
  EXPECT_EQ(p1.CentroCusto, "12345678901");
  EXPECT_EQ(p1.Historico, std::string(50, 'h'));
  EXPECT_EQ(p1.Duplicata, "");
  EXPECT_EQ(p1.DebitoCredito, "D");
}

// A new plan clears what an earlier try left in the sale and in the plan object.
TEST(MontaParcelas, ResetsThePaymentsOfTheSale) {
  vcl::testing::ScriptedDialogs dlg;
  core::TWinPdv w = Sessao(100);
  w.Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
  w.Cheques->push_back(core::CriaCheque());
  w.Venda.RecebidoPedido = 12.5;
  w.Venda.Troco = rtl::Currency::FromDouble(3);
  w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(50);
  w.Venda.RecebidoPIX = rtl::Currency::FromDouble(7);
  w.Venda.RecebidoCheque = rtl::Currency::FromDouble(20);
  w.Venda.RecebidoConvenio = rtl::Currency::FromDouble(10);
  w.Venda.RecebidoCartao = rtl::Currency::FromDouble(5);
  const CondicaoPagamento cond = Condicao(1, "1", "000", "N");
  TPlanoPagamento plano;
  // A stale amount on the plan that MontaParcelas must reset to zero.
  plano.ValorRecebido = Currency::FromInt(9);
  ASSERT_TRUE(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)));
  EXPECT_TRUE(w.Cheques->empty());
  // The amount to receive comes from RecebidoPedido (12.5), not from the sale total of 100.
  EXPECT_EQ(plano.ValorAReceber, Currency::FromDouble(12.5));
  EXPECT_EQ(plano.ValorRecebido, Currency());
  EXPECT_EQ(plano.Desconto, Currency());
  EXPECT_EQ(plano.Acrescimo, Currency());
  for (Currency v : {w.Venda.Troco, w.Venda.RecebidoDinheiro, w.Venda.RecebidoCheque, w.Venda.RecebidoConvenio,
                     w.Venda.RecebidoCartao, w.Venda.RecebidoPIX})
    EXPECT_EQ(v, Currency());
}

// With 100 installments, "100/100" is cut to "100/1", while "9/100" already fits in five
// characters.
TEST(MontaParcelas, LabelIsCutToFiveCharacters) {
  vcl::testing::ScriptedDialogs dlg;
  core::TWinPdv w = Sessao(1000);
  const CondicaoPagamento cond = Condicao(100, "1", "030", "S");
  TPlanoPagamento plano;
  ASSERT_TRUE(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)));
  ASSERT_EQ(w.Parcelas->size(), 100u);
  EXPECT_EQ((*w.Parcelas)[8]->Parcela, "9/100");
  EXPECT_EQ((*w.Parcelas)[99]->Parcela, "100/1");
  // The sum of all 100 values must equal the total exactly, so no cent is lost to per-installment
  // rounding.
  Currency soma;
  for (const auto& p : *w.Parcelas) soma += p->Valor;
  EXPECT_EQ(soma, Currency::FromInt(1000));
}

struct CasoTrunca {
  double valor;
  int casas;
  double esperado;
};

// TruncaValor drops digits past the given number of places: 16.6699 to two places is 16.66, not
// 16.67, and 0.9999 to zero places is 0.
TEST(TruncaValor, DropsDecimalsWithoutRounding) {
  for (const CasoTrunca& c :
       {CasoTrunca{33.3333, 2, 33.33}, CasoTrunca{16.6699, 2, 16.66}, CasoTrunca{14.2857, 2, 14.28},
        CasoTrunca{0.9999, 0, 0}, CasoTrunca{1.2345, 4, 1.2345}, CasoTrunca{1.2345, 3, 1.234}})
    EXPECT_EQ(TPlanoPagamento::TruncaValor(Currency::FromDouble(c.valor), c.casas), Currency::FromDouble(c.esperado))
        << c.valor << " to " << c.casas;
}

TEST(CalculaPercentuais, EqualSharesTopUpTheLast) {
  // Equal shares: 100 / 6 truncates to 16.66, five of them make 83.30, and the last gets 16.70.
  const auto p = TPlanoPagamento::CalculaPercentuais("1", 6);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0], Currency::FromDouble(16.66));
  EXPECT_EQ(p[5], Currency::FromDouble(16.70));
  // Space-separated groups give 50 and 60, and CalculaPercentuais itself does not refuse the 110 %
  // total.
  const auto g = TPlanoPagamento::CalculaPercentuais(" 50 60", 2);
  EXPECT_EQ(g[1], Currency::FromInt(60));  // a sum above 100 is left as it is
}

}  // namespace

namespace {

// The condition table of the installation with its rows, not yet open.
void TabelaCondicoes(core_test::InstalacaoTabelas& inst, bde::TTable& tb,
                     const std::vector<std::vector<std::string>>& linhas) {
  // Company folder 001 under the installation's pdv path; ForceDirectories creates it if it is
  // missing.
  const std::string pasta = inst.pdv() + "Tabelas/001";
  rtl::ForceDirectories(pasta);
  // Creates TbCond from the data dictionary, empty, in that folder.
  core_test::CriaDoDicionario("TbCond", pasta, "", false);
  // The name is set before Linhas so that the rows go into this file; the caller decides whether
  // to open it.
  tb.TableName = pasta + "/TbCond.db";
  inst.Linhas(tb.TableName, linhas);
}

// Reading the condition by the sale's code: the found condition builds a full plan, and a missing
// one builds none.
TEST(MontaParcelas, FromTheConditionTable) {
  core_test::InstalacaoTabelas inst;
  bde::TTable tb;
  TabelaCondicoes(
      inst, tb,
      {{"cod_con=3", "par_con=3", "amo_con=0", "int_con=030030030", "ifx_con=N", "pag_con=NNN", "sla_con=ABC",
        "cfn_con=2", "ban_con=1", "red_con=4", "ccu_con=CC1", "his_con=VENDA A PRAZO 30/60/90"}});
  tb.Open();
  // Fixes the clock at noon on 10/03/2025; this overload takes the sale date from the clock, so
  // day 90 is 08/06/2025.
  rtl::SetClock([] { return rtl::EncodeDate(2025, 3, 10) + 0.5; });
  vcl::testing::ScriptedDialogs dlg;
  core::TWinPdv w = Sessao(100);
  // Condition 3 is the only row in the table.
  w.Venda.Condicao = 3;
  TPlanoPagamento plano;
  const bool ok = plano.MontaParcelas(w, tb);
  // No such condition: no plan at all.
  core::TWinPdv semCondicao = Sessao(100);
  semCondicao.Venda.Condicao = 8;
  // The missing-condition message is scripted just before the call that raises it.
  dlg.expect("Condição não localizada", vcl::ModalResult::OK);
  const bool semPlano = plano.MontaParcelas(semCondicao, tb);
  // The clock is reset before any ASSERT can return early and leave it fixed for later tests.
  rtl::ResetClock();

  ASSERT_TRUE(ok);
  ASSERT_EQ(w.Parcelas->size(), 3u);
  EXPECT_EQ((*w.Parcelas)[2]->Vencimento, "08/06/2025");
  EXPECT_EQ((*w.Parcelas)[2]->Valor, Currency::FromDouble(33.34));
  // sla_con "ABC" gives each installment its own character, so the second gets "B".
  EXPECT_EQ((*w.Parcelas)[1]->Situacao, "B");
  EXPECT_EQ((*w.Parcelas)[0]->Reduzido, 4);
  EXPECT_EQ((*w.Parcelas)[0]->CentroCusto, "CC1");
  EXPECT_EQ((*w.Parcelas)[0]->Historico, "VENDA A PRAZO 30/60/90");
  // The missing condition also empties the stale installment that Sessao put in.
  EXPECT_FALSE(semPlano);
  EXPECT_TRUE(semCondicao.Parcelas->empty());
}

// An error on the way says so: the close never goes back to the sale in
// silence, and no plan is kept.
TEST(MontaParcelas, AnErrorOnTheWaySaysSo) {
  core_test::InstalacaoTabelas inst;
  bde::TTable tb;  // never opened: a table lost from under the sale
  TabelaCondicoes(inst, tb, {{"cod_con=3", "par_con=1", "amo_con=0", "int_con=030", "ifx_con=N"}});
  // Each case pairs the expected message prefix with a call that fails in one specific way.
  struct Caso {
    const char* mensagem;
    std::function<bool(TPlanoPagamento&, core::TWinPdv&)> monta;
  };
  const Caso casos[] = {
      // The condition table cannot be read.
      {"Não foi possível ler a condição de pagamento\r\n",
       [&](TPlanoPagamento& p, core::TWinPdv& w) { return p.MontaParcelas(w, tb); }},
      // A total no amount of money holds.
      {"Não foi possível calcular as parcelas da condição de pagamento\r\nValor monetário fora do limite",
       [&](TPlanoPagamento& p, core::TWinPdv& w) {
         // 1e16 is beyond what the Currency type can hold, so computing the shares fails instead
         // of refusing the condition.
         w.Venda.Total = 1e16;
         return p.MontaParcelas(w, Condicao(1, "0", "030", "N"), rtl::EncodeDate(2025, 3, 10));
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    core::TWinPdv w = Sessao(100);
    w.Venda.Condicao = 3;
    TPlanoPagamento plano;
    vcl::testing::ScriptedDialogs dlg;
    // Expects one Error dialog with any text; the text is checked by prefix below.
    dlg.expect(vcl::testing::ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK,
                                                          vcl::ModalResult::OK});
    EXPECT_FALSE(c.monta(plano, w));
    dlg.verify();
    // Exactly one dialog: the failure is reported once, and no further message follows it.
    ASSERT_EQ(dlg.calls().size(), 1u);
    // rfind(prefix, 0) == 0 holds only when the text starts with the prefix. The unreadable-table
    // text ends in a line break, so more detail may follow it.
    EXPECT_EQ(dlg.calls()[0].text.rfind(c.mensagem, 0), 0u) << dlg.calls()[0].text;
    // Even on failure, the stale installment is gone, so no earlier plan survives.
    EXPECT_TRUE(w.Parcelas->empty());
  }
}

// The payment dialog's money without its widgets: amounts typed as the
// operator types them, taken or refused by means, and the plan closed. After
// every step received − change = due − owed, and the sale's fields hold what
// the close gives, to the cent.
struct Recebimento {
  // Index of the installment row the amount is typed on.
  size_t linha;
  recording::MeioRecebido meio;
  // The amount as typed, with a thousands dot and a decimal comma.
  const char* digitado;
  // The refusal ConfereRecebimento must give; only amounts with no refusal are passed to Recebe.
  TPlanoPagamento::RecusaValor recusa = TPlanoPagamento::RecusaValor::Nenhuma;
};

struct CasoPagamento {
  const char* nome;
  // Totals are also typed text, so "99.999.999,99" tests the largest amount the dialog shows.
  const char* total;
  int parcelas;
  const char* pagas;  // pag_con: the installments settled at the sale
  const char* desconto;
  const char* acrescimo;
  std::vector<Recebimento> recebimentos;
  const char* troco;
  // Whether the close settles the sale or leaves part of it open.
  recording::FechamentoPlano::Situacao situacao;
  // What stays owed on the installments not settled at the sale.
  const char* emAberto;
};

class PagamentoDialogo : public ::testing::TestWithParam<CasoPagamento> {};

// Parses typed text to Currency with two decimal places.
Currency Digitado(const char* texto) { return core::TextoParaValor(texto, 2); }

TEST_P(PagamentoDialogo, TheBalanceHoldsAfterEveryAmountTyped) {
  using recording::FechamentoPlano;
  const CasoPagamento& c = GetParam();
  vcl::testing::ScriptedDialogs dlg;
  // The total goes through Digitado and back to double, so the sale holds exactly the amount
  // typed.
  core::TWinPdv w = Sessao(Digitado(c.total).ToDouble());
  CondicaoPagamento cond = Condicao(c.parcelas, "0", "030", "S");
  cond.pag_con = c.pagas;
  TPlanoPagamento plano;
  ASSERT_TRUE(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)));
  ASSERT_EQ(w.Parcelas->size(), static_cast<size_t>(c.parcelas));
  // Starts the receipts grid with one row per installment of the plan just built; this must come
  // after MontaParcelas.
  plano.IniciaRecebimentos(Digitado(c.total), w.Parcelas->size());
  plano.Desconto = Digitado(c.desconto);
  plano.Acrescimo = Digitado(c.acrescimo);
  // Desconto and Acrescimo are set directly, so the balance must be recomputed before TotalPagar
  // is read.
  plano.AtualizaSaldo();
  // For example, 100,00 − 10,00 + 5,50 gives 95,50 due.
  const Currency devido = Digitado(c.total) - Digitado(c.desconto) + Digitado(c.acrescimo);
  EXPECT_EQ(plano.TotalPagar, devido);
  for (const Recebimento& r : c.recebimentos) {
    SCOPED_TRACE(r.digitado);
    const Currency valor = Digitado(r.digitado);
    const Currency antes = plano.RecebidoTotal();
    EXPECT_EQ(plano.ConfereRecebimento(r.meio, valor), r.recusa);
    if (r.recusa == TPlanoPagamento::RecusaValor::Nenhuma) plano.Recebe(r.linha, r.meio, valor);
    // A refused amount leaves the received total unchanged.
    EXPECT_EQ(plano.RecebidoTotal(), r.recusa == TPlanoPagamento::RecusaValor::Nenhuma ? antes + valor : antes);
    EXPECT_EQ(plano.ValorRecebido, plano.RecebidoTotal());
    // What is left to receive never goes below zero; any excess becomes change instead.
    EXPECT_EQ(plano.ValorAReceber, std::max(Currency(), devido - plano.RecebidoTotal()));
    // Change only out of the cash, never above it.
    Currency dinheiro;
    for (const auto& m : plano.Recebimentos) dinheiro += m[recording::mrDinheiro];
    EXPECT_LE(plano.Troco(), dinheiro);
  }
  EXPECT_EQ(plano.Troco(), Digitado(c.troco));
  // Fecha marks the installments settled or open and returns the plan together with the totals.
  const FechamentoPlano f = plano.Fecha(*w.Parcelas);
  EXPECT_EQ(f.situacao, c.situacao);
  EXPECT_EQ(f.Troco, plano.Troco());
  EXPECT_EQ(f.Recebido, plano.RecebidoTotal());
  ASSERT_TRUE(f.Gravavel());
  EXPECT_EQ(f.EmAberto, Digitado(c.emAberto));
  // The balance: received minus change equals due minus open. For EntradaEmParteOResto, 20 − 0 =
  // 100 − 80.
  EXPECT_EQ(f.Recebido - f.Troco, devido - f.EmAberto);
  Currency quitado, aberto;
  // Settled installments must add up to exactly what was paid, and open ones to exactly what is
  // still owed.
  for (const auto& p : f.Plano) (p->Baixa == "S" ? quitado : aberto) += p->Valor;
  EXPECT_EQ(quitado, f.Recebido - f.Troco);
  EXPECT_EQ(aberto, f.EmAberto);
  // The sale's fields take the close as it is, nothing more.
  TPlanoPagamento::EscrevePagamento(w.Venda, f);
  EXPECT_EQ(w.Venda.Troco, f.Troco);
  EXPECT_EQ(w.Venda.RecebidoDinheiro + w.Venda.RecebidoPIX + w.Venda.RecebidoCheque + w.Venda.RecebidoConvenio +
                w.Venda.RecebidoCartao,
            f.Recebido);
  EXPECT_EQ(w.Venda.RecebidoPIX, f.PorMeio[recording::mrPIX]);
  EXPECT_EQ(w.Venda.RecebidoDinheiro, f.PorMeio[recording::mrDinheiro]);
}

// Short names that keep the case table below readable.
constexpr auto kDinheiro = recording::mrDinheiro;
constexpr auto kPIX = recording::mrPIX;
constexpr auto kCheque = recording::mrCheque;
constexpr auto kConvenio = recording::mrConvenio;
constexpr auto kCartao = recording::mrCartao;
constexpr auto kInvalido = TPlanoPagamento::RecusaValor::ValorInvalido;
constexpr auto kAcima = TPlanoPagamento::RecusaValor::AcimaDoQueFalta;
constexpr auto kFecha = recording::FechamentoPlano::Fecha;
constexpr auto kNaoFecha = recording::FechamentoPlano::NaoFecha;

// Only cash gives change. In PIXEDinheiroComTroco, PIX 30,00 leaves 29,50 due and cash 70,00 gives
// 40,50 change. Any other means above what is left is refused: after 40,00 in cash, 19,50 is
// missing, so PIX 30,00 is refused and 19,50 is taken. Zero or negative amounts are invalid. With
// "SNN", a 20,00 down payment leaves 80,00 open and the plan does not close.
INSTANTIATE_TEST_SUITE_P(
    Casos, PagamentoDialogo,
    ::testing::Values(
        CasoPagamento{"UmCentavo", "0,01", 1, "S", "", "", {{0, kDinheiro, "0,01"}}, "0,00", kFecha, "0,00"},
        CasoPagamento{
            "UmCentavoPagoComUmReal", "0,01", 1, "S", "", "", {{0, kDinheiro, "1,00"}}, "0,99", kFecha, "0,00"},
        CasoPagamento{"UmCentavoEmPIXSoOQueFalta",
                      "0,01",
                      1,
                      "S",
                      "",
                      "",
                      {{0, kPIX, "0,02", kAcima}, {0, kPIX, "0,01"}, {0, kDinheiro, "0,01", kAcima}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{"OMaiorTotal",
                      "99.999.999,99",
                      1,
                      "S",
                      "",
                      "",
                      {{0, kCartao, "100.000.000,00", kAcima}, {0, kDinheiro, "99.999.999,99"}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{"OMaiorTotalEmDozeParcelasAbertas",
                      "99.999.999,99",
                      12,
                      "NNNNNNNNNNNN",
                      "",
                      "",
                      {},
                      "0,00",
                      kFecha,
                      "99.999.999,99"},
        CasoPagamento{"OMaiorTotalEmPartes",
                      "99.999.999,99",
                      3,
                      "SNN",
                      "",
                      "",
                      {{0, kPIX, "33.333.333,33"}, {1, kCheque, "33.333.333,33"}, {2, kCartao, "33.333.333,33"}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{"MuitasParcelasPorMeiosDiferentes",
                      "100,00",
                      7,
                      "SSSSSSS",
                      "",
                      "",
                      {{0, kDinheiro, "30,00"},
                       {3, kPIX, "20,00"},
                       {5, kConvenio, "0,01"},
                       {6, kCartao, "50,00", kAcima},
                       {6, kCartao, "49,99"}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{"PIXEDinheiroComTroco",
                      "59,50",
                      1,
                      "S",
                      "",
                      "",
                      {{0, kPIX, "30,00"}, {0, kDinheiro, "70,00"}},
                      "40,50",
                      kFecha,
                      "0,00"},
        CasoPagamento{"DinheiroEDepoisPIXAcimaDoQueFalta",
                      "59,50",
                      1,
                      "S",
                      "",
                      "",
                      {{0, kDinheiro, "40,00"}, {0, kPIX, "30,00", kAcima}, {0, kPIX, "19,50"}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{"DescontoEAcrescimo",
                      "100,00",
                      1,
                      "S",
                      "10,00",
                      "5,50",
                      {{0, kDinheiro, "100,00"}},
                      "4,50",
                      kFecha,
                      "0,00"},
        CasoPagamento{"NadaOuMenosQueNadaNaoEValor",
                      "10,00",
                      1,
                      "S",
                      "",
                      "",
                      {{0, kDinheiro, "0,00", kInvalido}, {0, kCheque, "-5,00", kInvalido}, {0, kDinheiro, "10,00"}},
                      "0,00",
                      kFecha,
                      "0,00"},
        CasoPagamento{
            "EntradaEmParteOResto", "100,00", 3, "SNN", "", "", {{0, kDinheiro, "20,00"}}, "0,00", kNaoFecha, "80,00"}),
    [](const ::testing::TestParamInfo<CasoPagamento>& i) { return std::string(i.param.nome); });

// Receipts are kept per row and per means, so clearing one cell removes only that amount.
TEST(PagamentoDialogo, ACellClearedTakesBackOnlyItsAmount) {
  TPlanoPagamento plano;
  plano.IniciaRecebimentos(Digitado("59,50"), 2);
  // 30,00 in PIX leaves 29,50 to pay; the 70,00 in cash then gives 40,50 change.
  plano.Recebe(0, recording::mrPIX, Digitado("30,00"));
  plano.Recebe(1, recording::mrDinheiro, Digitado("70,00"));
  EXPECT_EQ(plano.Troco(), Digitado("40,50"));
  // Clearing the cash removes the change with it, and 29,50 is owed again.
  plano.Limpa(1, recording::mrDinheiro);
  EXPECT_EQ(plano.RecebidoTotal(), Digitado("30,00"));
  EXPECT_EQ(plano.Troco(), Currency());
  EXPECT_EQ(plano.ValorAReceber, Digitado("29,50"));
  // What money cannot hold is no amount.
  EXPECT_EQ(plano.ConfereRecebimento(recording::mrDinheiro, Currency::FromScaled(INT64_MAX)),
            TPlanoPagamento::RecusaValor::ValorInvalido);
}

}  // namespace
