// Line feed, cash drawer and cheque printing.
#include "prymex/extenso.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
// Long month names of the system's language, whatever the machine's locale.
std::string NomeDoMes(const std::string& mm) {
  static const char* const kMeses[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                         "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  long long m = 0;
  return ToInt(mm, m) && m >= 1 && m <= 12 ? Cp(kMeses[m - 1]) : std::string();
}

void AbreGaveta() {
  auto& fn = St().fn;
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("21")) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("22", {"100"})) SetError(*r);
      break;
    case Family::Sweda:
      SetError(comandoSweda("42", ""));
      SetError(comandoSweda("21", ""));
      break;
    case Family::Schalter: CallE(fn.ecfAbreGaveta); break;
    case Family::Elgin: CallE(fn.AbrirGaveta, 48, 12, 48); break;
    case Family::Zanthus: comandoZanthus(3, "2"); break;
    case Family::Urano: CallE(fn.ecf_AbreGaveta); break;
    case Family::Yanco: SetError(comandoYanco("26", "")); break;
    case Family::Corisco: SetError(comandoCorisco("K", "")); break;
    case Family::Itautec: CallE(fn.E4OpenGv); break;
    default: break;
  }
}

void ImprimeCheque(int banco, double valor, const std::string& fRaw, const std::string& cRaw,
                   const std::string& dRaw) {
  auto& fn = St().fn;
  const std::string F = San(fRaw), C = San(cRaw), D = San(dRaw);
  const int64_t v100 = Scaled(valor, 2);
  const std::string d6 = Copy(D, 1, 4) + Copy(D, 7, 2);
  switch (Fam()) {
    case Family::NCR: {
      std::string cmd = "2070\\67\\" + Pic(v100, 3) + "\\";
      if (Is("NCR_I")) {
        TExtensoX x;
        x.ValorPorExtenso(PicDec(valor, 1, 2));
        std::string a = x.Extenso, b;
        if (a.size() > 64) {
          const size_t sp = a.substr(0, 64).rfind(' ');
          if (sp != std::string::npos) b = a.substr(sp + 1), a.resize(sp + 1);
        }
        cmd += a + "\\" + b + "\\";
      }
      if (auto r = Ncr(cmd + F + "\\" + d6 + "\\")) SetError(*r);
      break;
    }
    case Family::Bematech:
      if (auto r = Bema("57", {Pic(banco, 3), Pic(v100, 14), F, C, Copy(D, 1, 2), NomeDoMes(Copy(D, 3, 2)),
                               Copy(D, 5, 4), ""}))
        SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("24", Pic(banco, 3) + Pic(v100, 12) + std::string(121, ' ') + "4" + D)); break;
    case Family::Schalter:
      CallE(fn.ecfImpCheque, static_cast<unsigned short>(banco), SText(Pic(v100, 3)), SText(F), SText(C), SText(d6),
            SText(""));
      break;
    case Family::Zanthus:
      comandoZanthus(27, ZParams({std::to_string(banco), Pic(v100, 3), F, C, D, "", "", "REAL", "REAIS"}));
      break;
    case Family::Yanco: SetError(comandoYanco("33", Pic(banco, 3) + d6 + Pic(v100, 11))); break;
    default: break;
  }
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" void avancaLinha(int32_t Linhas) {
  Guard([&] {
    switch (Fam()) {
      case Family::Schalter: CallE(St().fn.ecfLineFeed, 1, static_cast<int>(Linhas)); break;
      case Family::Sweda: SetError(comandoSweda("08", "9" + std::to_string(Linhas))); break;
      case Family::Zanthus: {
        const auto r = comandoZanthus(6, "\\1\\");
        if (St().fn.ZAPIF) SetError(r.result);
        break;
      }
      default: break;
    }
  });
}

extern "C" void abreGaveta() {
  Guard([] {
    if (!HasModel()) return ShowError("Impressora não suportada ou não inicializada.");
    AbreGaveta();
  });
}

extern "C" void imprimeCheque(uint16_t Banco, double Valor, const char* Favorecido, const char* Cidade,
                              const char* Data) {
  Guard([&] {
    if (!HasModel()) return ShowError("Impressora não suportada ou não inicializada.");
    ImprimeCheque(Banco, Valor, ArgText(Favorecido), ArgText(Cidade), ArgText(Data));
  });
}
