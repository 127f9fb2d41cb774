#pragma once
// Base folder of the shared tables, the program INI and the database session
// of the process.
#include <string>

namespace core {

// Reads BD/LOCAL of the program's INI into CaminhoBase (see sessao.h). An
// empty key is written with the program folder after a warning; a base
// without Tabelas shows its message, requests the end and leaves CaminhoBase
// empty. True when CaminhoBase was set.
bool LeCaminhoBase();
// The network control folder: VOZ.INI BD/LOCAL, else CaminhoBase.
std::string DiretorioRede();
// The session's private folder: program folder + "Temp/" + program name + "/".
std::string DiretorioPrivado();

// Starts the default database session with its private and network folders.
// A control file another copy holds: message, end requested, false. A failed
// activation shows its text and ends the process at once.
bool IniciaSessaoBanco();
void EncerraSessaoBanco();

// How the process ends "at once": Ganchos.EncerraProcesso when set.
void EncerraProcesso(int codigo);

}  // namespace core
