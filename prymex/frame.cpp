// Model selection, release and the last error.
#include <dlfcn.h>

#include "platform/rtl/codepage.h"
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"
#include "prymex/prymex_host.h"

using namespace prymex;

namespace {
// Every family's resolveFuncoes gets null, so no family keeps function pointers into the closed
// library.
void FreeMaker() {
  auto& s = St();
  if (s.handle) dlclose(s.handle);
  s.handle = nullptr;
  for (const Driver* d : Families())
    if (d->resolveFuncoes) d->resolveFuncoes(nullptr);
}
}  // namespace

// Returns 0 only on success: either a model needing no library, or a library that loaded. Any
// earlier path leaves -1.
extern "C" int32_t inicializaImpressora(const char* Modelo) {
  int32_t result = -1;
  Guard([&] {
    auto& s = St();
    s.promo.clear();
    // The library of a model selected before is let go first.
    FreeMaker();
    s.model = localizaNome(ArgText(Modelo), ModelNames(), static_cast<int>(kModels.size()) - 1);
    if (s.model < 0) {
      ShowError("Impressora não suportada.");
      return;
    }
    const Model& m = kModels[s.model];
    // A model with an empty library name needs no loading and is ready at once.
    if (!*m.dll) {
      result = 0;
      return;
    }
    const std::string path = ProgramFolder() + "/" + SharedObjectName(m.dll);
    s.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.handle) {
      // The model is cleared so HasModel fails and no driver runs without its library.
      s.model = -1;
      ShowError(std::string("A DLL ") + m.dll + " requerida está ausente.");
      return;
    }
    // The functions are resolved before aoSelecionar, which may call them.
    if (auto resolve = m.driver->resolveFuncoes) resolve(s.handle);
    if (auto op = Drv().aoSelecionar) op();
    result = 0;
  });
  return result;
}

extern "C" void finalizaImpressora() {
  Guard([] {
    FreeMaker();
    St().model = -1;
  });
}

extern "C" int16_t codigoUltimoErro() { return St().lastError; }

namespace prymex {
// Text of the last error (Windows-1252).
std::string TextoDoErro() {
  // The library's own codes are tried first, then the rate refusal, then no model, then the
  // driver's own text. Only after all of these is the model's native code row searched.
  auto& s = St();
  switch (s.lastError) {
    case kFunctionMissing:
      return Cp("Função não disponível na DLL");
    case kInvalidArgument:
      return Cp("Valor informado inválido");
    case kFileError:
      return Cp("Erro no acesso aos arquivos de troca com a impressora");
    case kInternalError:
      return Cp("Erro interno na biblioteca da impressora fiscal");
    case kUnreadableReply:
      return Cp("Resposta da impressora não reconhecida");
    case kCouponStepMissing:
      return Cp("Este modelo de impressora não emite cupom fiscal por esta biblioteca");
    default:
      break;
  }
  // The library's own refusal of an item rate reads the same on every family.
  if (s.lastError == kRateMissing) return Cp(kCommonMessages[static_cast<int>(Mensagem::AliquotaInvalida)]);
  if (!HasModel()) {
    // With no model there is no row to look the code up in: any code is undocumented.
    return Cp(s.lastError == 0 ? "Sem erro" : ErroNaoDocumentado());
  }
  if (auto op = Drv().textoDoErro) return op();
  // A negative position means the code is not in the model's row.
  const int pos = posicaoCodigo(s.lastError, NativeRow(s.model), kCommonCount - 1);
  return Cp(pos < 0 ? ErroNaoDocumentado() : kCommonMessages[pos]);
}
}  // namespace prymex

extern "C" const char* obtemErro() {
  auto& s = St();
  // Cleared first, so if building the text throws the caller gets an empty string rather than an
  // older message. The returned buffer is reused by the next call.
  s.errorText[0] = 0;
  try {
    textoParaBuffer(TextoDoErro(), s.errorText);
  } catch (...) {
  }
  return s.errorText;
}

extern "C" void definePortaSerial(uint8_t Porta) {
  Guard([&] {
    auto& s = St();
    // The port is stored even with no model selected, so it is already set for later commands.
    s.port = Porta;
    if (!HasModel()) {
      ShowError("Impressora não suportada ou não inicializada.");
      return;
    }
    if (auto op = Drv().definePorta) op(Porta);
  });
}

extern "C" void fechaPortaSerial() {
  Guard([] {
    if (!HasModel()) {
      ShowError("Fecha Porta Serial. Impressora não suportada ou não inicializada.");
      return;
    }
    // Does nothing for drivers without fechaPorta.
    if (auto op = Drv().fechaPorta) op();
  });
}
