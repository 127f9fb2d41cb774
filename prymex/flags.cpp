// Daylight-saving, managerial-report and truncation flags.
#include "prymex/guard.h"
#include "prymex/prymex.h"

using namespace prymex;

extern "C" void horarioDeVerao(uint8_t Flag) {
  Guard([&] {
    if (!HasModel()) return ShowError("Horario de verão. Impressora não suportada ou não inicializada.");
    St().dst = Flag;
  });
}

extern "C" void relatorioGerencial(uint8_t Flag) {
  Guard([&] {
    if (!HasModel()) return ShowError("Relatório gerencial. Impressora não suportada ou não inicializada.");
    St().managerial = Flag;
  });
}

extern "C" void truncarArredondar(uint8_t Modo) {
  Guard([&] {
    if (Modo > 1) return ShowError("Truncamento/Arredondamento. Valor informado deve ser 0 ou 1.");
    if (!HasModel()) return ShowError("Truncamento/Arredondamento. Impressora não suportada ou não inicializada.");
    St().truncMode = Modo;
    if (Fam() == Family::Bematech)
      if (auto r = Bema("39", {std::to_string(Modo)})) SetError(*r);
  });
}

extern "C" void fechaRelatorioGerencial() {
  Guard([] {
    if (!HasModel())
      return ShowError("Erro ao fechar relatório gerencial. Impressora não suportada ou não inicializada.");
    switch (Fam()) {
      case Family::NCR:
        if (Is("NCR_II")) fechaCupomFiscalImpl();
        break;
      case Family::Bematech:
        if (auto r = Bema("21")) SetError(*r);
        break;
      case Family::Sweda: SetError(comandoSweda("08", ")")); break;
      case Family::Zanthus: fechaCupomFiscalImpl(); break;
      case Family::Yanco: SetError(comandoYanco("2C", "")); break;
      default: break;
    }
  });
}
