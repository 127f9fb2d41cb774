// Non-fiscal vouchers and free text lines.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

void imprimeTextoNaoFiscalImpl(const std::string& raw) {
  // Control characters and the family's delimiter are removed before the text enters a printer
  // frame.
  const std::string t = San(raw);
  if (auto op = Drv().imprimeTexto) op(t);
}

namespace {
void EmiteVinculado(int condicao) {
  std::vector<std::string> lines;
  // Lines are sanitised here, when sent, so addLinhaCNFVinculado keeps the caller's raw text in
  // State.
  for (const auto& l : St().linkedLines) lines.push_back(San(l));
  // With no lines added, one placeholder line naming addLinhaCNFVinculado is printed instead of an
  // empty voucher.
  if (lines.empty()) lines.push_back("UTILIZE addLinhaCNFVinculado");
  if (auto op = Drv().emiteVinculado) op(condicao, lines);
}

// The step-wise linked voucher serves only the families that have it; any other
// selection gets the usual not-initialised report and nothing is sent.
template <class Op, class... A>
void VinculadoB(const char* prefix, Op Driver::*op, A&&... a) {
  // op selects a Driver field; a null field means the selected family lacks this step and gets the
  // same report as no model.
  if (!HasModel() || !(Drv().*op)) return NoModel(prefix);
  (Drv().*op)(std::forward<A>(a)...);
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" void imprimeTextoNaoFiscal(const char* Texto) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao imprimir texto não fiscal");
    imprimeTextoNaoFiscalImpl(ArgText(Texto));
  });
}

extern "C" void emiteCNF(const char* Texto, uint8_t Tipo, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao emitir comprovante não fiscal");
    const std::string texto = San(ArgText(Texto));
    // The family receives both the double amount and its two-decimal scaled integer.
    const int64_t v100 = Scaled(Valor, 2);
    if (auto op = Drv().emiteCNF) op(texto, Tipo, Valor, v100);
  });
}

extern "C" void addLinhaCNFVinculado(const char* Linha) {
  // Lines pile up with no model check; emiteCNFVinculado sends them and then empties the list.
  Guard([&] { St().linkedLines.push_back(ArgText(Linha)); });
}

extern "C" void emiteCNFVinculado(uint8_t Condicao) {
  Guard([&] {
    if (!HasModel())
      NoModel("Erro ao emitir comprovante não fiscal vinculado");
    else
      EmiteVinculado(Condicao);
  });
  // Cleared after the guarded step, also when no model was selected, so the next voucher starts
  // with no old lines.
  St().linkedLines.clear();
}

extern "C" void abreCNFVinculadoB(uint8_t Indice) {
  Guard([&] { VinculadoB("Erro ao abrir comprovante não fiscal vinculado", &Driver::abreVinculado, Indice); });
}

extern "C" void linhaCNFVinculadoB(const char* Linha) {
  Guard([&] {
    // The C string is converted by ArgText before VinculadoB forwards it to the family's step.
    VinculadoB("Erro ao imprimir linha do comprovante não fiscal vinculado", &Driver::linhaVinculado, ArgText(Linha));
  });
}

extern "C" void fechaCNFVinculadoB() {
  Guard([] { VinculadoB("Erro ao fechar comprovante não fiscal vinculado", &Driver::fechaVinculado); });
}
