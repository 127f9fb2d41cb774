#pragma once
// Builds a demo installation: a station's program folder with VOZ.INI and the
// programs linked in, the shared data folder (the dictionary, the standard
// tables and the companies' tables with the demo rows) and the station's
// point-of-sale folder.
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {

class EInstalacao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Opcoes {
  std::string pasta;      // the station's program folder (DIR)
  int estacao = 1;        // terminal number
  std::string partilha;   // another station's program folder, or a shared data folder ("" = new data)
  std::string programas;  // folder whose executables and libraries are linked in
  std::string dados;      // the source data folder (data/ of the sources)
  // The simulated fiscal printer in use (BEMATECH_II, its files in PASTA/ECF)
  // and the till open on the install day; otherwise no printer, till closed.
  bool impressoraFiscal = false;
};

struct Resumo {
  std::string local, pathPdv, ini;
  std::vector<std::string> tabelas;  // every table file made
  int linhas = 0;                    // demo rows loaded
  std::vector<std::string> falhas;   // tables Pdox could not create (its log says why)
};

// Throws EInstalacao with a message for the user (DIR already an installation,
// a shared folder without data, demo rows that cannot be loaded). A table Pdox
// cannot create is listed in `falhas` and the rest is still made.
Resumo Instala(const Opcoes& o);

}  // namespace demo
