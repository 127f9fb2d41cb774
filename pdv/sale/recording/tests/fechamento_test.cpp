// The close of the installment plan on its own: change, what each
// installment settles, the plan recorded, and the balance on every case.
#include "pdv/sale/recording/fechamento.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using recording::Currency;
using recording::FechamentoPlano;
using recording::RecebidoPorMeio;

// Doubles are turned into Currency so amounts are compared in Currency, not as floating point.
Currency C(double v) { return Currency::FromDouble(v); }

// The amount of one installment, with baixa "S" for settled at the sale or "N" for owed.
struct Parcela {
  double valor;
  const char* baixa;
};
// What one row received: cash, PIX, cheque, agreement, card.
struct Recebido {
  // Every means starts at 0, so a case names only the means it uses.
  double dinheiro = 0, pix = 0, cheque = 0, convenio = 0, cartao = 0;
};
struct Parte {
  const char* baixa;
  double valor;
  bool operator==(const Parte& o) const { return std::string(baixa) == o.baixa && C(valor) == C(o.valor); }
};
// Lets gtest print a Parte when two lists differ.
void PrintTo(const Parte& p, std::ostream* os) { *os << p.baixa << ";" << p.valor; }

struct Caso {
  const char* nome;
  std::vector<Parcela> plano;
  std::vector<Recebido> recebido;  // per row; missing rows received nothing
  double devido;
  FechamentoPlano::Situacao situacao;
  double troco;
  std::vector<const char*> baixados;  // per row: "S" whole, "P" part, "N" nothing
  std::vector<Parte> gravado;         // checked when the plan may be recorded
};

