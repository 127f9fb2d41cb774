/*
 * Puts a table into insert state with up to 11 tries 50 ms apart, or into edit state with one try,
 * and reports the last failure through TrataErro.
 */
#include "pdv/core/registros.h"

#include <exception>

#include "pdv/core/tavro_calls.h"
#include "platform/bde/table.h"

namespace core {

bool IncluiRegistro(bde::TTable& tabela) {
  for (int falhas = 0;;) {
    try {
      tabela.Append();
      return true;
    } catch (const std::exception& e) {
      // The 11th failure ends it, after at most ten waits of 50 ms.
      if (++falhas >= 11) {
        TrataErro("Não foi possível gravar registro!", e);
        return false;
      }
      Delay(50);
    }
  }
}

bool AlteraRegistro(bde::TTable& tabela) {
  try {
    tabela.Edit();
    return true;
  } catch (const std::exception& e) {
    TrataErro("Não foi possível gravar registro!", e);
    return false;
  }
}

}  // namespace core
