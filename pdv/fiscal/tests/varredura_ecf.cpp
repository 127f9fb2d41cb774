/*
 * Runs the fault sweep. Each family's story first runs clean under an unreachable strike, to count
 * its calls on each simulated printer. Then, for each fault and each sampled call n, the family is
 * prepared afresh and a strike is armed at the current count plus n. The story runs again, inside
 * a killed child for a stop, and the strike is cleared before the check. After every step the
 * printers come back on line with paper.
 */
#include "pdv/fiscal/tests/varredura_ecf.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "platform/ecf/sim/sim_test_api.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"

namespace varredura_ecf {

namespace {

// The simulated printer of each family, by the start of its models' library names.
const std::map<std::string, std::string>& Simuladores() {
  static const std::map<std::string, std::string> s = {
      {"NCR", "ECFDLL32"},     {"BEMATECH", "MP20FI32"}, {"SWEDA", "SERSWEDA"},   {"SCHALTER", "DLL32PHI"},
      {"ELGIN", "ECF32M"},     {"YANCO", "Y8000"},       {"CORISCO", "ECFCOM32"}, {"URANO", "DLLLOG32"},
      {"SIGTRON", "FS345_32"}, {"ZANTHUS", "ZAPIF"}};
  return s;
}

ecfsim::Strike Golpe(Falha f) {
  switch (f) {
    case Falha::Para:
      return ecfsim::Strike::Stop;
    case Falha::Recusa:
      return ecfsim::Strike::Refuse;
    case Falha::PerdeResposta:
      return ecfsim::Strike::LoseAnswer;
    case Falha::Desliga:
      return ecfsim::Strike::Offline;
    case Falha::SemPapel:
      return ecfsim::Strike::PaperOut;
  }
  // Reached only for a value outside the listed faults, which strikes nothing.
  return ecfsim::Strike::None;
}

// The printers back on line with paper; the strike kept (a later step may hold it).
void Volta(const Familia& f) {
  for (const std::string& s : f.simuladores)
    ecfsim::test::Modify(s, [](ecfsim::State& st) {
      st.faults.offline = false;
      st.faults.paper = ecfsim::Paper::Ok;
    });
}

void Desarma(const Familia& f) {
  Volta(f);
  // Arms no strike on each printer, so the restart and the check run unstruck.
  for (const std::string& s : f.simuladores) ecfsim::test::StrikeAtCall(s, 0, ecfsim::Strike::None);
}

// Volta after every step means an offline or paper-out fault lasts only through the step it
// struck.
void Historia(const Varredura& v, const Familia& f) {
  for (const Passo& p : v.passos) {
    p.executa();
    Volta(f);
  }
}

}  // namespace

std::string Familia::Nome() const { return direta ? "Direta" : core::NomeModeloECF(modelo); }

std::string SimuladorDoModelo(core::TTipoImpressora modelo) {
  const std::string nome = core::NomeModeloECF(modelo);
  for (const auto& [inicio, simulador] : Simuladores())
    if (nome.rfind(inicio, 0) == 0) return simulador;
  return {};
}

const std::vector<Familia>& Familias() {
  static const std::vector<Familia> familias = [] {
    std::vector<Familia> r;
    std::vector<std::string> vistos;
    for (int m = 0; m < core::tiNenhuma; ++m) {
      const auto modelo = static_cast<core::TTipoImpressora>(m);
      const std::string s = SimuladorDoModelo(modelo);
      // One family per simulator: the lowest model reaching it stands for it, and models reaching
      // none are skipped.
      if (s.empty() || std::find(vistos.begin(), vistos.end(), s) != vistos.end()) continue;
      vistos.push_back(s);
      r.push_back({modelo, false, {s}});
    }
    r.push_back({core::tiBematech_II, true, {"BEMAFI32", "MP20FI32"}});
    return r;
  }();
  return familias;
}

const char* Nome(Falha falha) {
  switch (falha) {
    case Falha::Para:
      return "Para";
    case Falha::Recusa:
      return "Recusa";
    case Falha::PerdeResposta:
      return "PerdeResposta";
    case Falha::Desliga:
      return "Desliga";
    case Falha::SemPapel:
      return "SemPapel";
  }
  return "?";
}

std::string Caso::Nome() const {
  // For example "Direta Recusa na chamada 3 de BEMAFI32"; call 0 is the clean run.
  return familia->Nome() + (chamada == 0 ? std::string(" sem falha")
                                         : std::string(" ") + varredura_ecf::Nome(falha) + " na chamada " +
                                               std::to_string(chamada) + " de " + simulador);
}

Contagem Run(const Varredura& v) {
  if (v.every > 1) fault_sweep::ExpectNamedSampled();
  const long passo = fault_sweep::Stride(v.every);
  Contagem contagem;
  for (const Familia& f : v.familias) {
    // The clean story counts the calls on each printer.
    v.prepara(f);
    std::map<std::string, long> antes, chamadas;
    for (const std::string& s : f.simuladores) {
      // A strike at the largest long never fires, so the clean run only counts. The counts are
      // read after prepara, so its own calls stay out.
      ecfsim::test::StrikeAtCall(s, std::numeric_limits<long>::max(), ecfsim::Strike::None);
      antes[s] = ecfsim::test::CallCount(s);
    }
    Historia(v, f);
    for (const std::string& s : f.simuladores) chamadas[s] = ecfsim::test::CallCount(s) - antes[s];
    Caso limpo{&f, Falha::Recusa, "", 0, false};
    {
      SCOPED_TRACE(limpo.Nome());
      v.verifica(limpo);
    }
    ++contagem.casos;
    // The first failing case ends the sweep with the count so far.
    if (::testing::Test::HasFailure()) return contagem;
    for (const auto& [s, n] : chamadas) contagem.chamadas += n;

    for (size_t k = 0; k < v.falhas.size(); ++k) {
      const Falha falha = v.falhas[k];
      // A sampled sweep starts each fault at another call, so the faults together strike calls
      // that one stride alone would skip.
      const long primeira = 1 + static_cast<long>(k) * passo / static_cast<long>(v.falhas.size());
      for (const std::string& s : f.simuladores) {
        for (long n = primeira; n <= chamadas[s]; n += passo) {
          Caso caso{&f, falha, s, n, false};
          SCOPED_TRACE(caso.Nome());
          v.prepara(f);
          const long base = ecfsim::test::CallCount(s);
          // The base is read after prepara, so n counts from the story's start, as the clean count
          // did.
          ecfsim::test::StrikeAtCall(s, base + n, Golpe(falha));
          if (falha == Falha::Para) {
            // atingiu holds KilledAt's answer, and the restart runs only when it is true.
            caso.atingiu = kill_sweep::KilledAt(0, [&] { Historia(v, f); });
            Desarma(f);
            if (caso.atingiu && v.retoma) v.retoma(caso);
          } else {
            Historia(v, f);
            // The call was reached once the printer's count passed base plus n.
            caso.atingiu = ecfsim::test::CallCount(s) >= base + n;
            Desarma(f);
          }
          v.verifica(caso);
          ++contagem.casos;
          if (::testing::Test::HasFailure()) return contagem;
        }
      }
    }
  }
  return contagem;
}

}  // namespace varredura_ecf
