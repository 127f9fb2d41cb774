// Fiscal day and reports: day start, Z, X, the serial X and the fiscal memory readings.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
void IniciaDia(const std::string& operadorRaw) {
  // Rates are evaluated first and then the voucher types refreshed; with no model both the voucher
  // message and the day message below are shown.
  avaliarTributosImpl();
  if (HasModel())
    atualizaTipoCNFImpl();
  else
    NoModel("Erro ao atualizar comprovante não fiscal");
  if (!HasModel()) return NoModel("Erro ao inicializar dia");
  // The operator name is sanitised and then trimmed of blanks.
  const std::string op = Trim(San(operadorRaw));
  // A family without iniciaDia skips the day start silently, after the rate and voucher updates
  // above have run.
  if (auto f = Drv().iniciaDia) f(op);
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" void iniciaDia(const char* Operador) {
  Guard([&] { IniciaDia(ArgText(Operador)); });
}

extern "C" void reducaoZ() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao executar redução Z");
    if (auto op = Drv().reducaoZ) op();
  });
}

extern "C" void leituraX() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao executar leitura X");
    if (auto op = Drv().leituraX) op();
  });
}

extern "C" void leituraXSerial(char* Retorno) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    // The caller's buffer goes to the family's serial reading as given.
    if (auto op = Drv().leituraXSerial) op(Retorno);
  });
}

extern "C" void leituraMemoriaFiscal(const char* Inicio, const char* Fim) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    // Start and end reach the family as ArgText gives them, while the printed reading below
    // sanitises both.
    if (auto op = Drv().leituraMemoria) op(ArgText(Inicio), ArgText(Fim));
  });
}

extern "C" void leituraImpressaMemoriaFiscal(const char* Inicio, const char* Fim) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao ler memória fiscal");
    const std::string inicio = San(ArgText(Inicio)), fim = San(ArgText(Fim));
    if (auto op = Drv().leituraImpressa) op(inicio, fim);
  });
}
