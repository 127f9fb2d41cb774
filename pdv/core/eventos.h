#pragma once
// The station's event log, Temp/VOZ-eventos.log under the program folder:
// authorisations, supervisor overrides, gaps in document numbers. Appended to,
// one dated line per event; the program never deletes it (the session log
// beside it is deleted at every clean end).
#include <string>

namespace core {

std::string NomeLogEventos();
// Appends "dd/mm/yyyy hh:nn:ss Terminal T: texto" as one line. A line break in
// the text becomes a blank, so one event stays one line. Errors are ignored:
// the log never stops the operation it records.
void RegistraEvento(const std::string& texto);

}  // namespace core
