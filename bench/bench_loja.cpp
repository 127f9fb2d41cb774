// Shop-days per second: a day of the seeded shop simulation (tests/sim), one
// station selling on its simulated printer, or a counter taking orders and
// receiving them at its till, with printer faults and restarts, the night
// crossed half the time, the books checked after every operation, against
// fdatasync.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "pdv/core/tests/fixture.h"
#include "platform/vcl/application.h"
#include "tests/sim/loja.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vcl::Application app(argc, argv);
  core_test::Instalacao base;
  loja::Prepara(base.dir.path());
  const int fd = ::open((base.dir.path() + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  loja::Opcoes o;
  o.vendas = 24;
  o.falhasImpressora = true;
  o.balcoes = 50;
  o.noites = 50;
  // A counter closes its till now and then, not after each batch of orders.
  o.fechamentos = 25;
  uint64_t semente = 500;
  long vendas = 0, dias = 0;
  const voz_bench::Pair dia = voz_bench::Alternate(
      voz_bench::Rounds(3),
      [&] {
        voz_bench::Stopwatch w;
        const loja::Resumo r = loja::Dia(semente++, o);
        vendas += r.vendas;
        ++dias;
        if (r.quebra)
          std::printf("seed %llu broke at operation %ld (%s): %s\n", static_cast<unsigned long long>(r.quebra->semente),
                      r.quebra->operacao, r.quebra->descricao.c_str(), r.quebra->invariante.c_str());
        return r.quebra ? -1 : w.ns();
      },
      [&] { return voz_bench::SyncNs(fd, 5); });
  ::close(fd);
  voz_bench::Row(
      "shop-day of the simulation: 1 station or counter, about 24 sales, faults, restarts, nights / fdatasync", dia,
      "");
  std::printf("shop-days per second: %.3f (%ld sales in %ld days)\n", dia.project_ns > 0 ? 1e9 / dia.project_ns : 0.0,
              vendas, dias);
  return 0;
}
