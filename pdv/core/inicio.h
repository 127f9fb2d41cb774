#pragma once
// The main sequence of VOZ: from the core services' initialisation to the
// message loop, and the session log that tells whether the previous session
// ended cleanly.
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace core {

// Temp/VOZ.log under the program folder.
std::string NomeLogSessao();
// At start-up, after the login form exists: a log left by an unclean end asks TForLiberar how to go on (the log
// keeps its time); otherwise the log is written with the start time. False
// when the program is to stop.
bool PreparaLogSessao();
void ApagaLogSessao();

// The core services' initialisation (date format, base folder, database
// session) and finalisation (open-table registry, session).
void InicializaNucleo();
void FinalizaNucleo();

// The parts of the program the main sequence creates that the core services
// do not own; each may be left empty.
struct PartesPrograma {
  // The sale screen with its companion dialogs, created hidden before the login.
  std::function<QWidget*()> CriaTelaVenda;
  // The verification library's load-time checks, before anything else; unset: the
  // library's own.
  std::function<bool()> InicializaVerificacao;
};

// The whole start-up, from the verification library's checks to the sale screen's hand-over
// (the application object exists). Returns the exit code.
int SequenciaPrincipal(int argc, char** argv, const PartesPrograma& partes);

}  // namespace core
