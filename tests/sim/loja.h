#pragma once
// A shop run from one seed: stations on one shared folder, each a process of
// VOZ on the demo installation with its own simulated printer, driven as a
// cashier drives the sale screen; the clock, the workload and the faults are
// drawn from the seed, and the books are checked after every operation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace loja {

// What a day may hold.
struct Opcoes {
  int estacoes = 1;
  int vendas = 40;  // sales a station makes in a day, about
  bool falhasImpressora = false;
  // How often in a hundred a station is a counter: orders taken in mode
  // "pedido" and received at its till in mode "caixa", which keeps the
  // cash book; the others sell in mode "venda".
  int balcoes = 0;
  // How often in a hundred the shop closes half-way through and opens on
  // the next morning, after a day skipped or a weekend.
  int noites = 0;
  // How often in a hundred the first two stations are counters on one
  // point of sale folder, cut off from the back office together: one
  // order source, so both tills may recall the same order.
  int partilhas = 0;
  // How often in a hundred a counter whose till received every order goes
  // back in reach of the back office and closes the till (each a restart);
  // otherwise it takes more orders with its till open, as a counter works
  // through a day cut off.
  int fechamentos = 100;
  // How often in a hundred an operation is struck at a file write the seed
  // draws: the station killed there, or the disk full from there on.
  int falhasDisco = 0;
  // Only the first `operacoes` operations of the seed (-1: all): a prefix.
  long operacoes = -1;
  // Each operation as it runs (the replay's trace).
  std::function<void(const std::string&)> registro;
};

// An invariant that broke: after which operation, and what it says.
struct Quebra {
  uint64_t semente = 0;
  long operacao = -1;  // its index from 0
  std::string descricao, invariante;
};

// What a day did.
struct Resumo {
  long operacoes = 0, vendas = 0, cupons = 0, reinicios = 0;
  long falhas[8] = {};  // by Falha
  std::optional<Quebra> quebra;
};

// The kinds of fault the seed draws.
// The first six strike a step of a sale (Reinicio: the station stopped
// between two keys); the last two a file write of an operation.
enum Falha {
  ImpressoraRecusa,
  RespostaPerdida,
  RespostaTruncada,
  ImpressoraDesligada,
  SemPapel,
  Reinicio,
  MorteNaEscrita,  // the station killed at a write to the shop's files
  DiscoCheio,      // the disk full from a write on, until the operation ends
  NumFalhas
};
const char* NomeFalha(int f);

// Once per process, before any day: the demo installed as a model under
// `base`, copied for each day.
void Prepara(const std::string& base);

// One shop-day of `semente`.
Resumo Dia(uint64_t semente, const Opcoes& o);

// The shortest prefix of `semente`'s operations that still breaks, found by
// halving, with its break (the day's own when no shorter one does).
Quebra Encolhe(uint64_t semente, const Opcoes& o, const Quebra& q);

}  // namespace loja
