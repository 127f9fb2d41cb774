// Model selection, release and the last error.
#include <dlfcn.h>

#include "platform/rtl/codepage.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"
#include "prymex/prymex_host.h"

using namespace prymex;

namespace {
void FreeMaker() {
  auto& s = St();
  if (s.handle) dlclose(s.handle);
  s.handle = nullptr;
  s.fn = Makers{};
}
}  // namespace

extern "C" int32_t inicializaImpressora(const char* Modelo) {
  int32_t result = -1;
  Guard([&] {
    auto& s = St();
    s.promo.clear();
    // The library of a model selected before is let go first.
    FreeMaker();
    s.model = localizaNome(ArgText(Modelo), ModelNames(), kModelCount - 1);
    if (s.model < 0) {
      ShowError("Impressora não suportada.");
      return;
    }
    const Model& m = kModels[s.model];
    if (!*m.dll) {
      result = 0;
      return;
    }
    const std::string path = ProgramFolder() + "/" + SharedObjectName(m.dll);
    s.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.handle) {
      s.model = -1;
      ShowError(std::string("A DLL ") + m.dll + " requerida está ausente.");
      return;
    }
    ResolveMakers(s.handle, FamilyOf(m.name), s.fn);
    if (FamilyOf(m.name) == Family::Sweda) WriteFile("sweda.log", "");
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
  auto& s = St();
  switch (s.lastError) {
    case kFunctionMissing: return Cp("Função não disponível na DLL");
    case kInvalidArgument: return Cp("Valor informado inválido");
    case kFileError: return Cp("Erro no acesso aos arquivos de troca com a impressora");
    case kInternalError: return Cp("Erro interno na biblioteca da impressora fiscal");
    default: break;
  }
  // The library's own refusal of an item rate reads the same on every family.
  if (s.lastError == kRateMissing) return Cp(kCommonMessages[11]);
  if (!HasModel()) {
    // With no model there is no row to look the code up in.
    return Cp(s.lastError == 0 ? "Sem erro" : kCommonMessages[0]);
  }
  if (Fam() == Family::Sweda) return s.lastReply;
  if (Fam() == Family::Urano) {
    const std::string t = MensagemUrano(s.lastError);
    return Cp(t.empty() ? kCommonMessages[0] : t);
  }
  const int pos = posicaoCodigo(s.lastError, NativeRow(s.model), kCommonCount - 1);
  return Cp(kCommonMessages[pos < 0 ? 0 : pos]);
}
}  // namespace prymex

extern "C" const char* obtemErro() {
  auto& s = St();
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
    s.port = Porta;
    if (!HasModel()) {
      ShowError("Impressora não suportada ou não inicializada.");
      return;
    }
    auto& fn = s.fn;
    const std::string n = std::to_string(Porta);
    switch (Fam()) {
      case Family::NCR: CallE(fn.IF_SetCommPort, static_cast<int>(Porta)); break;
      case Family::Bematech:
        if (Call(fn.IniPortaStr, ("COM" + n).c_str())) SetError(0);
        break;
      case Family::Sigtron: {
        std::string line = "COM" + n + ":9600,n,8,1";
        if (line.size() > 33) line.resize(33);
        WriteFile("sigtron.log", line);
        if (auto r = CallE(fn.DAR_AbreSerial, line.c_str())) WriteFile("sigtron.log", line + std::to_string(*r));
        break;
      }
      case Family::Sweda:
        if (auto r = Call(fn.AbrePorta, static_cast<int>(Porta), 5)) {
          SetError(*r ? 0 : 1);
          s.lastReply = *r ? "Sem erro" : Cp("Falha na comunicação ou acesso à porta serial");
        }
        break;
      case Family::Schalter:
        if (auto r = Call(fn.ChangePort, Porta - 1)) {
          SetError(*r == Porta - 1 ? 0 : 1);
          if (*r != Porta - 1) s.lastReply = Cp("Falha na comunicação ou acesso à porta serial");
        }
        break;
      case Family::Elgin:
        WriteFile("cif.ini", "[PORT]\r\n\r\nCOM = " + n + "\r\n");
        CallE(fn.OpenCif);
        break;
      case Family::Zanthus: {
        const std::string suffix = ModelName().substr(8);
        comandoZanthus(0, ZParams({n, suffix, Porta < 10 ? "N" : "S"}));
        break;
      }
      case Family::Urano: CallE(fn.ecf_InicializaDLL, SText("COM" + n)); break;
      case Family::Corisco:
        if (Porta == 0) s.port = 5;
        CallE(fn.eAbrePorta, s.port - 1, 3, 0);
        break;
      case Family::Itautec:
        CallE(fn.E4Open, static_cast<int>(Porta), ModelName().find("EMULADOR") != std::string::npos ? 2 : 1);
        break;
      default: break;
    }
  });
}

extern "C" void fechaPortaSerial() {
  Guard([] {
    auto& s = St();
    if (!HasModel()) {
      ShowError("Fecha Porta Serial. Impressora não suportada ou não inicializada.");
      return;
    }
    auto& fn = s.fn;
    switch (Fam()) {
      case Family::Bematech:
        if (auto r = Call(fn.FechaPorta_MP20FI32)) SetError(*r == 1 ? 0 : *r);
        break;
      case Family::Sweda:
        if (auto r = Call(fn.FechaPorta_SERSWEDA, static_cast<int>(s.port))) {
          SetError(*r ? 0 : 1);
          s.lastReply = *r ? "Sem erro" : Cp("Falha na comunicação ou acesso à porta serial");
        }
        break;
      case Family::Sigtron: CallE(fn.DAR_FechaSerial); break;
      case Family::Elgin: CallE(fn.CloseCif); break;
      case Family::Urano: CallE(fn.ecf_FinalizaDLL); break;
      case Family::Corisco: CallE(fn.eFechaPorta); break;
      case Family::Itautec: CallE(fn.E4Close); break;
      default: break;
    }
  });
}
