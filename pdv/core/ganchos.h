#pragma once
// Where the core calls out: to the screens that live outside it, and to the
// process end and folder probe that tests replace. One object, so that a test
// puts back everything it changed in one line (TGuardaGanchos).
#include <functional>
#include <string>

namespace core {

struct TGanchos {
  // Ends the process "at once" (EncerraProcesso); null: std::exit.
  void (*EncerraProcesso)(int codigo) = nullptr;
  // The probe of TestaDiretorioGravavel; null: a real probe file. Tests may
  // run as root, where every folder can be written.
  bool (*SondaGravavel)(const std::string& pasta) = nullptr;
  // Where MostraStatus sends its text: the login form's bar while it exists
  // (set by the form), else the sale screen's panel (set by the screen).
  void (*MostraStatusLogin)(const std::string& texto) = nullptr;
  void (*MostraStatusTelaVenda)(const std::string& texto) = nullptr;
  // What the login hands over to the sale screen; set by the program.
  std::function<void()> MostraTelaVenda;                  // after a good login: show the sale screen
  std::function<void()> EntregaTeclado;                   // then give it the keyboard hook
  std::function<void(const std::string&)> PainelEmpresa;  // status panel 0
};

extern TGanchos Ganchos;

// Keeps the hooks as they are and puts them back when it goes out of scope;
// `troca`, when given, changes them meanwhile.
class TGuardaGanchos {
 public:
  TGuardaGanchos() : salvos_(Ganchos) {}
  explicit TGuardaGanchos(const std::function<void(TGanchos&)>& troca) : salvos_(Ganchos) { troca(Ganchos); }
  ~TGuardaGanchos() { Ganchos = salvos_; }
  TGuardaGanchos(const TGuardaGanchos&) = delete;
  TGuardaGanchos& operator=(const TGuardaGanchos&) = delete;

 private:
  TGanchos salvos_;
};

}  // namespace core
