#pragma once
// Status texts of long work: the login form's status bar while it exists,
// else the sale screen's second panel. A text after a quiet moment, and the
// empty one that ends the work, are shown at once; work that shows a text per
// row moved is painted a few times a second, not once a row.
#include <chrono>
#include <string>

namespace core {

// How often the texts of a run of work reach the screen.
constexpr std::chrono::milliseconds kIntervaloStatus{100};

// Whether a status text shown now is due on the screen: the first after
// kIntervaloStatus since the last one due (whose time `ultima` keeps), or
// `sempre` outside a run of work (TTrabalhoStatus).
bool StatusNaVez(std::chrono::steady_clock::time_point& ultima, bool sempre);
// Whether a text not due now is never seen: inside a run of work, which ends
// with the empty one, any but the empty text.
bool StatusNuncaVisto(const std::string& texto);

// The text goes to Ganchos.MostraStatusLogin, else to MostraStatusTelaVenda.
void MostraStatus(const std::string& texto);

// A run of work whose steps each show and clear a text (the transfer opens a
// set of tables, each with "Abrindo ..." and then nothing): while it lasts no
// text, empty or not, is shown at once; the line is painted kIntervaloStatus
// after the run began and then a few times a second. At its end the line is
// cleared, and painted at once when the run painted it.
class TTrabalhoStatus {
 public:
  TTrabalhoStatus();
  ~TTrabalhoStatus();
  TTrabalhoStatus(const TTrabalhoStatus&) = delete;
  TTrabalhoStatus& operator=(const TTrabalhoStatus&) = delete;
};
// The last status text shown (tests, and the login's close rule).
const std::string& UltimoStatus();

}  // namespace core