// In "part of an installment", 20 on a row of 33.33 is recorded as a settled 20 and an owed 13.33,
// beside the two untouched rows.
TEST(FechaPlano, ChangeSettlementsAndTheBalanceOnEveryCase) {
  using S = FechamentoPlano::Situacao;
  // Three rows add up to 100, the last taking the extra cent; "entrada" has the first row settled;
  // "avista" is one settled row of 100.
  const std::vector<Parcela> tres = {{33.33, "N"}, {33.33, "N"}, {33.34, "N"}};
  const std::vector<Parcela> entrada = {{33.33, "S"}, {33.33, "N"}, {33.34, "N"}};
  const std::vector<Parcela> avista = {{100, "S"}};
  // In "a discount of more than the last installment", 90 stays owed and 40 is due, so 50 goes:
  // all of the last 33.34 and 16.66 of the second, which leaves 16.67.
  const Caso casos[] = {
      {"nothing received on a plan owed",
       tres,
       {},
       100,
       S::Fecha,
       0,
       {"N", "N", "N"},
       {{"N", 33.33}, {"N", 33.33}, {"N", 33.34}}},
      {"the first installment paid",
       tres,
       {{.dinheiro = 33.33}},
       100,
       S::Fecha,
       0,
       {"S", "N", "N"},
       {{"S", 33.33}, {"N", 33.33}, {"N", 33.34}}},
      {"part of an installment: a settled part and an owed remainder",
       tres,
       {{.dinheiro = 20}},
       100,
       S::Fecha,
       0,
       {"P", "N", "N"},
       {{"S", 20}, {"N", 13.33}, {"N", 33.33}, {"N", 33.34}}},
      {"the whole sale on the first row settles every installment",
       tres,
       {{.dinheiro = 100}},
       100,
       S::Fecha,
       0,
       {"S", "S", "S"},
       {{"S", 33.33}, {"S", 33.33}, {"S", 33.34}}},
      {"cash above the sale: the change out of the last rows' cash",
       tres,
       {{.dinheiro = 60}, {.dinheiro = 90}},
       100,
       S::Fecha,
       50,
       {"S", "S", "S"},
       {{"S", 33.33}, {"S", 33.33}, {"S", 33.34}}},
      {"a cheque and cash above: the change out of the cash",
       avista,
       {{.dinheiro = 100, .cheque = 50}},
       100,
       S::Fecha,
       50,
       {"S"},
       {{"S", 100}}},
      // PIX never enters the drawer: no change comes out of it.
      {"PIX above the sale gives none", avista, {{.pix = 150}}, 100, S::AcimaDoDevido, 0, {"S"}, {}},
      {"PIX and cash above: the change out of the cash",
       avista,
       {{.dinheiro = 50, .pix = 60}},
       100,
       S::Fecha,
       10,
       {"S"},
       {{"S", 100}}},
      {"PIX and cash above by more than the cash",
       avista,
       {{.dinheiro = 5, .pix = 110}},
       100,
       S::AcimaDoDevido,
       5,
       {"S"},
       {}},
      {"a cheque above the sale gives none", avista, {{.cheque = 150}}, 100, S::AcimaDoDevido, 0, {"S"}, {}},
      {"a card and cash above by more than the cash",
       avista,
       {{.dinheiro = 10, .cartao = 100}},
       90,
       S::AcimaDoDevido,
       10,
       {"S"},
       {}},
      {"settled at the sale and nothing received", avista, {}, 100, S::SemDados, 0, {"N"}, {}},
      {"settled at the sale and paid in part",
       avista,
       {{.dinheiro = 50}},
       100,
       S::NaoFecha,
       0,
       {"P"},
       {{"S", 50}, {"N", 50}}},
      {"paid in part with every means",
       avista,
       {{.dinheiro = 10, .pix = 5, .cheque = 10, .convenio = 3, .cartao = 5}},
       100,
       S::NaoFecha,
       0,
       {"P"},
       {{"S", 33}, {"N", 67}}},
      {"entry paid, the rest owed",
       entrada,
       {{.dinheiro = 33.33}},
       100,
       S::Fecha,
       0,
       {"S", "N", "N"},
       {{"S", 33.33}, {"N", 33.33}, {"N", 33.34}}},
      {"the entry's amount on the second row settles that row",
       entrada,
       {{}, {.dinheiro = 33.33}},
       100,
       S::NaoFecha,
       0,
       {"N", "S", "N"},
       {{"N", 33.33}, {"S", 33.33}, {"N", 33.34}}},
      {"a discount on a plan owed: the last installment gives way",
       tres,
       {{.dinheiro = 10}},
       90,
       S::NaoFecha,
       0,
       {"P", "N", "N"},
       {{"S", 10}, {"N", 23.33}, {"N", 33.33}, {"N", 23.34}}},
      {"a discount of more than the last installment",
       tres,
       {{.pix = 10}},
       50,
       S::NaoFecha,
       0,
       {"P", "N", "N"},
       {{"S", 10}, {"N", 23.33}, {"N", 16.67}}},
      {"a discount and the cash of the whole: the change",
       avista,
       {{.dinheiro = 100}},
       90,
       S::Fecha,
       10,
       {"P"},
       {{"S", 90}}},
      {"a surcharge paid: on the settled part", avista, {{.dinheiro = 105}}, 105, S::Fecha, 0, {"S"}, {{"S", 105}}},
      {"a surcharge owed: on the last installment",
       tres,
       {{.dinheiro = 2.5}},
       102.5,
       S::NaoFecha,
       0,
       {"P", "N", "N"},
       {{"S", 2.5}, {"N", 30.83}, {"N", 33.33}, {"N", 35.84}}},
      {"an installment lowered below the sale",
       {{50, "N"}},
       {{.dinheiro = 10}},
       100,
       S::NaoFecha,
       0,
       {"P"},
       {{"S", 10}, {"N", 90}}},
      {"an installment of nothing",
       {{0, "N"}, {0.07, "N"}},
       {{}, {.dinheiro = 0.07}},
       0.07,
       S::Fecha,
       0,
       {"N", "S"},
       {{"S", 0.07}}},
      {"no installment and nothing due", {}, {}, 0, S::Fecha, 0, {}, {}},
      {"no installment and something due", {}, {}, 100, S::NaoFecha, 0, {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Every installment gets the same due date so that each recorded one can be checked to keep
    // it.
    core::TListaPagamentos<core::TParcelas> plano;
    for (const Parcela& p : c.plano) {
      auto parcela = core::CriaParcela();
      parcela->Valor = C(p.valor);
      parcela->Baixa = p.baixa;
      parcela->Vencimento = "01/01/2031";
      plano.push_back(std::move(parcela));
    }
    // There is one entry per installment; rows the case does not list keep the default Currency
    // values, meaning nothing received.
    std::vector<RecebidoPorMeio> recebido(plano.size());
    for (size_t i = 0; i < c.recebido.size(); ++i) {
      const Recebido& r = c.recebido[i];
      recebido[i] = {C(r.dinheiro), C(r.pix), C(r.cheque), C(r.convenio), C(r.cartao)};
    }
    const FechamentoPlano f = recording::FechaPlano(plano, recebido, C(c.devido));
    EXPECT_EQ(f.situacao, c.situacao);
    EXPECT_EQ(f.Troco, C(c.troco));
    ASSERT_EQ(f.Quitado.size(), c.baixados.size());
    for (size_t i = 0; i < c.baixados.size(); ++i) {
      const Currency valor = plano[i]->Valor;
      // A row counts as "N" when Quitado is zero or less, "P" when it is below the installment,
      // and "S" otherwise; in "a discount and the cash of the whole", 90 on a row of 100 gives
      // "P".
      const char* visto = f.Quitado[i] <= Currency() ? "N" : f.Quitado[i] < valor ? "P" : "S";
      EXPECT_STREQ(visto, c.baixados[i]) << "row " << i;
    }
    // An unrecordable result must have no plan, except NaoFecha, whose plan is not checked; only
    // recordable results are compared below.
    if (!f.Gravavel()) {
      if (f.situacao != S::NaoFecha) {
        EXPECT_TRUE(f.Plano.empty());
      }
      continue;
    }
    std::vector<Parte> gravado;
    for (const auto& p : f.Plano) {
      // Any Baixa other than "S" counts as owed.
      gravado.push_back({p->Baixa == "S" ? "S" : "N", p->Valor.ToDouble()});
      EXPECT_EQ(p->Vencimento, "01/01/2031");
      EXPECT_GT(p->Valor, Currency());
    }
    // Order is ignored by sorting both lists the same way: settled parts first, then by ascending
    // amount.
    std::sort(gravado.begin(), gravado.end(), [](const Parte& a, const Parte& b) {
      return std::string(a.baixa) != b.baixa ? std::string(a.baixa) > b.baixa : a.valor < b.valor;
    });
    std::vector<Parte> esperado = c.gravado;
    std::sort(esperado.begin(), esperado.end(), [](const Parte& a, const Parte& b) {
      return std::string(a.baixa) != b.baixa ? std::string(a.baixa) > b.baixa : a.valor < b.valor;
    });
    EXPECT_EQ(gravado, esperado);
    // The balance: received less change is what the sale charges less what
    // stays owed, and the settled parts are what was kept.
    Currency owed, settled;
    for (const auto& p : f.Plano) (p->Baixa == "S" ? settled : owed) += p->Valor;
    // Example: for "part of an installment", Recebido 20 less Troco 0 equals 100 less owed
    // 13.33+33.33+33.34.
    EXPECT_EQ(f.Recebido - f.Troco, C(c.devido) - owed);
    EXPECT_EQ(settled, f.Recebido - f.Troco);
    EXPECT_EQ(owed, f.EmAberto);
  }
}

}  // namespace
