// The sale's ledger on its own: lines, the sale's discount and surcharge
// shared over them, the header's three fields, the taxes' bases and the
// payment, on every kind of sale the till closes.
#include "pdv/sale/recording/razao_venda.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdv/sale/recording/impostos.h"

namespace {

using recording::Currency;
using recording::FechamentoPlano;
using recording::LinhaRazao;
using recording::RazaoVenda;
using recording::RecebidoPorMeio;

Currency C(double v) { return Currency::FromDouble(v); }

// `n` lines of `qtd` x `vun` less `vde`, each charging `cobra`.
struct Linhas {
  int n;
  double qtd, vun, vde, cobra;
  bool cancelada = false;
};
struct Parcela {
  double valor;
  const char* baixa;
};
// What one installment received: cash, PIX, cheque, agreement, card.
struct Recebido {
  double dinheiro = 0, pix = 0, cheque = 0, convenio = 0, cartao = 0;
};

struct Caso {
  const char* nome;
  std::vector<Linhas> linhas;
  double desconto, acrescimo;
  std::vector<Parcela> plano;
  std::vector<Recebido> recebido;  // per installment; missing ones received nothing
  // What the ledger must come to.
  double total, troco, emAberto;
};

// |parte x bens - quanto x valor| < a cent x bens: the share is within a cent
// of its exact proportion.
bool DentroDeUmCentavo(Currency parte, Currency quanto, Currency valor, Currency bens) {
  const __int128 exato = static_cast<__int128>(quanto.Scaled()) * valor.Scaled();
  __int128 d = static_cast<__int128>(parte.Scaled()) * bens.Scaled() - exato;
  if (d < 0) d = -d;
  return d < static_cast<__int128>(Currency::kScale / 100) * bens.Scaled();
}

recording::ModeloTributario Icms18() {
  recording::ModeloTributario m;
  m.ICM_MTE = 18;
  m.sit_mte = "000";
  return m;
}

TEST(RazaoVenda, TheBalanceTheHeaderTheSharesAndTheTaxBasesOfEverySale) {
  const std::vector<Parcela> entrada = {{33.33, "S"}, {33.33, "N"}, {33.34, "N"}};
  const Caso casos[] = {
      {"uma linha", {{1, 1, 10, 0, 10}}, 0, 0, {{10, "S"}}, {{10}}, 10, 0, 0},
      {"200 linhas de 0,01 com 0,99 de desconto",
       {{200, 1, 0.01, 0, 0.01}},
       0.99,
       0,
       {{1.01, "S"}},
       {{2}},
       1.01,
       0.99,
       0},
      {"200 linhas de 1,00 com 1,99 de desconto",
       {{200, 1, 1, 0, 1}},
       1.99,
       0,
       {{198.01, "S"}},
       {{200}},
       198.01,
       1.99,
       0},
      {"200 linhas de 99 999 999,99 com 0,03 de acréscimo",
       {{200, 1, 99999999.99, 0, 99999999.99}},
       0,
       0.03,
       {{19999999998.03, "S"}},
       {{0, 0, 0, 0, 19999999998.03}},
       19999999998.03,
       0,
       0},
      // Three times 0,333 kg at 1,00: each line charges 0,33, and is taxed on it.
      {"linhas pesadas", {{3, 0.333, 1, 0, 0.33}, {1, 1.255, 3.99, 0, 5.01}}, 0, 0, {{6, "S"}}, {{6}}, 6, 0, 0},
      {"desconto",
       {{1, 3, 20, 6, 54}, {1, 1, 5.5, 0, 5.5}, {1, 2, 7, 0, 14, true}},
       9.5,
       0,
       {{50, "S"}},
       {{50}},
       50,
       0,
       0},
      {"acréscimo", {{1, 3, 20, 6, 54}, {1, 1, 5.5, 0, 5.5}}, 0, 5, {{64.5, "S"}}, {{70}}, 64.5, 5.5, 0},
      {"desconto e acréscimo",
       {{3, 1, 33.33, 0, 33.33}, {1, 1, 0.01, 0, 0.01}},
       10,
       0.07,
       {{90.07, "S"}},
       {{90.07}},
       90.07,
       0,
       0},
      // A discount above the goods nets against the surcharge it was allowed against.
      {"desconto além dos bens", {{1, 1, 98, 0, 98}}, 100, 5, {{3, "S"}}, {{3}}, 3, 0, 0},
      // PIX first, then a note: the change comes out of the cash.
      {"PIX e dinheiro com troco",
       {{1, 3, 20, 6, 54}, {1, 1, 5.5, 0, 5.5}},
       0,
       0,
       {{59.5, "S"}},
       {{70, 30}},
       59.5,
       40.5,
       0},
      {"entrada e parcelas", {{1, 1, 100, 0, 100}}, 0, 0, entrada, {{33.33}}, 100, 0, 66.67},
      // A recalled order (3 x 20,00 at 10 % and 5,50) received with 9,50 off at the till.
      {"pedido recuperado com desconto no caixa",
       {{1, 3, 20, 6, 54}, {1, 1, 5.5, 0, 5.5}},
       9.5,
       0,
       {{50, "S"}},
       {{0, 0, 0, 0, 50}},
       50,
       0,
       0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<LinhaRazao> doLivro;
    std::vector<recording::LinhaVenda> impostas;
    for (const Linhas& l : c.linhas)
      for (int i = 0; i < l.n; ++i) {
        // What the line charges is what its entry counted.
        EXPECT_EQ(recording::ValorLinha(l.qtd, l.vun, l.vde), C(l.cobra));
        doLivro.push_back({static_cast<int64_t>(doLivro.size() + 1), l.cancelada, C(l.cobra), {}, {}});
        recording::LinhaVenda v;
        v.STA_TMP = l.cancelada ? recording::kLinhaCancelada : 5;
        v.QTD_TMP = l.qtd;
        v.VUN_TMP = l.vun;
        v.VDE_TMP = l.vde;
        v.MTE_TMP = 1;
        v.Modelo = Icms18();
        impostas.push_back(v);
      }
    RazaoVenda r = recording::MontaRazao(doLivro, C(c.desconto), C(c.acrescimo));
    core::TListaPagamentos<core::TParcelas> plano;
    for (const Parcela& p : c.plano) {
      auto parcela = core::CriaParcela();
      parcela->Valor = C(p.valor);
      parcela->Baixa = p.baixa;
      plano.push_back(std::move(parcela));
    }
    std::vector<RecebidoPorMeio> recebido;
    for (const Recebido& x : c.recebido)
      recebido.push_back({C(x.dinheiro), C(x.pix), C(x.cheque), C(x.convenio), C(x.cartao)});
    recebido.resize(plano.size());
    recording::FechaPagamento(r, plano, recebido);
    ASSERT_TRUE(r.Pagamento);
    EXPECT_TRUE(r.Pagamento->Gravavel());

    // The sale charges, gives change and leaves owed what the case says, and
    // received - change = due - owed.
    EXPECT_EQ(r.Total(), C(c.total));
    EXPECT_EQ(r.Pagamento->Troco, C(c.troco));
    EXPECT_EQ(r.EmAberto(), C(c.emAberto));
    EXPECT_EQ(r.Pagamento->Recebido - r.Pagamento->Troco, r.Total() - r.EmAberto());

    // The rows (each its value less its discount) and VOD_MSA add up to
    // TOT_MSA; the header written from the sale's fields says the same.
    Currency linhas, descontos, acrescimos, bens;
    for (const LinhaRazao& l : r.Linhas) {
      linhas += l.Valor - l.Desconto;
      descontos += l.Desconto;
      acrescimos += l.Acrescimo;
      bens += l.Valor;
    }
    EXPECT_EQ(bens, r.Bens);
    const recording::CobrancaRazao cabecalho =
        recording::CobrancaDaVenda(r.Total().ToDouble(), c.desconto, c.acrescimo);
    EXPECT_EQ(cabecalho, recording::CobrancaDe(r));
    EXPECT_EQ(linhas + cabecalho.Acrescimo, cabecalho.Total);
    EXPECT_EQ(descontos, r.Desconto);
    EXPECT_EQ(acrescimos, r.Acrescimo);

    // Each share within a cent of its proportion; a cancelled line takes none.
    for (size_t i = 0; i < r.Linhas.size(); ++i) {
      const LinhaRazao& l = r.Linhas[i];
      EXPECT_TRUE(DentroDeUmCentavo(l.Desconto, r.Desconto, l.Valor, r.Bens)) << "line " << i;
      EXPECT_TRUE(DentroDeUmCentavo(l.Acrescimo, r.Acrescimo, l.Valor, r.Bens)) << "line " << i;
      if (l.Cancelada) {
        EXPECT_EQ(l.Valor - l.Desconto + l.Acrescimo, Currency()) << "line " << i;
      }
    }

    // The taxes take each line on what it charges with its shares.
    recording::CalculaImpostosItens(impostas, recording::TArredondamento(), C(c.desconto), C(c.acrescimo));
    Currency bases;
    for (size_t i = 0; i < impostas.size(); ++i) {
      const recording::LinhaVenda& v = impostas[i];
      if (v.STA_TMP == recording::kLinhaCancelada) {
        EXPECT_FALSE(v.Impostos) << "line " << i;
        continue;
      }
      ASSERT_TRUE(v.Impostos) << "line " << i;
      EXPECT_EQ(v.Impostos->BIC_TMP, r.Linhas[i].Liquido()) << "line " << i;
      EXPECT_EQ(v.Desconto, r.Linhas[i].Desconto) << "line " << i;
      EXPECT_EQ(v.Acrescimo, r.Linhas[i].Acrescimo) << "line " << i;
      bases += v.Impostos->BIC_TMP;
    }
    EXPECT_EQ(bases, r.Total());
  }
}

}  // namespace
