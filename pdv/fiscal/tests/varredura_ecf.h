// The printer-fault sweep for the tests of the fiscal road: a story of printer steps (a sale, an
// order, an abandon, the till's opening and closing, the Z...) is run once to count the calls it
// makes on each simulated printer; then, for every family the simulator speaks, every kind of
// fault and every call n, the story runs again from a fresh state with the fault striking its
// n-th call, and a check judges what the printer and the books hold. The calls are counted by
// the simulated printer's own gate, so a call the road makes later is swept without a list.
// A stop kills the story's process (a forked child) at the call; the parent then runs the
// restart's steps. After each step the printer comes back (on line, with paper).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pdv/core/modelo_ecf.h"

namespace varredura_ecf {

// A family as VOZ.INI names it: its model and path (`direta`: Termica "SIM"), and the simulated
// printers its calls reach (the direct path still asks the fiscal library for a few things).
struct Familia {
  core::TTipoImpressora modelo;
  bool direta = false;
  std::vector<std::string> simuladores;
  std::string Nome() const;
};
// One model of every family the simulator speaks, on the library path, and the direct path.
const std::vector<Familia>& Familias();
// The simulated printer behind a model on the library path.
std::string SimuladorDoModelo(core::TTipoImpressora modelo);

// What happens at the call struck.
enum class Falha {
  Para,           // the program stops there (its process dies before the printer acts)
  Recusa,         // the printer refuses it
  PerdeResposta,  // the printer carries it out and its answer is lost
  Desliga,        // the printer goes off there, and comes back after the step
  SemPapel,       // the paper runs out there, and is put back after the step
};
const char* Nome(Falha falha);
inline const std::vector<Falha> kTodasFalhas = {Falha::Para, Falha::Recusa, Falha::PerdeResposta, Falha::Desliga,
                                                Falha::SemPapel};

// One case: the family, the fault and the call it struck (0: the story run clean), on which
// simulated printer; `atingiu`: the story reached that call.
struct Caso {
  const Familia* familia = nullptr;
  Falha falha = Falha::Recusa;
  std::string simulador;
  long chamada = 0;
  bool atingiu = false;
  std::string Nome() const;
};

struct Passo {
  std::string nome;
  std::function<void()> executa;
};

struct Varredura {
  // In the parent, before each case: the family's printers and the books fresh.
  std::function<void(const Familia&)> prepara;
  // The story, one step after another (in a forked child for a stop).
  std::vector<Passo> passos;
  // In the parent after a stop: what a restart of the program does.
  std::function<void(const Caso&)> retoma = {};
  // After each case, the printer back and the strike cleared; asserts with gtest.
  std::function<void(const Caso&)> verifica;
  std::vector<Familia> familias = Familias();
  std::vector<Falha> falhas = kTodasFalhas;
  // A sampled sweep: every `every`-th call only (every call in the long run, VOZ_SWEEP_WHOLE=1).
  long every = 1;
};

struct Contagem {
  long casos = 0;
  long chamadas = 0;  // the calls of the clean stories, all families together
};

// Runs the sweep; stops at the first case whose check fails.
Contagem Run(const Varredura& varredura);

}  // namespace varredura_ecf
