// A shop-day a seed, the books checked after every operation. A failing
// seed prints itself, its operation and the broken invariant; VOZ_SIM_SEED=<n>
// replays it with every operation traced. VOZ_SIM_DIAS=<n> (or the long run)
// runs n days of seeds from VOZ_SIM_DESDE; VOZ_SIM_SEMPRE=1 runs until stopped,
// printing shop-days per second. VOZ_SIM_ROLO=1 prints each printer's roll at
// the day's end, VOZ_SIM_DIALOGOS=1 each box a station shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "pdv/core/tests/fixture.h"
#include "tests/sim/loja.h"

namespace {

class Loja : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new core_test::Instalacao;
    loja::Prepara(base_->dir.path());
  }
  static void TearDownTestSuite() { delete base_; }

  static core_test::Instalacao* base_;
};
core_test::Instalacao* Loja::base_ = nullptr;

// One seed's day; its break, shrunk to its shortest failing prefix, fails the test.
void LojaRoda(uint64_t semente, const loja::Opcoes& o, loja::Resumo* soma) {
  const loja::Resumo r = loja::Dia(semente, o);
  if (soma) {
    soma->operacoes += r.operacoes;
    soma->vendas += r.vendas;
    soma->reinicios += r.reinicios;
    for (int f = 0; f < loja::NumFalhas; ++f) soma->falhas[f] += r.falhas[f];
  }
  if (!r.quebra) return;
  const loja::Quebra q = loja::Encolhe(semente, o, *r.quebra);
  ADD_FAILURE() << "VOZ_SIM_SEED=" << semente << " quebrou na operação " << q.operacao << " (" << q.descricao
                << "): " << q.invariante;
}

uint64_t Ambiente(const char* nome, uint64_t padrao) {
  const char* v = std::getenv(nome);
  return v && *v ? std::strtoull(v, nullptr, 10) : padrao;
}

void Mostra(const std::string& s) { std::printf("  %s\n", s.c_str()); }

// The seeds of the default run, a replay of VOZ_SIM_SEED, or the long run's
// days (VOZ_SIM_DIAS, or 2000 in the long run) and the endless one.
void RodaSementes(loja::Opcoes o, std::initializer_list<uint64_t> padrao) {
  if (const char* s = std::getenv("VOZ_SIM_SEED")) {
    o.operacoes = static_cast<long>(Ambiente("VOZ_SIM_OPS", static_cast<uint64_t>(-1)));
    o.registro = Mostra;
    return LojaRoda(std::strtoull(s, nullptr, 10), o, nullptr);
  }
  const bool longo = std::getenv("VOZ_SWEEP_WHOLE") != nullptr;
  const uint64_t dias = Ambiente("VOZ_SIM_DIAS", longo ? 2000 : 0);
  const bool sempre = std::getenv("VOZ_SIM_SEMPRE") != nullptr;
  loja::Resumo soma;
  const auto partida = std::chrono::steady_clock::now();
  if (dias == 0 && !sempre) {
    for (uint64_t semente : padrao) LojaRoda(semente, o, &soma);
    return;
  }
  const uint64_t desde = Ambiente("VOZ_SIM_DESDE", 1000);
  for (uint64_t d = 0; sempre || d < dias; ++d) {
    LojaRoda(desde + d, o, &soma);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - partida).count();
    if (sempre || (d + 1) % 50 == 0 || d + 1 == dias) {
      std::printf("%llu dias de loja, %ld operações, %ld vendas, %ld reinícios, %.2f dias/s; falhas:",
                  static_cast<unsigned long long>(d + 1), soma.operacoes, soma.vendas, soma.reinicios, (d + 1) / s);
      for (int f = 0; f < loja::NumFalhas; ++f) std::printf(" %s %ld", loja::NomeFalha(f), soma.falhas[f]);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
}

// One station selling through the day on a printer family the seed draws:
// each sale's coupon is its recorded order, the money balances, the books
// match the drawer, the receivables and the stock.
loja::Opcoes UmaEstacao() {
  loja::Opcoes o;
  o.vendas = 12;
  o.noites = 100;
  return o;
}

TEST_F(Loja, OneStationSellsADayAndTheBooksHoldAfterEverySale) { RodaSementes(UmaEstacao(), {1, 2}); }

// 3048: its Z declined at the start, the day once went on invoices. Apart
// from the first seeds so that neither test nears its limit on a busy machine.
TEST_F(Loja, OneStationAfterADeclinedZSellsOnItsCoupons) { RodaSementes(UmaEstacao(), {3, 3048}); }

// The same with the printer refusing a step, losing or garbling its answer
// after acting, switched off or out of paper for a step, and the station
// stopped between two keys or left and started again: after each, the
// restart the program needs, and the books hold. A counter drawn by the
// seed takes orders cut off from the back office, opens its till, receives
// them there, supplies and withdraws cash, and closes the till once the back
// office is in reach: its cash book is what its drawer took. 1009: the
// counter's orders taken again after the till's close moved its day.
loja::Opcoes ComFalhas(int estacoes, int vendas) {
  loja::Opcoes o;
  o.estacoes = estacoes;
  o.vendas = vendas;
  o.falhasImpressora = true;
  o.balcoes = 50;
  return o;
}

TEST_F(Loja, PrinterFaultsAndRestartsLeaveTheBooksWhole) { RodaSementes(ComFalhas(1, 16), {11, 12, 13, 1009}); }

// Two or three stations on one back office, each on its own printer of a
// family the seed draws, selling in turn with the same faults: each
// printer's coupons are its station's recorded sales, and the shared stock
// and receivables hold.
TEST_F(Loja, TwoOrThreeStationsOnOneBackOfficeKeepTheirOwnBooks) { RodaSementes(ComFalhas(3, 20), {21, 22}); }

// Two counters on one point of sale folder, cut off from the back office
// together: orders taken at either, and both tills recalling the same one.
// While one till holds an order the other is refused ("Pedido n está em uso
// no terminal 00n."), and again once it was received: every order is
// received once, and the shared cash book is what both drawers took.
TEST_F(Loja, TwoTillsOnOneOrderFolderReceiveEachOrderOnce) {
  loja::Opcoes o = ComFalhas(2, 24);
  o.partilhas = 100;
  o.fechamentos = 25;
  RodaSementes(o, {31, 32});
}

// The station killed at a write to the shop's files (the tables of both
// folders, VOZ.INI) the seed draws, or the disk full from that write until
// the operation ends; then the restarts the program needs (after a full
// disk, the sale left open closed as it stands and the station started
// again), and the books hold.
TEST_F(Loja, KilledAtAWriteOrOnAFullDiskTheShopRestartsWithItsBooksWhole) {
  loja::Opcoes o = ComFalhas(2, 20);
  o.falhasImpressora = false;
  o.falhasDisco = 30;
  // 6203: a recalled order's receipt failing on the full disk, closed again
  // once it is free; 6111: one whose receipt stood before VOZ.INI failed,
  // ended at the next close.
  RodaSementes(o, {41, 42, 6203, 6111});
}

}  // namespace
