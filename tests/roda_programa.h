#pragma once
// The whole program for end-to-end tests: a demo installation made by the
// demo installer, and VOZ run through its real start-up on it: `operador`
// logs in, `naTela` works on the sale screen, then the program ends.
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdv/core/tests/fixture.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "pdv/sale/screen/Unipri.h"
#include "platform/bde/table.h"
#include "tools/voz-demo/installer.h"

namespace venda_test {

// The document road's double: prints nothing, says it did, counts.
class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasVenda&) override {
    ++vezes;
    return true;
  }
  int vezes = 0;
};

// Enter on a control, then the message loop, as between two keys at the desk.
void Enter(QWidget* e);
// A text typed into an edit emptied first, then Enter.
void Digita(QLineEdit* e, const std::string& t);

// An item by its code or bar code: Enter through the value fields open,
// the quantity typed.
void VendeItem(venda::TForPri& tela, const std::string& codigo, const std::string& quantidade);

// Each row of a table of the installation, in its order, as the open table
// standing on it.
void ParaCadaLinha(const std::string& pasta, const char* tabela, const std::function<void(bde::TTable&)>& faz);

// The rows of a table as "f1;f2;..." of the fields asked, sorted; with
// `filtro`, only the rows whose field `filtro` reads `valor`.
std::vector<std::string> LinhasTabela(const std::string& pasta, const char* tabela,
                                      const std::vector<const char*>& campos, const char* filtro = nullptr,
                                      const std::string& valor = "");

// How many rows a table holds.
int ContaLinhas(const std::string& pasta, const char* tabela);

// One row appended, its fields given as texts.
void AcrescentaLinha(const std::string& pasta, const char* tabela,
                     const std::vector<std::pair<const char*, std::string>>& campos);

// The demo as a shop gets it, with its simulated fiscal printer, in the
// program folder `pasta`, linking the libraries of `programas`; with
// `partilha`, station `estacao` on the data of the installation there.
demo::Resumo InstalaDemoComImpressora(const std::string& pasta, const std::string& programas, int estacao = 1,
                                      const std::string& partilha = "");

// A demo installation in the test's folder: the program folder "prog" links
// `bibliotecas` of the build (and holds empty stand-ins of the program and
// Pdox). With `modo`, VOZ.INI starts in that mode without the fiscal printer.
demo::Resumo InstalaDemo(core_test::Instalacao& inst, const std::vector<std::string>& bibliotecas = {},
                         const std::string& modo = "venda");

// The variables of the environment that the printer's libraries read (the
// fiscal work folder, the program folder), as they were when the guard was
// made, put back when it goes: the program sets them for the rest of its
// process, and the next test starts as a new process would.
class GuardaAmbienteEcf {
 public:
  GuardaAmbienteEcf();
  ~GuardaAmbienteEcf();
  GuardaAmbienteEcf(const GuardaAmbienteEcf&) = delete;
  GuardaAmbienteEcf& operator=(const GuardaAmbienteEcf&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> antes_;
};

// VOZ's main sequence as pdv/main.cpp runs it, `operador` logging in with
// `senha` as soon as the login form is ready; `tela` keeps the sale screen it
// makes. What happens on the screen is up to the hooks the caller set. Its
// exit code. The environment it set for the printer goes with it.
int ExecutaPrograma(QPointer<venda::TForPri>& tela, const std::string& operador, const std::string& senha);

// The program run once: after the login `naTela` works on the sale screen,
// which is then closed as the operator leaves it, and the program ends.
void RodaPrograma(const std::string& operador, const std::string& senha,
                  const std::function<void(venda::TForPri&)>& naTela);

}  // namespace venda_test
