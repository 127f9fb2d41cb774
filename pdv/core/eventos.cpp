/*
 * Appends to the station's event log. Each event becomes one line holding the current date and
 * time and the terminal, with line breaks in the text turned into blanks, and goes out in a single
 * append-mode write.
 */
#include "pdv/core/eventos.h"

#include <fcntl.h>
#include <unistd.h>

#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"

namespace core {

std::string NomeLogEventos() { return DiretorioTemp() + "VOZ-eventos.log"; }

void RegistraEvento(const std::string& texto) {
  std::string linha = rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rtl::Now());
  // A missing session object or an empty terminal puts "?" where the terminal number goes.
  linha += " Terminal " + (WinPdv && !WinPdv->Terminal.empty() ? WinPdv->Terminal : std::string("?")) + ": ";
  for (char c : texto) linha += (c == '\r' || c == '\n') ? ' ' : c;
  linha += "\r\n";
  // One write with O_APPEND: lines of stations sharing the folder never mix.
  const int fd =
      ::open(rtl::ResolveForCreate(NomeLogEventos()).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t escrito = ::write(fd, linha.data(), linha.size());
  (void)escrito;
  ::close(fd);
}

}  // namespace core
