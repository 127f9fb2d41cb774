// Daylight-saving, managerial-report and truncation flags.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

using namespace prymex;

// Only stored here. IniciaDia later sends S when it is 1.
extern "C" void horarioDeVerao(uint8_t Flag) {
  Guard([&] {
    if (!HasModel()) return ShowError("Horario de verão. Impressora não suportada ou não inicializada.");
    St().dst = Flag;
  });
}

// Stored and sent as the field of IniciaDia, ReducaoZ and LeituraX.
extern "C" void relatorioGerencial(uint8_t Flag) {
  Guard([&] {
    if (!HasModel()) return ShowError("Relatório gerencial. Impressora não suportada ou não inicializada.");
    St().managerial = Flag;
  });
}

extern "C" void truncarArredondar(uint8_t Modo) {
  Guard([&] {
    // The range is checked before the model, so a bad value reports this error even when no model
    // is selected. truncMode later picks 2 or 3 decimals for an item's value.
    if (Modo > 1) return ShowError("Truncamento/Arredondamento. Valor informado deve ser 0 ou 1.");
    if (!HasModel()) return ShowError("Truncamento/Arredondamento. Impressora não suportada ou não inicializada.");
    St().truncMode = Modo;
    if (auto op = Drv().truncamento) op(Modo);
  });
}

extern "C" void fechaRelatorioGerencial() {
  Guard([] {
    if (!HasModel())
      return ShowError("Erro ao fechar relatório gerencial. Impressora não suportada ou não inicializada.");
    // Does nothing for drivers without fechaRelatorio.
    if (auto op = Drv().fechaRelatorio) op();
  });
}
