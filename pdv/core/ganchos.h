#pragma once
// Where the core calls out: to the screens and libraries that live outside
// it, and to the process end, folder probe, waits and dialogs that tests
// replace. One object, so that a test puts back everything it changed in one
// line (TGuardaGanchos) or starts from the program's own in one call
// (RestauraGanchos).
#include <functional>
#include <string>

#include "interfaces/pdox.h"
#include "pdv/core/pdox_calls.h"
#include "roredez/binding/ChamaRoredez.h"

class QDialog;

namespace core {

using SelecaoFn = std::function<decltype(::ChamaRoredez)>;

// The program's way to show a dialog: exec().
void ExecutaModalPadrao(QDialog& dialogo);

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

  // Shows a dialog modally. Tests replace it to drive the dialog.
  std::function<void(QDialog&)> ExecutaModal = ExecutaModalPadrao;
  // The pick lists of the look-ups: the selection library's binding. Null: a
  // pick chooses nothing.
  SelecaoFn Selecao = ::ChamaRoredez;
  // Loads the fiscal printer library when VOZ.INI usar_ecf is "sim" (modes 2
  // and 4 with the register open). The program sets the fiscal layer's
  // loader; unset, nothing is loaded.
  std::function<bool()> CarregaECF;
  // Delay's wait; null: the utility library's (tests put a fake clock).
  std::function<void(int milissegundos)> Espera;
  // The two routines of Pdox the structure check calls; the library's own
  // unless a test stands in for it.
  TPdox Pdox = {::CriaTabela, ::ReestruturaTabela};

  // What the data modules tell the semaphore locks. Set by them; tests set
  // their own. Owner of a table component: 0 for the standard tables module,
  // the number in the last three characters of the folder for the company
  // module, -2 when no component has that name.
  int (*DonoComponente)(const std::string& nomeMaiusculo) = nullptr;
  // The operator's name, department and extension by code; false when absent.
  bool (*DadosOperador)(int codigo, std::string& nome, std::string& departamento, std::string& ramal) = nullptr;
};

extern TGanchos Ganchos;

// Every hook back to what the program starts with.
void RestauraGanchos();

// Keeps a seam object as it is and puts it back when it goes out of scope;
// `troca`, when given, changes it meanwhile.
template <class T, T& Alvo>
class TGuarda {
 public:
  TGuarda() : salvos_(Alvo) {}
  explicit TGuarda(const std::function<void(T&)>& troca) : salvos_(Alvo) { troca(Alvo); }
  ~TGuarda() { Alvo = salvos_; }
  TGuarda(const TGuarda&) = delete;
  TGuarda& operator=(const TGuarda&) = delete;

 private:
  T salvos_;
};

using TGuardaGanchos = TGuarda<TGanchos, Ganchos>;

}  // namespace core
